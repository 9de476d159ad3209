// The reader's steps in the order it takes them: the end record, the directory, each entry's place
// and data, and then which record of each name is read.
#include "storage/zip/zip_reader.h"

#include <optional>
#include <string>
#include <unordered_map>

#include "storage/key_hash.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_reading.h"

namespace tavi::tm {
namespace zip_reading {
namespace {

// The records of one name as read, and the one of them whose entry is read: the first that reads
// of those stored under that very name, else the first that reads.
struct NameChoice {
    std::optional<std::size_t> read;
    bool readExactly = false;
    bool failedBefore = false;  // a record of the name before the one read failed to read
};

using NameChoices = std::unordered_map<std::string_view, NameChoice, KeyHasher>;

// Of the records of one name, the first whose entry was read whole is the one read, unless a
// later one that reads is stored under that very name.
NameChoices chooseByName(const FileRecords& files) {
    NameChoices names;
    names.reserve(files.of.size());
    for (std::size_t i = 0; i < files.of.size(); ++i) {
        if (files.skips[i].code == kUnsafeName) continue;
        NameChoice& choice = names[files.of[i]->readName()];
        if (files.skips[i].code != nullptr || choice.readExactly) continue;
        if (!choice.read || files.of[i]->namedExactly()) choice.read = i;
        choice.readExactly = files.of[i]->namedExactly();
    }
    return names;
}

// Hands over the entry of each record chosen for its name, and tells why every other is skipped.
void handOverEntries(FileRecords& files, NameChoices& names, std::vector<std::vector<std::uint8_t>>& data,
                     ZipReadResult& result, Diagnostics* diagnostics) {
    result.entries.reserve(names.size());
    for (std::size_t i = 0; i < result.records.size(); ++i) {
        ZipRecord& record = result.records[i];
        const CentralRecord& r = *files.of[i];
        const std::string pointer = "/" + record.name;
        warnOfNameAsRead(diagnostics, r.name, r.asRead);
        const auto found = names.find(r.readName());
        NameChoice* choice = found != names.end() ? &found->second : nullptr;
        if (choice != nullptr && choice->read == i) {
            if (choice->failedBefore)
                addWarning(diagnostics, "zip-duplicate-name", pointer,
                           "An earlier entry of the same name is damaged; this one is read");
            result.entries.push_back({record.name, std::move(data[i]), r.method == zip_method::Deflated});
            continue;
        }
        Skip skip = std::move(files.skips[i]);
        if (choice != nullptr && skip.code != nullptr) choice->failedBefore = true;
        // One that reads is left out for its name alone where another of the name is read: after
        // it, or before it where the other is stored under that very name and this one is not.
        if (choice != nullptr && choice->read && (*choice->read < i || skip.code == nullptr)) {
            // Left out for its name alone: its data, when it was read whole, stays at hand for a
            // caller that finds the first of the name unusable.
            skip = {"zip-duplicate-name", std::string(kZipSecondOfAName)};
            record.unpacked = std::move(data[i]);
        }
        record.skipped = std::move(skip.reason);
        addWarning(diagnostics, skip.code, pointer, record.skipped + "; skipped");
    }
}

}  // namespace
}  // namespace zip_reading

bool isZipMagic(const std::uint8_t* bytes, std::size_t length) {
    if (length < 4) return false;
    const std::uint32_t magic = readU32LE(bytes, 0);
    return magic == zip_signature::LocalHeader || magic == zip_signature::EndRecord;
}

ZipReadResult readZip(const std::uint8_t* bytes, std::size_t n, Diagnostics* diagnostics, const ZipLimits& limits) {
    using namespace zip_reading;
    const std::optional<EndRecord> end = readEndRecord(bytes, n, diagnostics, limits);
    if (!end) return {};
    std::optional<Directory> directory = readDirectory(bytes, *end, diagnostics);
    if (!directory) return {};
    const HeaderPlaces places(bytes, n, std::move(directory->headers), end->directoryOffset);

    ZipReadResult result;
    FileRecords files = listFileRecords(*directory, result.records);
    const std::vector<std::size_t> order = tryingOrder(bytes, n, files, result.records);
    StoredChecksums storedChecksums(bytes, n, files, order);
    std::vector<std::vector<std::uint8_t>> data(result.records.size());
    TryingEntries archive{bytes, n, places, storedChecksums, limits, {}};
    for (const std::size_t i : order) {
        files.skips[i] = tryEntry(archive, *files.of[i], result.records[i], data[i]);
        if (archive.overTotal) {
            readFails(diagnostics, kTooLarge, "/" + std::string(files.of[i]->name),
                      "The archive unpacks to more than allowed");
            return {};
        }
    }
    spanUnlocatedRecords(result.records, places, archive.claimed);

    NameChoices names = chooseByName(files);
    handOverEntries(files, names, data, result, diagnostics);
    if (end->trailing > 0)
        addWarning(diagnostics, "zip-trailing-bytes", "", "Bytes follow the end of the archive; they are not read");
    result.ok = true;
    return result;
}

const ZipRecord* findZipRecord(const std::vector<ZipRecord>& records, std::string_view name) {
    const ZipRecord* first = nullptr;
    for (const ZipRecord& record : records) {
        if (record.name != name) continue;
        if (record.skipped.empty()) return &record;
        if (first == nullptr) first = &record;
    }
    return first;
}

}  // namespace tavi::tm
