#include "storage/zip/zip_writer.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "storage/deflate/deflate.h"
#include "storage/key_hash.h"
#include "storage/zip/crc32.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_name.h"

namespace tavi::tm {
namespace {

constexpr std::uint16_t kVersion = 20;        // 2.0: deflate, no Zip64
constexpr std::uint16_t kDosDate = 0x0021;    // 1 January 1980, the earliest a zip can say
constexpr std::uint64_t kZip64Threshold = 0xFFFFFFFF;
constexpr std::size_t kMaxEntries = 0xFFFF;

// Whether an entry kept from its header on has a header whose stated data runs past the bytes
// kept for it.
bool claimsPastItsBytes(const ZipStoredEntry& entry) {
    const std::vector<std::uint8_t>& kept = entry.stored;
    if (kept.size() < kZipLocalHeaderSize || readU32LE(kept.data(), 0) != zip_signature::LocalHeader) return false;
    return zipLocalDataStart(kept.data(), 0) + entry.compressedSize > kept.size();
}

ZipWriteResult writeFailed(Diagnostics* diagnostics, const char* code, std::string pointer, const char* message) {
    addError(diagnostics, code, std::move(pointer), message);
    return {};
}

// The fields a local header and a central record share, from "version needed" to the extra length.
void appendCommonFields(std::vector<std::uint8_t>& out, std::uint16_t method, std::uint32_t crc,
                        std::uint32_t payloadSize, std::uint32_t size, std::uint16_t nameLength,
                        std::uint16_t flags) {
    appendU16LE(out, kVersion);
    appendU16LE(out, flags);
    appendU16LE(out, method);
    appendU16LE(out, 0);  // time
    appendU16LE(out, kDosDate);
    appendU32LE(out, crc);
    appendU32LE(out, payloadSize);
    appendU32LE(out, size);
    appendU16LE(out, nameLength);
    appendU16LE(out, 0);  // extra length
}

// The archive as it grows: local records and their data, and the central directory to follow. Each
// entry is given its place in the directory, which need not be its place among the data.
class ArchiveBuilder {
public:
    explicit ArchiveBuilder(Diagnostics* diagnostics) : diagnostics_(diagnostics) {}

    // Adds one entry whose payload is what the archive stores; false after an Error. The unpacked
    // size of an entry kept as it was stored is the field it was read with, whatever it says.
    bool add(std::size_t place, const std::string& name, std::uint16_t method, std::uint32_t crc, std::uint64_t size,
             const std::vector<std::uint8_t>& payload, bool kept = false) {
        if (!admit(name, kept ? 0 : size, payload.size())) return false;
        const std::uint64_t offset = archive_.size();
        const auto nameLength = std::uint16_t(name.size());
        // A name in another code page is not marked as UTF-8: readers that trust the mark would
        // refuse it, and the whole archive with it.
        const std::uint16_t flags = isUtf8ZipName(name) ? kZipFlagUtf8 : 0;
        appendU32LE(archive_, zip_signature::LocalHeader);
        appendCommonFields(archive_, method, crc, std::uint32_t(payload.size()), std::uint32_t(size), nameLength, flags);
        archive_.insert(archive_.end(), name.begin(), name.end());
        archive_.insert(archive_.end(), payload.begin(), payload.end());
        addCentralRecord(place, name, flags, method, crc, std::uint32_t(payload.size()), std::uint32_t(size), offset);
        return true;
    }

    // Adds an entry kept with the bytes from where its header should be, written as they were in
    // place of a fresh header; one with no such bytes points at the directory, where no header is.
    bool addWithHeader(std::size_t place, const ZipStoredEntry& entry) {
        if (!admit(entry.name, 0, entry.stored.size())) return false;
        const std::uint64_t offset = archive_.size();
        archive_.insert(archive_.end(), entry.stored.begin(), entry.stored.end());
        addCentralRecord(place, entry.name, entry.flags, entry.method, entry.crc, entry.compressedSize, entry.size,
                         offset);
        if (entry.stored.empty()) atDirectory_.push_back(records_.back().begin + kCentralOffsetField);
        return true;
    }

    ZipWriteResult finish() {
        if (archive_.size() + directory_.size() >= kZip64Threshold) {
            fail("zip-too-large", "", "Too large for a zip without Zip64");
            return {};
        }
        const auto directoryOffset = std::uint32_t(archive_.size());
        for (const std::size_t field : atDirectory_) {
            std::vector<std::uint8_t> offset;
            appendU32LE(offset, directoryOffset);
            std::copy(offset.begin(), offset.end(), directory_.begin() + std::ptrdiff_t(field));
        }
        const auto byPlace = [](const CentralRecord& a, const CentralRecord& b) { return a.place < b.place; };
        if (std::is_sorted(records_.begin(), records_.end(), byPlace)) {
            archive_.insert(archive_.end(), directory_.begin(), directory_.end());
        } else {
            std::stable_sort(records_.begin(), records_.end(), byPlace);
            for (const CentralRecord& record : records_)
                archive_.insert(archive_.end(), directory_.begin() + std::ptrdiff_t(record.begin),
                                directory_.begin() + std::ptrdiff_t(record.end));
        }
        appendU32LE(archive_, zip_signature::EndRecord);
        appendU16LE(archive_, 0);  // this disk
        appendU16LE(archive_, 0);  // disk of the central directory
        appendU16LE(archive_, std::uint16_t(records_.size()));
        appendU16LE(archive_, std::uint16_t(records_.size()));
        appendU32LE(archive_, std::uint32_t(directory_.size()));
        appendU32LE(archive_, directoryOffset);
        appendU16LE(archive_, 0);  // comment length
        return {true, std::move(archive_)};
    }

private:
    // Where a central record holds its local header's offset.
    static constexpr std::size_t kCentralOffsetField = 42;

    // Where one record lies in `directory_`, and its place in the directory written.
    struct CentralRecord {
        std::size_t place = 0;
        std::size_t begin = 0;
        std::size_t end = 0;
    };

    // Whether an entry of that name and sizes may follow the ones written; false after an Error.
    bool admit(const std::string& name, std::uint64_t size, std::uint64_t stored) {
        std::string pointer = "/" + name;
        if (!isSafeZipName(name)) return fail("zip-unsafe-name", std::move(pointer), "Unsafe entry name");
        if (!names_.insert(name).second) return fail("zip-duplicate-name", std::move(pointer), "Two entries share a name");
        const std::uint64_t offset = archive_.size();
        if (size >= kZip64Threshold || offset >= kZip64Threshold || offset + stored >= kZip64Threshold)
            return fail("zip-too-large", std::move(pointer), "Too large for a zip without Zip64");
        return true;
    }

    void addCentralRecord(std::size_t place, const std::string& name, std::uint16_t flags, std::uint16_t method,
                          std::uint32_t crc, std::uint32_t storedSize, std::uint32_t size, std::uint64_t offset) {
        std::vector<std::uint8_t>& out = directory_;
        const std::size_t begin = out.size();
        appendU32LE(out, zip_signature::CentralRecord);
        appendU16LE(out, kVersion);  // made by
        appendCommonFields(out, method, crc, storedSize, size, std::uint16_t(name.size()), flags);
        appendU16LE(out, 0);  // comment length
        appendU16LE(out, 0);  // disk number
        appendU16LE(out, 0);  // internal attributes
        appendU32LE(out, 0);  // external attributes
        appendU32LE(out, std::uint32_t(offset));
        out.insert(out.end(), name.begin(), name.end());
        records_.push_back({place, begin, out.size()});
    }

    bool fail(const char* code, std::string pointer, const char* message) {
        addError(diagnostics_, code, std::move(pointer), message);
        return false;
    }

    Diagnostics* diagnostics_;
    std::vector<std::uint8_t> archive_;
    std::vector<std::uint8_t> directory_;  // the records in the order they were added
    std::vector<CentralRecord> records_;
    std::vector<std::size_t> atDirectory_;  // offset fields of records that point at the directory
    std::unordered_set<std::string, KeyHasher, std::equal_to<>> names_;
};

}  // namespace

ZipWriteResult writeZip(const std::vector<ZipEntry>& entries, Diagnostics* diagnostics) {
    return writeZip(entries, {}, diagnostics);
}

ZipWriteResult writeZip(const std::vector<ZipEntry>& entries, const std::vector<ZipStoredEntry>& storedEntries,
                        Diagnostics* diagnostics) {
    if (entries.size() + storedEntries.size() >= kMaxEntries)
        return writeFailed(diagnostics, "zip-too-large", "", "Too many entries for a zip without Zip64");

    ArchiveBuilder archive(diagnostics);
    // The directory lists the entries in their order, then the stored entries in theirs. Among the
    // data, the entries written afresh come first, then those kept as they were read, then those kept
    // from their header on. Of these last, the ones whose stated sizes claim more than their bytes
    // go at the end, ahead of the directory alone, in the order their headers lay in: their stated
    // data then covers no entry that reads, only one another and the directory, and no entry
    // written before it is the cost of its sizes. An entry kept all that its stated data covered
    // where that lay within the entries and its bytes decided its failing, so each of these (but
    // those that fail whatever their bytes) claimed the directory where it lay, past the bytes of
    // every one of them that lay behind it; behind it here lie those alone, so its stated data
    // reaches the directory again, which no entry's data may reach into, and it fails again as it
    // did and keeps the same bytes. Nothing but the entries themselves decides where each goes, so
    // the next save lays them out the same.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        std::vector<std::uint8_t> compressed;
        if (entry.deflate) compressed = deflateFixed(entry.data.data(), entry.data.size());
        const bool deflated = entry.deflate && compressed.size() < entry.data.size();
        const std::uint32_t crc = crc32(entry.data.data(), entry.data.size());
        if (!archive.add(i, entry.name, deflated ? zip_method::Deflated : zip_method::Stored, crc, entry.data.size(),
                         deflated ? compressed : entry.data))
            return {};
    }
    for (std::size_t i = 0; i < storedEntries.size(); ++i) {
        const ZipStoredEntry& entry = storedEntries[i];
        if (!entry.withHeader &&
            !archive.add(entries.size() + i, entry.name, entry.method, entry.crc, entry.size, entry.stored, true))
            return {};
    }
    std::vector<std::size_t> overrunning;
    for (std::size_t i = 0; i < storedEntries.size(); ++i) {
        const ZipStoredEntry& entry = storedEntries[i];
        if (!entry.withHeader) continue;
        if (claimsPastItsBytes(entry))
            overrunning.push_back(i);
        else if (!archive.addWithHeader(entries.size() + i, entry))
            return {};
    }
    std::stable_sort(overrunning.begin(), overrunning.end(), [&](std::size_t a, std::size_t b) {
        return storedEntries[a].headerAt < storedEntries[b].headerAt;
    });
    for (const std::size_t i : overrunning)
        if (!archive.addWithHeader(entries.size() + i, storedEntries[i])) return {};
    return archive.finish();
}

}  // namespace tavi::tm
