// A project open and save on any bytes, as the program's open takes them (a package, its JSON
// text, or a file of the older format). A file that is refused says why and leaves the project
// and pool it was opened over as they were. Whatever opens is saved, the save opened again and
// saved again: the save opens, the two saves are the same bytes, the saved document is strict
// JSON in valid UTF-8, and the reopen finds what the open found: the same audio in every slot,
// the same slots unreadable, the same entries kept as stored, byte for byte, and no kind of
// finding the open did not report. What the open says of an archive's records holds of its save:
// no record it told a save leaves out is the one the save writes, and an asset the file held bytes
// that match its name for is saved with such bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/model/sample.h"
#include "engine/model/sample_pool.h"
#include "engine/samples/sample_loading.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/zip_field_mutator.h"
#include "storage/sha256.h"
#include "storage/zip/zip_reader.h"
#include "tests/storage/strict_json.h"

namespace tavi::tm::fuzz {
namespace {

struct Opened {
    std::unique_ptr<Project> project = makeProjectRecord();
    SamplePool pool;
    Diagnostics said;
    std::string error;
    bool ok = false;

    explicit Opened(std::span<const std::uint8_t> bytes) {
        ok = loadProjectBytes(bytes, *project, pool, &error, &said);
    }
    std::vector<std::uint8_t> save() const { return serialiseProjectPackage(*project, pool); }

    std::vector<int> unreadableSlots() const {
        std::vector<int> slots;
        for (const UnreadableSample& sample : pool.unreadableSamples) slots.push_back(sample.slot);
        std::sort(slots.begin(), slots.end());
        return slots;
    }
    // The file bytes of every slot that has audio (an empty record and none are the same).
    std::map<std::size_t, std::vector<std::uint8_t>> slotAudio() const {
        std::map<std::size_t, std::vector<std::uint8_t>> audio;
        for (std::size_t slot = 0; slot < pool.samples.size(); ++slot)
            if (pool.samples[slot] && pool.samples[slot]->frames > 0) audio[slot] = pool.samples[slot]->fileBytes;
        return audio;
    }
    // Every entry kept to be written back as stored, whether a slot names it or not, by name.
    std::map<std::string, const ZipStoredEntry*> storedEntries() const {
        std::map<std::string, const ZipStoredEntry*> entries;
        for (const ZipStoredEntry& entry : pool.keptStoredEntries) entries.emplace(entry.name, &entry);
        for (const UnreadableSample& sample : pool.unreadableSamples)
            if (sample.entry) entries.emplace(sample.entry->name, sample.entry.get());
        return entries;
    }
    std::set<std::string> findingCodes() const {
        std::set<std::string> codes;
        for (const Diagnostic& d : said) codes.insert(d.code);
        return codes;
    }
};

// The editor's project and pool before an open: a refused file must leave them as they were.
struct Editor {
    std::unique_ptr<Project> project = makeProjectRecord();
    SamplePool pool;
    std::vector<std::uint8_t> saved;  // its save before the open
    const Sample* firstSample = nullptr;

    Editor() {
        copyToField(project->name, "untouched");
        project->seed = 77;
        project->slotCount = 1;
        ensurePoolSlot(pool, 0);
        firstSample = pool.samples[0].get();
        pool.openedDocument = makeJsonObject();
        setJsonMember(pool.openedDocument, "kind", makeJsonStringCopy("instance"));
        pool.keptEntries.push_back({"readme.txt", {'k', 'e', 'p', 't'}, false});
        saved = serialiseProjectPackage(*project, pool);
    }
};

void requireRefusedCleanly(std::span<const std::uint8_t> bytes) {
    Editor editor;
    std::string error;
    Diagnostics said;
    require(!loadProjectBytes(bytes, *editor.project, editor.pool, &error, &said),
            "a file refused once opens over another project");
    require(!error.empty(), "a file is refused without a reason");
    require(editor.pool.samples.size() == 1 && editor.pool.samples[0].get() == editor.firstSample,
            "a refused file changes the samples", error);
    require(serialiseProjectPackage(*editor.project, editor.pool) == editor.saved,
            "a refused file changes the project or what its save keeps", error);
}

std::string joined(const std::set<std::string>& codes) {
    std::string text;
    for (const std::string& code : codes) text += code + " ";
    return text;
}

bool sameStored(const ZipStoredEntry& a, const ZipStoredEntry& b) {
    return a.method == b.method && a.crc == b.crc && a.size == b.size && a.stored == b.stored &&
           a.withHeader == b.withHeader && a.flags == b.flags && a.compressedSize == b.compressedSize;
}

void requireSameStoredEntries(const Opened& first, const Opened& second) {
    const auto before = first.storedEntries(), after = second.storedEntries();
    for (const auto& [name, entry] : before) {
        const auto found = after.find(name);
        require(found != after.end(), "an entry kept as stored is gone after the reopen", name);
        require(sameStored(*entry, *found->second), "an entry kept as stored changes through a save", name);
    }
    for (const auto& [name, entry] : after)
        require(before.contains(name), "the reopen keeps as stored an entry the open read", name);
}

// The document text of a save: the bytes themselves, or the archive's "instance.json".
std::string savedDocument(const std::vector<std::uint8_t>& saved) {
    if (!isZipMagic(saved.data(), saved.size())) return std::string(saved.begin(), saved.end());
    const ZipReadResult archive = readZip(saved.data(), saved.size(), nullptr, kProjectZipLimits);
    require(archive.ok, "a save is an archive that cannot be read");
    for (const ZipEntry& entry : archive.entries)
        if (entry.name == "instance.json") return std::string(entry.data.begin(), entry.data.end());
    require(false, "a saved archive holds no instance.json");
    return {};
}

// One record of an archive: its data where its entry was read whole, its bytes as they lie, and
// whether the open told that a save leaves it out.
struct RecordBytes {
    std::optional<std::vector<std::uint8_t>> data;
    ZipStoredEntry stored;
    bool read = false;            // the one of its name that was read
    bool wordedByReader = false;  // the reader tells it: skipped, or read after another of its name
    bool leftOut = false;
};

// The records of an archive by name, each name's in directory order.
std::map<std::string, std::vector<RecordBytes>> recordsByName(std::span<const std::uint8_t> bytes,
                                                              ZipReadResult& archive) {
    std::map<std::string, std::vector<RecordBytes>> byName;
    std::size_t entry = 0;
    for (ZipRecord& record : archive.records) {
        std::vector<RecordBytes>& named = byName[record.name];
        RecordBytes& kept = named.emplace_back();
        kept.stored = storedEntryOf(bytes.data(), record);
        kept.read = record.skipped.empty();
        kept.wordedByReader = !kept.read || named.size() > 1;
        if (kept.read) {
            kept.data = std::move(archive.entries[entry++].data);
        } else if (!record.unpacked.empty()) {
            kept.data = std::move(record.unpacked);
        }
    }
    return byName;
}

// Marks the records the open told a save leaves out. The reader tells, at each name in directory
// order, every record it skipped and the one it read after damaged ones, and the open rewrites
// those words in place; of the one read, the open may tell that another is read in its stead.
void markLeftOut(const Diagnostics& said, std::map<std::string, std::vector<RecordBytes>>& byName) {
    constexpr std::string_view kLeftOut = "; a save leaves it out";
    std::map<std::string, std::size_t> told;  // the records of a name the reader's words reached
    for (const Diagnostic& d : said) {
        if (d.pointer.empty() || d.pointer[0] != '/') continue;
        const auto found = byName.find(d.pointer.substr(1));
        if (found == byName.end()) continue;
        std::vector<RecordBytes>& records = found->second;
        if (d.code == "asset-corrupt") {
            if (!d.message.ends_with(kLeftOut)) continue;
            for (RecordBytes& record : records)
                if (record.read) record.leftOut = true;
            continue;
        }
        if (!d.code.starts_with("zip-")) continue;
        std::size_t& next = told[found->first];
        while (next < records.size() && !records[next].wordedByReader) ++next;
        if (next == records.size()) continue;
        records[next++].leftOut = d.message.ends_with(kLeftOut);
    }
}

bool sameRecord(const RecordBytes& a, const RecordBytes& b) {
    return (a.data && b.data && *a.data == *b.data) || sameStored(a.stored, b.stored);
}

bool matchesItsName(const RecordBytes& record, std::string_view hash) {
    return record.data && sha256Hex(record.data->data(), record.data->size()) == hash;
}

// What the open said of the file's records holds of its save: a record it told a save leaves out
// is not the one the save writes of its name (unless one kept holds the same bytes), and an asset
// the file held matching bytes for is written with bytes that still match its name.
void requireSaveKeepsWhatTheOpenSaid(std::span<const std::uint8_t> bytes, const Diagnostics& said,
                                     const std::vector<std::uint8_t>& saved) {
    if (!isZipMagic(bytes.data(), bytes.size()) || !isZipMagic(saved.data(), saved.size())) return;
    ZipReadResult input = readZip(bytes.data(), bytes.size(), nullptr, kProjectZipLimits);
    ZipReadResult output = readZip(saved.data(), saved.size(), nullptr, kProjectZipLimits);
    if (!input.ok || !output.ok) return;
    std::map<std::string, std::vector<RecordBytes>> opened = recordsByName(bytes, input);
    markLeftOut(said, opened);
    for (const auto& [name, written] : recordsByName(saved, output)) {
        const auto found = opened.find(name);
        // The document is written afresh whatever the file held.
        if (found == opened.end() || name == "instance.json") continue;
        const std::vector<RecordBytes>& records = found->second;
        const std::string_view hash = std::string_view(name).substr(std::min<std::size_t>(name.size(), 7));
        const bool asset = name.starts_with("assets/") && hash.size() == 64;
        const bool heldMatching = asset && std::any_of(records.begin(), records.end(), [&](const RecordBytes& r) {
            return matchesItsName(r, hash);
        });
        for (const RecordBytes& record : written) {
            const auto same = [&](bool leftOut) {
                return std::any_of(records.begin(), records.end(), [&](const RecordBytes& r) {
                    return r.leftOut == leftOut && sameRecord(r, record);
                });
            };
            require(!same(true) || same(false), "a save writes a record the open said it leaves out", name);
            require(!heldMatching || matchesItsName(record, hash),
                    "a save writes an asset that does not match its name, where the file held one that did", name);
        }
    }
}

void check(std::span<const std::uint8_t> bytes) {
    const Opened first(bytes);
    if (!first.ok) {
        requireRefusedCleanly(bytes);
        return;
    }
    const std::vector<std::uint8_t> saved = first.save();
    require(!saved.empty(), "a project that opened cannot be saved");
    const std::string document = savedDocument(saved);
    const std::string strict = testing::StrictJson::check(document);
    require(strict.empty(), "a saved document is not strict JSON in UTF-8", strict);

    requireSaveKeepsWhatTheOpenSaid(bytes, first.said, saved);

    const Opened second(saved);
    require(second.ok, "a save does not open again", second.error);
    require(first.unreadableSlots() == second.unreadableSlots(), "the reopen finds other slots unreadable");
    require(first.slotAudio() == second.slotAudio(), "the reopen finds other audio in a slot");
    requireSameStoredEntries(first, second);
    std::set<std::string> news;
    const std::set<std::string> before = first.findingCodes();
    for (const std::string& code : second.findingCodes())
        if (!before.contains(code)) news.insert(code);
    require(news.empty(), "the reopen of a save tells what the open did not", joined(news));
    require(second.save() == saved, "a save opened and saved again gives other bytes");
}

}  // namespace
}  // namespace tavi::tm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavi::tm::fuzz::check(std::span<const std::uint8_t>(data, size));
    return 0;
}

#ifdef TAVI_FUZZING
TAVI_ZIP_FIELD_MUTATOR
#endif
