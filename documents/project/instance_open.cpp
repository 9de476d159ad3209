#include "documents/project/instance_open.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "documents/project/kept_document.h"
#include "documents/project/project_writer.h"
#include "documents/state/fnv1a_bytes.h"
#include "documents/state/project_state.h"
#include "documents/told/opened_ranges.h"
#include "documents/told/opened_text.h"
#include "documents/told/save_rewrites.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_samples.h"
#include "storage/asset_ref.h"
#include "storage/json/json_writer.h"
#include "storage/key_hash.h"
#include "storage/zip/zip_name.h"
#include "storage/zip/zip_reader.h"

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

// The record of an asset's name that a slot keeps as stored when it cannot play it: the later one
// read in place of a first that is not what its name says, so the bytes kept are the ones the name
// promises; else the one read, else the first of the name.
const ZipRecord* assetRecord(const InstanceRead& read, std::string_view name) {
    if (read.records == nullptr) return nullptr;
    const std::vector<ZipRecord>& records = *read.records;
    const ZipRecord* found = nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string_view recordName = records[i].name;
        if (!recordName.starts_with(kAssetEntryPrefix) || recordName.substr(kAssetEntryPrefix.size()) != name) continue;
        if (read.fates[i] == RecordFate::ReadInstead) return &records[i];
        if (found == nullptr || (!found->skipped.empty() && records[i].skipped.empty())) found = &records[i];
    }
    return found;
}

// An asset reference. An entry that is there but cannot be used (damaged in the archive, or its
// data not what its name says) is kept as it is stored, so the next save does not lose it.
SlotAudioSource resolveAssetRef(const std::string& name, const InstanceRead& read) {
    const ZipRecord* record = assetRecord(read, name);
    if (const std::vector<std::uint8_t>* bytes = findPackageAsset(read.package, name))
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

SlotAudioSource resolveSlotRef(const std::string& ref, InstanceRead& read) {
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
            auto [at, fresh] = read.factoryFiles.try_emplace(key);
            if (fresh) at->second = fetchFactorySample(key);
            if (!at->second.empty()) source.file = &at->second;
        }
        return source;
    }
    return resolveAssetRef(parsed->name, read);
}

// Whether an entry no slot names that the open could not read can be written back as the archive
// stored it: its bytes were found, and its name is one an archive may hold.
bool keepableAsStored(const ZipRecord& record) {
    return (record.located || record.headerSpan > 0) && isSafeZipName(record.name);
}

// Says of each record the archive's reader skipped what becomes of it, where the reader told
// that it was skipped. The reader tells the skipped records of a name in directory order, so each
// pointer's words are matched to its records in turn: one pass over what the open told, however
// many records share a name.
void tellFates(const std::vector<ZipRecord>& records, const std::vector<RecordFate>& fates, Diagnostics* sink) {
    if (std::all_of(fates.begin(), fates.end(), [](RecordFate f) { return f == RecordFate::Told; })) return;
    struct Skipped {
        std::vector<std::size_t> records;
        std::size_t next = 0;
    };
    std::unordered_map<std::string, Skipped, KeyHasher, std::equal_to<>> byPointer;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!records[i].skipped.empty()) byPointer["/" + records[i].name].records.push_back(i);
    for (Diagnostic& d : *sink) {
        const auto found = byPointer.find(d.pointer);
        if (found == byPointer.end() || found->second.next == found->second.records.size()) continue;
        Skipped& skipped = found->second;
        const std::size_t i = skipped.records[skipped.next];
        const std::string& reason = records[i].skipped;
        if (d.message.size() != reason.size() + 9 || !d.message.starts_with(reason) || !d.message.ends_with("; skipped"))
            continue;
        ++skipped.next;
        switch (fates[i]) {
        case RecordFate::Told: break;
        case RecordFate::Kept: d.message = reason + "; kept as stored, not read"; break;
        case RecordFate::LeftOut: d.message = reason + "; a save leaves it out"; break;
        case RecordFate::ReadInstead: d.message = "An earlier entry of the same name is damaged; this one is read"; break;
        case RecordFate::LaterDocument: d.message = laterDocumentWords(records[i].name, true); break;
        case RecordFate::OtherlyNamedDocument: d.message = laterDocumentWords(records[i].name, false); break;
        }
    }
}

// The package's assets that no slot plays (named by nothing, by a reference this build does not
// read, or by a member it keeps) stay with the pool, so that every save stores them again; so do
// asset entries that could not be read at all, as the archive stored them, one for each name. An
// asset a slot plays goes with that slot's audio, and one a slot could not read with that slot's
// kept entry: either is left out once the slot is cleared or given other audio. Every other
// record of an asset's name is left out by saves, and said to be.
void keepOpenedAssets(std::vector<ZipEntry>&& assets, InstanceRead& read, SamplePool& pool, Diagnostics* sink) {
    std::set<std::string, std::less<>> tied;
    for (std::size_t i = 0; i < read.refs.size() && i < pool.samples.size(); ++i) {
        const std::optional<AssetRef> ref = parseAssetRef(read.refs[i]);
        if (ref && ref->kind == AssetRef::Kind::Asset && pool.samples[i] && !pool.samples[i]->fileBytes.empty())
            tied.insert(ref->name);
    }
    // The records slots could not read keep themselves; any other of their names is left out.
    std::set<const ZipRecord*> keptBySlots;
    for (const UnreadableSample& unreadable : pool.unreadableSamples)
        if (unreadable.entry && unreadable.entry->name.starts_with(kAssetEntryPrefix)) {
            const std::string_view hash = std::string_view(unreadable.entry->name).substr(kAssetEntryPrefix.size());
            tied.emplace(hash);
            keptBySlots.insert(assetRecord(read, hash));
        }
    std::set<std::string, std::less<>> whole;
    for (const ZipEntry& asset : assets) whole.insert(asset.name);
    if (read.records != nullptr) {
        const std::vector<ZipRecord>& records = *read.records;
        std::set<std::string, std::less<>> kept;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const ZipRecord& record = records[i];
            const std::string_view name = record.name;
            if (!name.starts_with(kAssetEntryPrefix)) continue;
            const std::string_view hash = name.substr(kAssetEntryPrefix.size());
            if (!isSha256Name(hash) || read.fates[i] != RecordFate::Told) continue;
            if (tied.contains(hash) || whole.contains(hash) || kept.contains(hash)) {
                if (!record.skipped.empty() && !keptBySlots.contains(&record)) read.fates[i] = RecordFate::LeftOut;
                continue;
            }
            if (!keepableAsStored(record)) continue;
            pool.keptStoredEntries.push_back(storedEntryOf(read.bytes.data(), record));
            kept.emplace(hash);
            if (!record.skipped.empty()) read.fates[i] = RecordFate::Kept;
        }
        tellFates(records, read.fates, sink);
    }
    for (ZipEntry& asset : assets)
        if (!tied.contains(asset.name)) pool.keptAssets.push_back(std::move(asset));
}

// Keeps the damaged entries of an archive that are neither its document nor an asset exactly as
// they are stored, the first of each name that has bytes to keep, unless an entry of that name
// was read; every other record of such a name is left out by saves.
void keepDamagedEntries(const std::vector<ZipRecord>& records, std::span<const std::uint8_t> bytes,
                        const Package& package, SamplePool& pool, std::vector<RecordFate>& fates) {
    std::unordered_set<std::string_view, KeyHasher> held;
    held.insert(package.documentName);
    for (const ZipEntry& entry : package.otherEntries) held.insert(entry.name);
    bool documentReadYet = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ZipRecord& record = records[i];
        if (record.skipped.empty() && record.name == package.documentName) documentReadYet = true;
        if (record.skipped.empty() || isAssetEntryName(record.name)) continue;
        if (held.contains(record.name)) {
            const bool update = record.name == package.documentName && isWholeLaterRecord(record);
            fates[i] = !update          ? RecordFate::LeftOut
                       : documentReadYet ? RecordFate::LaterDocument
                                         : RecordFate::OtherlyNamedDocument;
        } else if (keepableAsStored(record)) {
            pool.keptStoredEntries.push_back(storedEntryOf(bytes.data(), record));
            held.insert(record.name);
            fates[i] = RecordFate::Kept;
        }
    }
}

}  // namespace

std::optional<InstanceRead> instanceOfArchive(std::vector<ZipEntry>&& entries, std::vector<ZipRecord>& records,
                                              std::span<const std::uint8_t> bytes, SamplePool& pool,
                                              Diagnostics* sink, std::string& failure) {
    if (reportSkippedDocument(records, kInstanceDocumentEntry, sink)) {
        failure = joinDiagnosticMessages({sink->back()});
        return std::nullopt;
    }
    readAssetNamesInLowerCase(entries, records, sink);
    std::vector<RecordFate> fates(records.size(), RecordFate::Told);
    for (const std::size_t taken : takeWholeLaterAssets(entries, records, sink)) fates[taken] = RecordFate::ReadInstead;
    std::optional<Package> package = packageFromEntries(std::move(entries), kInstanceDocumentEntry, sink);
    if (!package) {
        failure = joinDiagnosticMessages(*sink);
        return std::nullopt;
    }
    keepDamagedEntries(records, bytes, *package, pool, fates);
    std::optional<InstanceRead> read(std::in_place);
    read->package = std::move(*package);
    read->bytes = bytes;
    read->records = &records;
    read->fates = std::move(fates);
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
        source = resolveSlotRef(ref, read);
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

    keepOpenedAssets(std::move(package.assets), read, pool, sink);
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
    for (UnreadableSample& sample : pool.unreadableSamples) sample.toldAt = pointAtFileKeys(sample.toldAt, read.fileKeys);
}

}  // namespace tavi::tm
