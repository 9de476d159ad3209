#include "documents/project/instance_open.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "documents/state/fnv1a_bytes.h"
#include "documents/project/kept_document.h"
#include "documents/told/opened_ranges.h"
#include "documents/told/opened_text.h"
#include "documents/state/project_state.h"
#include "documents/project/project_writer.h"
#include "documents/told/save_rewrites.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_samples.h"
#include "storage/asset_ref.h"
#include "storage/json_writer.h"
#include "storage/key_hash.h"
#include "storage/zip_name.h"
#include "storage/zip_reader.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kFactoryPrefix = "factory:";
constexpr std::string_view kAssetEntryPrefix = "assets/";

// What a slot is told when it ends up without audio, and the file it names when there is one.
SlotAudioSource slotSource(const std::vector<std::uint8_t>* file, const char* code, std::string message,
                           const char* reason, const ZipRecord* keep = nullptr) {
    SlotAudioSource source;
    source.file = file;
    source.code = code;
    source.message = std::move(message);
    source.reason = reason;
    source.keep = keep;
    return source;
}

const ZipRecord* assetRecord(const std::vector<ZipRecord>* records, const std::string& name) {
    return records != nullptr ? findZipRecord(*records, std::string(kAssetEntryPrefix) + name) : nullptr;
}

// An asset reference. An entry that is there but cannot be used (damaged in the archive, or its
// data not what its name says) is kept as it is stored, so the next save does not lose it.
SlotAudioSource resolveAssetRef(const std::string& name, const Package& package,
                                const std::vector<ZipRecord>* records) {
    const ZipRecord* record = assetRecord(records, name);
    if (const std::vector<std::uint8_t>* bytes = findPackageAsset(package, name))
        return slotSource(bytes, "asset-unreadable", "Not audio this build reads; the sample plays silent",
                          "not a readable WAV file", record);
    if (record == nullptr)
        return slotSource(nullptr, "missing-asset", "The archive has no such asset; the sample plays silent",
                          "missing from the file");
    if (!record->skipped.empty())
        return slotSource(nullptr, "asset-damaged",
                          "The asset is damaged (" + record->skipped + "); the sample plays silent", "damaged", record);
    return slotSource(nullptr, "asset-corrupt", "The asset does not match its name; the sample plays silent",
                      "changed since it was saved", record);
}

SlotAudioSource resolveSlotRef(const std::string& ref, const Package& package, const std::vector<ZipRecord>* records,
                               std::map<std::string, std::vector<std::uint8_t>>& factoryFiles) {
    if (ref.empty()) return {};
    const std::optional<AssetRef> parsed = parseAssetRef(ref);
    if (!parsed)
        return slotSource(nullptr, "bad-asset-ref", "Not an asset reference; the sample plays silent",
                          "not a sample reference");
    if (parsed->kind == AssetRef::Kind::Factory) {
        SlotAudioSource source = slotSource(
            nullptr, "missing-factory-sample",
            "This build has no bundled sample " + writeJsonString(ref.substr(kFactoryPrefix.size())) +
                "; the sample plays silent",
            "a built-in sample this build lacks");
        std::string key;
        if (parseFactoryRef(ref, key) && !key.empty()) {
            // Each factory sample is fetched once, however many slots name it.
            auto [at, fresh] = factoryFiles.try_emplace(key);
            if (fresh) at->second = fetchFactorySample(key);
            if (!at->second.empty()) source.file = &at->second;
        }
        return source;
    }
    return resolveAssetRef(parsed->name, package, records);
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
                      std::span<const std::uint8_t> bytes, const std::vector<ZipRecord>* records, SamplePool& pool,
                      Diagnostics* sink) {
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
    if (records != nullptr) {
        KeptAsStored kept(bytes, pool);
        for (const ZipRecord& record : *records) {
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

// Keeps the damaged entries of an archive that are neither its document nor an asset exactly as
// they are stored, and says so where the archive's reader said they were skipped.
void keepDamagedEntries(const std::vector<ZipRecord>& records, std::span<const std::uint8_t> bytes, SamplePool& pool,
                        Diagnostics* sink) {
    KeptAsStored kept(bytes, pool);
    for (const ZipRecord& record : records) {
        const std::string_view name = record.name;
        if (record.skipped.empty() || !keepableAsStored(record) || name == kInstanceDocumentEntry ||
            isAssetEntryName(name))
            continue;
        kept.keep(record);
    }
    kept.tell(sink);
}

}  // namespace

std::optional<InstanceRead> instanceOfArchive(std::vector<ZipEntry>&& entries, const std::vector<ZipRecord>& records,
                                              std::span<const std::uint8_t> bytes, SamplePool& pool,
                                              Diagnostics* sink, std::string& failure) {
    if (reportSkippedDocument(records, kInstanceDocumentEntry, sink)) {
        failure = joinDiagnosticMessages({sink->back()});
        return std::nullopt;
    }
    std::optional<Package> package = packageFromEntries(std::move(entries), kInstanceDocumentEntry, sink);
    if (!package) {
        failure = joinDiagnosticMessages(*sink);
        return std::nullopt;
    }
    keepDamagedEntries(records, bytes, pool, sink);
    std::optional<InstanceRead> read(std::in_place);
    read->package = std::move(*package);
    read->bytes = bytes;
    read->records = &records;
    return read;
}

bool readInstance(InstanceRead& read, Project& project, OpenedSlots& slots, Diagnostics* sink, std::string& failure) {
    read.fileKeys = fitOpenedText(read.package.document, sink);
    // Only what the document's reader finds points into the document.
    read.firstFinding = sink->size();
    if (!readInstanceDocument(read.package.document, project, read.refs, sink)) {
        pointAtFileKeys(std::span(*sink).subspan(read.firstFinding), read.fileKeys);
        failure = joinDiagnosticMessages(*sink);
        return false;
    }
    const std::size_t count = std::min<std::size_t>(project.slotCount, kSampleSlotCount);
    slots.audio = true;
    slots.slots.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string ref = i < read.refs.size() ? read.refs[i] : std::string();
        SlotAudioSource& source = slots.slots[i];
        source = resolveSlotRef(ref, read.package, read.records, read.factoryFiles);
        // The slot's member of "assets", its id taken as it stands: these pointers are not escaped.
        source.pointer = "/assets/" + std::string(project.slots[i].id);
        source.reference = ref;
    }
    return true;
}

void keepInstanceDocument(InstanceRead& read, Project& project, SamplePool& pool, std::uint64_t replacedSeed,
                          Diagnostics* sink) {
    Package& package = read.package;
    bringOpenedPartIntoRange(project.part, OpenedForm::Instance, sink, &package.document);

    keepOpenedAssets(std::move(package.assets), read.refs, read.bytes, read.records, pool, sink);
    if (project.seed == 0)
        project.seed = replacedSeed != 0 ? replacedSeed : fnv1aBytes(read.bytes.data(), read.bytes.size());

    JsonValue rewrite = writeProjectState(project, read.refs, stateKindOf(package.document), kPluginVersion, "");
    const std::span<const Diagnostic> findings = std::span(*sink).subspan(read.firstFinding);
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
    tellRewrites(pool.openedDocument, projectSaveDocument(project, pool, scratch), sink, read.firstFinding);
    // Everything above reads the document under its fresh ids; the user reads the file.
    pointAtFileKeys(std::span(*sink).subspan(read.firstFinding), read.fileKeys);
}

}  // namespace tavi::tm
