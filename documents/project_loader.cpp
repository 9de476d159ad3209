#include "documents/project_loader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>

#include "documents/file_io.h"
#include "documents/fnv1a_bytes.h"
#include "documents/kept_document.h"
#include "documents/legacy_project_open.h"
#include "documents/opened_ranges.h"
#include "documents/opened_text.h"
#include "documents/package.h"
#include "documents/project_state.h"
#include "documents/project_writer.h"
#include "documents/slot_audio.h"
#include "documents/told_rewrites.h"
#include "documents/unreadable_samples.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_samples.h"
#include "engine/factory/factory_slots.h"
#include "engine/model/copy_bounded.h"
#include "engine/samples/sample_loading.h"
#include "storage/asset_ref.h"
#include "storage/json_parser.h"
#include "storage/json_writer.h"
#include "storage/key_hash.h"
#include "storage/out_of_memory.h"
#include "storage/zip_name.h"
#include "storage/zip_reader.h"

namespace tavi::tm {
namespace {

constexpr const char* kDocumentEntry = "instance.json";
constexpr std::string_view kFactoryPrefix = "factory:";
constexpr std::string_view kAssetEntryPrefix = "assets/";
// What an open of bytes without a file behind them calls them when it runs out of memory.
constexpr std::string_view kUnnamedProject = "the project";

// The archive a package came from: its bytes and its records, for entries kept as they are
// stored. Plain JSON has none.
struct OpenedArchive {
    std::span<const std::uint8_t> bytes;
    const std::vector<ZipRecord>* records = nullptr;
};

// What one slot's reference leads to: the audio file it names, and what the slot gets when it
// ends up without audio (none for a slot that names nothing): a warning, the reason in the user's
// words, and the archive's record of the entry to keep as it is stored.
struct SlotSource {
    const std::vector<std::uint8_t>* file = nullptr;
    const char* code = nullptr;
    std::string message;
    const char* reason = nullptr;
    const ZipRecord* keep = nullptr;
};

const ZipRecord* assetRecord(const OpenedArchive& archive, const std::string& name) {
    return archive.records != nullptr ? findZipRecord(*archive.records, std::string(kAssetEntryPrefix) + name)
                                      : nullptr;
}

// An asset reference. An entry that is there but cannot be used (damaged in the archive, or its
// data not what its name says) is kept as it is stored, so the next save does not lose it.
SlotSource resolveAssetRef(const std::string& name, const Package& package, const OpenedArchive& archive) {
    const ZipRecord* record = assetRecord(archive, name);
    if (const std::vector<std::uint8_t>* bytes = findPackageAsset(package, name))
        return {bytes, "asset-unreadable", "Not audio this build reads; the sample plays silent", "not a readable WAV file",
                record};
    if (record == nullptr)
        return {nullptr, "missing-asset", "The archive has no such asset; the sample plays silent", "missing from the file"};
    if (!record->skipped.empty())
        return {nullptr, "asset-damaged", "The asset is damaged (" + record->skipped + "); the sample plays silent",
                "damaged", record};
    return {nullptr, "asset-corrupt", "The asset does not match its name; the sample plays silent",
            "changed since it was saved", record};
}

SlotSource resolveSlotRef(const std::string& ref, const Package& package, const OpenedArchive& archive,
                          std::map<std::string, std::vector<std::uint8_t>>& factoryFiles) {
    if (ref.empty()) return {};
    const std::optional<AssetRef> parsed = parseAssetRef(ref);
    if (!parsed)
        return {nullptr, "bad-asset-ref", "Not an asset reference; the sample plays silent", "not a sample reference"};
    if (parsed->kind == AssetRef::Kind::Factory) {
        SlotSource source{nullptr, "missing-factory-sample",
                          "This build has no bundled sample " + writeJsonString(ref.substr(kFactoryPrefix.size())) +
                              "; the sample plays silent",
                          "a built-in sample this build lacks"};
        std::string key;
        if (parseFactoryRef(ref, key) && !key.empty()) {
            // Each factory sample is fetched once, however many slots name it.
            auto [at, fresh] = factoryFiles.try_emplace(key);
            if (fresh) at->second = fetchFactorySample(key);
            if (!at->second.empty()) source.file = &at->second;
        }
        return source;
    }
    return resolveAssetRef(parsed->name, package, archive);
}

// Puts each slot's audio into the fresh pool. A slot whose audio cannot be had keeps its
// settings, plays silent, is reported and is listed with what the file held for it; the load
// goes on. False, with nothing decoded, when the audio would not fit the open's budget.
bool loadSlotAudio(const Project& project, const std::vector<std::string>& refs, const Package& package,
                   const OpenedArchive& archive, SamplePool& pool, Diagnostics* diagnostics) {
    const std::size_t slots = std::min<std::size_t>(project.slotCount, kSampleSlotCount);
    std::map<std::string, std::vector<std::uint8_t>> factoryFiles;
    std::vector<SlotSource> sources(slots);
    SlotFiles files{};
    for (std::size_t i = 0; i < slots; ++i) {
        sources[i] = resolveSlotRef(i < refs.size() ? refs[i] : std::string(), package, archive, factoryFiles);
        files[i] = sources[i].file;
    }
    if (!slotAudioFitsBudget(files)) return false;
    const std::array<bool, kSampleSlotCount> loaded = loadSlotFiles(pool, files, slots);
    // Slots naming one entry share one kept copy of it.
    std::map<const ZipRecord*, std::shared_ptr<const ZipStoredEntry>> kept;
    for (std::size_t i = 0; i < slots; ++i) {
        SlotSource& source = sources[i];
        if (loaded[i] || source.code == nullptr) continue;
        // The slot's member of "assets", its id taken as it stands: these pointers are not escaped.
        addWarning(diagnostics, source.code, "/assets/" + std::string(project.slots[i].id), std::move(source.message));
        UnreadableSample& unreadable = pool.unreadableSamples.emplace_back();
        unreadable.slot = static_cast<std::uint8_t>(i);
        unreadable.reference = refs[i];
        unreadable.reason = source.reason;
        if (source.keep != nullptr) {
            std::shared_ptr<const ZipStoredEntry>& entry = kept[source.keep];
            if (!entry) entry = std::make_shared<const ZipStoredEntry>(storedEntryOf(archive.bytes.data(), *source.keep));
            unreadable.entry = entry;
        }
    }
    return true;
}

// Whether an entry no slot names that the open could not read can be written back as the archive
// stored it: its bytes were found, and its name is one an archive may hold.
bool keepableAsStored(const ZipRecord& record) {
    return (record.located || record.headerSpan > 0) && isSafeZipName(record.name);
}

// Entries the open could not read, kept exactly as the archive stored them.
class KeptAsStored {
public:
    KeptAsStored(std::span<const std::uint8_t> bytes, SamplePool& pool) : bytes_(bytes), pool_(&pool) {}

    void keep(const ZipRecord& record) {
        pool_->keptStoredEntries.push_back(storedEntryOf(bytes_.data(), record));
        byPointer_["/" + record.name].push_back(&record);
    }

    // Says so where the archive's reader told that they were skipped: one pass over what the
    // open told, however many entries were kept.
    void tell(Diagnostics* sink) const {
        if (byPointer_.empty()) return;
        for (Diagnostic& d : *sink) {
            const auto found = byPointer_.find(d.pointer);
            if (found == byPointer_.end()) continue;
            for (const ZipRecord* record : found->second) {
                if (!record->skipped.empty() && d.message == record->skipped + "; skipped")
                    d.message = record->skipped + "; kept as stored, not read";
            }
        }
    }

private:
    std::span<const std::uint8_t> bytes_;
    SamplePool* pool_;
    std::unordered_map<std::string, std::vector<const ZipRecord*>, KeyHasher, std::equal_to<>> byPointer_;
};

// The package's assets that no slot plays (named by nothing, by a reference this build does not
// read, or by a member it keeps) stay with the pool, so that every save stores them again; so do
// asset entries that could not be read at all, as the archive stored them. An asset a slot plays
// goes with that slot's audio, and one a slot could not read with that slot's kept entry: either
// is left out once the slot is cleared or given other audio.
void keepOpenedAssets(std::vector<ZipEntry>&& assets, const std::vector<std::string>& refs,
                      const OpenedArchive& archive, SamplePool& pool, Diagnostics* sink) {
    std::set<std::string, std::less<>> tied;
    for (std::size_t i = 0; i < refs.size() && i < pool.samples.size(); ++i) {
        const std::optional<AssetRef> ref = parseAssetRef(refs[i]);
        if (ref && ref->kind == AssetRef::Kind::Asset && pool.samples[i] && !pool.samples[i]->fileBytes.empty())
            tied.insert(ref->name);
    }
    for (const UnreadableSample& unreadable : pool.unreadableSamples)
        if (unreadable.entry && unreadable.entry->name.starts_with(kAssetEntryPrefix))
            tied.insert(unreadable.entry->name.substr(kAssetEntryPrefix.size()));
    std::set<std::string, std::less<>> whole;
    for (const ZipEntry& asset : assets) whole.insert(asset.name);
    if (archive.records != nullptr) {
        KeptAsStored kept(archive.bytes, pool);
        for (const ZipRecord& record : *archive.records) {
            const std::string_view name = record.name;
            if (!keepableAsStored(record) || !name.starts_with(kAssetEntryPrefix)) continue;
            const std::string_view hash = name.substr(kAssetEntryPrefix.size());
            if (!isSha256Name(hash) || tied.contains(hash) || whole.contains(hash)) continue;
            kept.keep(record);
        }
        kept.tell(sink);
    }
    for (ZipEntry& asset : assets)
        if (!tied.contains(asset.name)) pool.keptAssets.push_back(std::move(asset));
}

// Tries the variants of one factory row against the slot. The first variant whose name matches
// decides for the row: its audio is either the slot's or it is not.
void matchFactoryRow(std::uint32_t row, SampleSlot& slot, const std::vector<std::uint8_t>& fileBytes) {
    const bool layered = factorySamples[row].layered != 0;
    for (std::uint32_t layer = kFactoryLayerWhole; layer <= kFactoryLayerBody; ++layer) {
        if (layered == (layer == kFactoryLayerWhole)) continue;
        const SampleSlot defaults = factorySlotDefaults(row, layer);
        if (std::strcmp(defaults.name, slot.name) != 0) continue;
        if (fetchFactorySample(defaults.factoryKey) == fileBytes)
            copyBounded(slot.factoryKey, defaults.factoryKey, sizeof slot.factoryKey);
        return;
    }
}

// What JSON text holds: an instance document, and whether it had to be named one.
struct InstanceText {
    JsonValue document;
    bool unnamed = false;
};

// A document that names no kind but carries a product and its state is one of ours that lost
// its "kind" (edited by hand, cut short by another tool): read as what it is, not as an empty
// older project.
bool isUnnamedInstance(const JsonValue& document) {
    return document.kind == JsonKind::Object && findJsonMember(document, "kind") == nullptr &&
           findJsonMember(document, "plugin") != nullptr && findJsonMember(document, "state") != nullptr;
}

// The instance document of JSON text (a leading byte order mark skipped), or nothing when the
// text is not one and so belongs to the older format.
std::optional<InstanceText> parseInstanceText(std::span<const std::uint8_t> bytes) {
    std::span<const std::uint8_t> body = bytes;
    if (body.size() >= 3 && body[0] == 0xEF && body[1] == 0xBB && body[2] == 0xBF) body = body.subspan(3);
    const std::string text(body.begin(), body.end());
    JsonParser parser(text);
    InstanceText read;
    std::string message;
    if (!parseJsonDocument(parser, read.document, message)) return std::nullopt;
    if (isUnnamedInstance(read.document)) {
        read.unnamed = true;
        read.document.members.insert(read.document.members.begin(), JsonMember{"kind", makeJsonStringCopy("instance")});
    }
    if (!isInstanceKind(read.document)) return std::nullopt;
    return read;
}

// Keeps the damaged entries of an archive that are neither its document nor an asset exactly as
// they are stored, and says so where the archive's reader said they were skipped.
void keepDamagedEntries(const ZipReadResult& archive, std::span<const std::uint8_t> bytes, SamplePool& pool,
                        Diagnostics* sink) {
    KeptAsStored kept(bytes, pool);
    for (const ZipRecord& record : archive.records) {
        const std::string_view name = record.name;
        if (record.skipped.empty() || !keepableAsStored(record) || name == kDocumentEntry || isAssetEntryName(name))
            continue;
        kept.keep(record);
    }
    kept.tell(sink);
}

// Whether the archive is a package of the current format: its central directory names the
// document, read or not.
bool namesDocumentEntry(const ZipReadResult& archive) {
    return archive.ok && findZipRecord(archive.records, kDocumentEntry) != nullptr;
}

// Everything after the package is read: the document into the fresh project, the audio into the
// fresh pool, and what the next save needs.
bool loadInstancePackage(Package&& package, std::span<const std::uint8_t> bytes, const OpenedArchive& archive,
                         Project& project, SamplePool& pool, std::uint64_t replacedSeed, Diagnostics* sink,
                         std::string& error) {
    fitOpenedText(package.document, sink);
    // Only what the document's reader finds points into the document.
    const std::size_t firstFinding = sink->size();
    std::vector<std::string> refs;
    if (!readInstanceDocument(package.document, project, refs, sink)) {
        error = joinDiagnosticMessages(*sink);
        return false;
    }
    if (!loadSlotAudio(project, refs, package, archive, pool, sink)) {
        error = kAudioTooLargeError;
        return false;
    }
    bringOpenedPartIntoRange(project.part, OpenedForm::Instance, sink, &package.document);

    keepOpenedAssets(std::move(package.assets), refs, archive, pool, sink);
    if (project.seed == 0) project.seed = replacedSeed != 0 ? replacedSeed : fnv1aBytes(bytes.data(), bytes.size());

    JsonValue rewrite = writeProjectState(project, refs, stateKindOf(package.document), kPluginVersion, "");
    const std::span<const Diagnostic> findings = std::span(*sink).subspan(firstFinding);
    // What the next saves keep comes from the document as the open took it.
    takeToldValues(package.document, findings);
    collectUnknownFields(pool.preservedFields, package.document, rewrite, {});
    if (std::any_of(findings.begin(), findings.end(),
                    [](const Diagnostic& d) { return d.code == "audition-notes-edited"; }))
        dropSupersededGrid(pool.preservedFields, rewrite);
    pool.keptNotes = collectKeptNotes(package.document, rewrite);
    // Kept values are told from what a save right after the open would write without them.
    JsonValue written = std::move(rewrite);
    restoreKeptMembers(written, pool.preservedFields, pool.keptNotes, true);
    pool.keptValues = collectKeptValues(findings, package.document, written);
    pool.openedKitLoads = project.part.kitLoads;
    pool.openedDocument = std::move(package.document);
    pool.keptEntries = std::move(package.otherEntries);
    Package scratch;
    tellRewrites(pool.openedDocument, projectSaveDocument(project, pool, scratch), sink, firstFinding);
    return true;
}

// A package of the current format from its archive, read once: what the open cannot read is kept
// as the archive stored it.
bool loadInstanceArchive(ZipReadResult&& archive, std::span<const std::uint8_t> bytes, Project& fresh,
                         SamplePool& freshPool, std::uint64_t replacedSeed, Diagnostics* sink, std::string& failure) {
    if (reportSkippedDocument(archive.records, kDocumentEntry, sink)) {
        failure = joinDiagnosticMessages({sink->back()});
        return false;
    }
    std::optional<Package> package = packageFromEntries(std::move(archive.entries), kDocumentEntry, sink);
    if (!package) {
        failure = joinDiagnosticMessages(*sink);
        return false;
    }
    keepDamagedEntries(archive, bytes, freshPool, sink);
    return loadInstancePackage(std::move(*package), bytes, {bytes, &archive.records}, fresh, freshPool, replacedSeed,
                               sink, failure);
}

// Reads the bytes once and takes the road they belong to: an archive is unpacked a single time
// and handed on, a JSON instance document parsed a single time.
bool loadFresh(std::span<const std::uint8_t> bytes, Project& fresh, SamplePool& freshPool, std::uint64_t replacedSeed,
               Diagnostics* sink, std::string& failure) {
    if (!isZipMagic(bytes.data(), bytes.size())) {
        if (std::optional<InstanceText> read = parseInstanceText(bytes)) {
            if (read->unnamed)
                addWarning(sink, "missing-kind", "/kind",
                           "The document names no kind; read as a Tavimorra state, as its members say");
            Package package;
            package.documentName = kDocumentEntry;
            package.document = std::move(read->document);
            return loadInstancePackage(std::move(package), bytes, {}, fresh, freshPool, replacedSeed, sink, failure);
        }
        return loadLegacyProject(bytes, fresh, freshPool, sink, failure);
    }
    ZipReadResult archive = readZip(bytes.data(), bytes.size(), sink, kProjectZipLimits);
    if (!archive.ok) {
        failure = joinDiagnosticMessages(*sink);
        return false;
    }
    // The older format only for an archive that names no document of the current one: a damaged
    // document is reported as such.
    if (!namesDocumentEntry(archive)) return loadLegacyArchive(archive.entries, bytes, fresh, freshPool, sink, failure);
    return loadInstanceArchive(std::move(archive), bytes, fresh, freshPool, replacedSeed, sink, failure);
}

// Opens the bytes of the file called `name` (the name only says which file ran out of memory).
bool openProjectBytes(std::span<const std::uint8_t> bytes, std::string_view name, Project& project, SamplePool& pool,
                      std::string* error, Diagnostics* diagnostics) {
    try {
        std::unique_ptr<Project> fresh = makeProjectRecord();
        SamplePool freshPool;
        Diagnostics own;
        Diagnostics* sink = diagnostics != nullptr ? diagnostics : &own;
        std::string failure;
        if (!loadFresh(bytes, *fresh, freshPool, project.seed, sink, failure)) {
            if (error != nullptr) *error = !failure.empty() ? failure : joinDiagnosticMessages(*sink);
            return false;
        }
        // An instance document's numbers were brought into range as it was read; the older
        // format keeps no document.
        if (freshPool.openedDocument.kind == JsonKind::Null)
            bringOpenedPartIntoRange(fresh->part, OpenedForm::Legacy, sink);
        assignUniqueSampleIds(*fresh);
        tieUnreadableSamples(*fresh, freshPool);
        fillFactorySampleNames(fresh->slots, fresh->slotCount, freshPool);
        // Nothing below allocates or can fail, so the caller never sees half a project.
        project = *fresh;
        pool.openedDocument = std::move(freshPool.openedDocument);
        pool.preservedFields = std::move(freshPool.preservedFields);
        pool.keptValues = std::move(freshPool.keptValues);
        pool.keptNotes = std::move(freshPool.keptNotes);
        pool.openedKitLoads = freshPool.openedKitLoads;
        pool.keptEntries = std::move(freshPool.keptEntries);
        pool.keptStoredEntries = std::move(freshPool.keptStoredEntries);
        pool.keptAssets = std::move(freshPool.keptAssets);
        pool.unreadableSamples = std::move(freshPool.unreadableSamples);
        pool.samples = std::move(freshPool.samples);
        return true;
    } catch (const std::bad_alloc&) {
        if (error != nullptr) *error = notEnoughMemoryToOpen(name);
        return false;
    }
}

}  // namespace

bool loadProjectFile(const std::string& path, Project& project, SamplePool& pool, std::string* error,
                     Diagnostics* diagnostics) {
    try {
        std::vector<std::uint8_t> bytes;
        if (!readWholeFile(path, bytes)) {
            if (error != nullptr) *error = "cannot open " + path;
            return false;
        }
        return openProjectBytes(bytes, path, project, pool, error, diagnostics);
    } catch (const std::bad_alloc&) {
        if (error != nullptr) *error = notEnoughMemoryToOpen(path);
        return false;
    }
}

bool loadProjectBytes(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool, std::string* error,
                      Diagnostics* diagnostics) {
    return openProjectBytes(bytes, kUnnamedProject, project, pool, error, diagnostics);
}

bool isInstanceDocument(std::span<const std::uint8_t> bytes) {
    if (isZipMagic(bytes.data(), bytes.size())) {
        Diagnostics dropped;
        return namesDocumentEntry(readZip(bytes.data(), bytes.size(), &dropped, kProjectZipLimits));
    }
    return parseInstanceText(bytes).has_value();
}

bool loadInstanceProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                         std::uint64_t replacedSeed, Diagnostics* diagnostics, std::string& error) {
    Diagnostics own;
    Diagnostics* sink = diagnostics != nullptr ? diagnostics : &own;
    if (isZipMagic(bytes.data(), bytes.size())) {
        ZipReadResult archive = readZip(bytes.data(), bytes.size(), sink, kProjectZipLimits);
        if (!archive.ok) {
            error = joinDiagnosticMessages(*sink);
            return false;
        }
        return loadInstanceArchive(std::move(archive), bytes, project, pool, replacedSeed, sink, error);
    }
    std::optional<Package> package = readPackage(bytes, kDocumentEntry, sink, kProjectZipLimits);
    if (!package) {
        error = joinDiagnosticMessages(*sink);
        return false;
    }
    return loadInstancePackage(std::move(*package), bytes, {}, project, pool, replacedSeed, sink, error);
}

namespace {

bool sameNotePlace(const JsonValue& a, const JsonValue& b) {
    constexpr double kSameTime = 1e-6;  // beats
    const JsonValue* atA = a.kind == JsonKind::Object ? findJsonMember(a, "at") : nullptr;
    const JsonValue* atB = b.kind == JsonKind::Object ? findJsonMember(b, "at") : nullptr;
    return atA != nullptr && atB != nullptr && atA->kind == JsonKind::Number && atB->kind == JsonKind::Number &&
           std::fabs(atA->number - atB->number) <= kSameTime && jsonStringOr(a, "voice", "") == jsonStringOr(b, "voice", "");
}

// The groove's notes are not matched by their place in the list: a note read is matched with the
// first rewritten note of its voice at its time, so that a note the grid no longer makes (its
// retrig rate changed, say) lends none of its members to the note that now stands in its place.
// A read note with no match is kept whole with the kept notes.
void collectUnknownNoteFields(std::vector<PreservedField>& out, const JsonValue& read, const JsonValue& rewritten,
                              const std::vector<std::string>& path) {
    std::vector<bool> taken(rewritten.items.size(), false);
    for (const JsonValue& note : read.items) {
        for (std::size_t j = 0; j < rewritten.items.size(); ++j) {
            if (taken[j] || !sameNotePlace(note, rewritten.items[j])) continue;
            taken[j] = true;
            std::vector<std::string> inner = path;
            inner.push_back(std::to_string(j));
            collectUnknownFields(out, note, rewritten.items[j], inner);
            break;
        }
    }
}

}  // namespace

void collectUnknownFields(std::vector<PreservedField>& out, const JsonValue& read, const JsonValue& rewritten,
                          const std::vector<std::string>& path) {
    if (path.size() == 2 && path[0] == "audition" && path[1] == "notes") {
        if (read.kind == JsonKind::Array && rewritten.kind == JsonKind::Array)
            collectUnknownNoteFields(out, read, rewritten, path);
        return;
    }
    if (read.kind == JsonKind::Object && rewritten.kind == JsonKind::Object) {
        for (std::size_t m = 0; m < read.members.size(); ++m) {
            const JsonMember& member = read.members[m];
            std::vector<std::string> inner = path;
            inner.push_back(member.key);
            if (const JsonValue* counterpart = findJsonMember(rewritten, member.key)) {
                collectUnknownFields(out, member.value, *counterpart, inner);
            } else {
                out.push_back({std::move(inner), member.value, m > 0 ? read.members[m - 1].key : std::string()});
            }
        }
    } else if (read.kind == JsonKind::Array && rewritten.kind == JsonKind::Array && !read.items.empty() &&
               read.items.size() == rewritten.items.size()) {
        for (std::size_t i = 0; i < read.items.size(); ++i) {
            std::vector<std::string> inner = path;
            inner.push_back(std::to_string(i));
            collectUnknownFields(out, read.items[i], rewritten.items[i], inner);
        }
    }
}

StateKind stateKindOf(const JsonValue& document) {
    const JsonValue* state = findJsonMember(document, "state");
    if (state != nullptr && state->kind == JsonKind::Object && findJsonMember(*state, "project") != nullptr)
        return StateKind::Project;
    return StateKind::Kit;
}

void fillFactorySampleNames(std::span<SampleSlot> slots, std::size_t slotCount, const SamplePool& pool) {
    for (std::size_t i = 0; i < slotCount && i < slots.size() && i < kSampleSlotCount; ++i) {
        SampleSlot& slot = slots[i];
        if (slot.factoryKey[0] != '\0' || slot.src == 0) continue;
        if (i >= pool.samples.size() || !pool.samples[i] || pool.samples[i]->fileBytes.empty()) continue;
        const std::vector<std::uint8_t>& fileBytes = pool.samples[i]->fileBytes;
        for (std::uint32_t row = 0; row < kFactoryRowCount && slot.factoryKey[0] == '\0'; ++row)
            matchFactoryRow(row, slot, fileBytes);
    }
}

}  // namespace tavi::tm
