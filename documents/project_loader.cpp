#include "documents/project_loader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "documents/file_io.h"
#include "documents/fnv1a_bytes.h"
#include "documents/legacy_project_open.h"
#include "documents/package.h"
#include "documents/project_state.h"
#include "documents/project_writer.h"
#include "engine/factory_sample_source.h"
#include "engine/factory_samples.h"
#include "engine/factory_slots.h"
#include "engine/model/copy_bounded.h"
#include "engine/sample_loading.h"
#include "engine/unique_ids.h"
#include "storage/asset_ref.h"
#include "storage/json_parser.h"
#include "storage/zip_reader.h"

namespace tavi::tm {
namespace {

constexpr const char* kDocumentEntry = "instance.json";
constexpr std::string_view kFactoryPrefix = "factory:";

// Puts each slot's audio into the fresh pool. A slot whose audio cannot be had keeps its
// settings, plays silent and is reported; the load goes on.
void loadSlotAudio(const Project& project, const std::vector<std::string>& refs, const Package& package,
                   SamplePool& pool, Diagnostics* diagnostics) {
    for (std::size_t i = 0; i < project.slotCount && i < kSampleSlotCount; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const std::string& ref = i < refs.size() ? refs[i] : std::string();
        // The slot's member of "assets", its id taken as it stands: these pointers are not escaped.
        const std::string pointer = "/assets/" + std::string(project.slots[i].id);
        ensurePoolSlot(pool, index);
        if (ref.empty()) continue;

        const std::optional<AssetRef> parsed = parseAssetRef(ref);
        if (!parsed) {
            addWarning(diagnostics, "bad-asset-ref", pointer, "Not an asset reference; the sample plays silent");
        } else if (parsed->kind == AssetRef::Kind::Factory) {
            std::string key;
            const std::vector<std::uint8_t> bytes =
                parseFactoryRef(ref, key) && !key.empty() ? fetchFactorySample(key) : std::vector<std::uint8_t>();
            if (bytes.empty() || !loadSlotFromWavBytes(pool, index, bytes))
                addWarning(diagnostics, "missing-factory-sample", pointer,
                           "This build has no bundled sample \"" + ref.substr(kFactoryPrefix.size()) +
                               "\"; the sample plays silent");
        } else if (const std::vector<std::uint8_t>* bytes = findPackageAsset(package, parsed->name); !bytes) {
            addWarning(diagnostics, "missing-asset", pointer, "The archive has no such asset; the sample plays silent");
        } else if (!loadSlotFromWavBytes(pool, index, *bytes)) {
            addWarning(diagnostics, "asset-unreadable", pointer, "Not audio this build reads; the sample plays silent");
        }
    }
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

}  // namespace

bool loadProjectFile(const std::string& path, Project& project, SamplePool& pool, std::string* error,
                     Diagnostics* diagnostics) {
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        if (error != nullptr) *error = "cannot open " + path;
        return false;
    }
    return loadProjectBytes(bytes, project, pool, error, diagnostics);
}

bool loadProjectBytes(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool, std::string* error,
                      Diagnostics* diagnostics) {
    std::unique_ptr<Project> fresh = makeProjectRecord();
    SamplePool freshPool;
    Diagnostics own;
    Diagnostics* sink = diagnostics != nullptr ? diagnostics : &own;
    std::string failure;

    const bool loaded = isInstanceDocument(bytes)
                            ? loadInstanceProject(bytes, *fresh, freshPool, project.seed, sink, failure)
                            : loadLegacyProject(bytes, *fresh, freshPool, sink, failure);
    if (!loaded) {
        if (error != nullptr) *error = !failure.empty() ? failure : joinDiagnosticMessages(*sink);
        return false;
    }

    assignUniqueSampleIds(*fresh);
    fillFactorySampleNames(fresh->slots, fresh->slotCount, freshPool);
    // Nothing below can fail, so the caller never sees half a project.
    project = *fresh;
    pool.openedDocument = std::move(freshPool.openedDocument);
    pool.preservedFields = std::move(freshPool.preservedFields);
    pool.keptEntries = std::move(freshPool.keptEntries);
    pool.samples = std::move(freshPool.samples);
    return true;
}

bool isInstanceDocument(std::span<const std::uint8_t> bytes) {
    if (isZipMagic(bytes.data(), bytes.size())) {
        Diagnostics dropped;
        const ZipReadResult archive = readZip(bytes.data(), bytes.size(), &dropped, kProjectZipLimits);
        return archive.ok && std::any_of(archive.entries.begin(), archive.entries.end(),
                                         [](const ZipEntry& entry) { return entry.name == kDocumentEntry; });
    }
    std::span<const std::uint8_t> body = bytes;
    if (body.size() >= 3 && body[0] == 0xEF && body[1] == 0xBB && body[2] == 0xBF) body = body.subspan(3);
    const std::string text(body.begin(), body.end());
    JsonParser parser(text);
    JsonValue document;
    std::string message;
    return parseJsonDocument(parser, document, message) && isInstanceKind(document);
}

bool loadInstanceProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                         std::uint64_t replacedSeed, Diagnostics* diagnostics, std::string& error) {
    Diagnostics own;
    Diagnostics* sink = diagnostics != nullptr ? diagnostics : &own;
    std::optional<Package> package = readPackage(bytes, kDocumentEntry, sink, kProjectZipLimits);
    if (!package) {
        error = joinDiagnosticMessages(*sink);
        return false;
    }
    std::vector<std::string> refs;
    if (!readInstanceDocument(package->document, project, refs, sink)) {
        error = joinDiagnosticMessages(*sink);
        return false;
    }
    loadSlotAudio(project, refs, *package, pool, sink);

    if (project.seed == 0) project.seed = replacedSeed != 0 ? replacedSeed : fnv1aBytes(bytes.data(), bytes.size());

    const JsonValue rewrite =
        writeProjectState(project, refs, stateKindOf(package->document), kPluginVersion, "");
    collectUnknownFields(pool.preservedFields, package->document, rewrite, {});
    pool.openedDocument = std::move(package->document);
    pool.keptEntries = std::move(package->otherEntries);
    return true;
}

void collectUnknownFields(std::vector<PreservedField>& out, const JsonValue& read, const JsonValue& rewritten,
                          const std::vector<std::string>& path) {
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
