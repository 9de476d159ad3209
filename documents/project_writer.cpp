#include "documents/project_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "documents/file_io.h"
#include "documents/fnv1a_bytes.h"
#include "documents/kept_document.h"
#include "documents/package.h"
#include "documents/project_state.h"
#include "documents/unreadable_samples.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/factory_samples.h"
#include "storage/json_number_text.h"
#include "storage/json_writer.h"
#include "storage/out_of_memory.h"

namespace tavi::tm {
namespace {

// The audio reference of every slot in use: factory samples by name, the user's own audio as an
// asset of the package. A slot whose audio the opened file held but this build could not read
// keeps its reference, and the file's entry as it was stored, until the slot is cleared or given
// other audio: a save never leaves out what the opened file held. Other slots without an id or
// without file bytes get none. The opened file's assets that no slot played are stored again too,
// whatever names them.
std::vector<std::string> sampleReferences(const Project& project, const SamplePool& pool, Package& package) {
    for (const ZipEntry& asset : pool.keptAssets) keepAsset(package, asset);
    std::vector<std::string> refs(project.slotCount);
    std::vector<const ZipStoredEntry*> unread;
    for (std::size_t i = 0; i < refs.size() && i < kSampleSlotCount; ++i) {
        const SampleSlot& slot = project.slots[i];
        if (slot.factoryKey[0] != '\0') {
            refs[i] = factoryRefFor(slot.factoryKey);
        } else if (slot.id[0] != '\0' && i < pool.samples.size() && pool.samples[i] &&
                   !pool.samples[i]->fileBytes.empty()) {
            refs[i] = assetRefFor(package, std::vector<std::uint8_t>(pool.samples[i]->fileBytes));
        } else if (const UnreadableSample* kept = unreadableSampleAt(project, pool, i)) {
            refs[i] = kept->reference;
            if (kept->entry) unread.push_back(kept->entry.get());
        }
    }
    // After every asset: an entry whose name a whole asset now has gives way to it.
    for (const ZipStoredEntry* entry : unread) keepStoredEntry(package, *entry);
    return refs;
}

JsonValue projectDocument(const Project& project, const std::vector<std::string>& refs) {
    return writeProjectState(project, refs, StateKind::Project, kPluginVersion, "");
}

// A decimal array index, or false for anything that is not one.
bool parseIndex(const std::string& text, std::size_t& index) {
    if (text.empty()) return false;
    index = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::size_t digit = static_cast<std::size_t>(c - '0');
        if (index > (SIZE_MAX - digit) / 10) return false;
        index = index * 10 + digit;
    }
    return true;
}

// The file's bytes, or nothing (reported on standard error) when no package can be built.
std::optional<std::vector<std::uint8_t>> buildProjectFile(const Project& project, const SamplePool& pool,
                                                          Diagnostics& diagnostics) {
    Package package;
    package.document = projectSaveDocument(project, pool, package);
    package.otherEntries = pool.keptEntries;
    for (const ZipStoredEntry& entry : pool.keptStoredEntries) keepStoredEntry(package, entry);

    std::optional<std::vector<std::uint8_t>> bytes = writePackage(package, &diagnostics);
    if (!bytes)
        std::fprintf(stderr, "tavimorra: cannot write the project: %s\n", joinDiagnosticMessages(diagnostics).c_str());
    return bytes;
}

}  // namespace

JsonValue projectSaveDocument(const Project& project, const SamplePool& pool, Package& package) {
    auto copy = std::make_unique<Project>(project);
    assignUniqueIds(copy->part);
    assignUniqueSampleIds(*copy);

    const std::vector<std::string> refs = sampleReferences(*copy, pool, package);
    JsonValue document = projectDocument(*copy, refs);
    if (copy->seed == 0) {
        // The same project always derives the same seed, so saving twice gives the same file.
        const std::string text = writeJson(document);
        copy->seed = fnv1aBytes(text.data(), text.size());
        document = projectDocument(*copy, refs);
    }
    const bool withKit = kitKeptSinceOpen(copy->part, pool);
    restoreKeptMembers(document, pool.preservedFields, pool.keptNotes, withKit);
    restoreKeptValues(document, pool.keptValues, withKit);
    adoptPreviousNumberText(document, pool.openedDocument);
    return document;
}

std::vector<std::uint8_t> serialiseProjectPackage(const Project& project, const SamplePool& pool) {
    Diagnostics diagnostics;
    std::optional<std::vector<std::uint8_t>> bytes = buildProjectFile(project, pool, diagnostics);
    if (!bytes) return {};
    return std::move(*bytes);
}

bool writeProjectFile(const std::string& path, const Project& project, const SamplePool& pool, std::string* error) {
    try {
        Diagnostics diagnostics;
        const std::optional<std::vector<std::uint8_t>> bytes = buildProjectFile(project, pool, diagnostics);
        if (!bytes) {
            // Without a package the file at the path stays as it was.
            if (error != nullptr) *error = joinDiagnosticMessages(diagnostics);
            return false;
        }
        return replaceFileContents(path, *bytes, error);
    } catch (const std::bad_alloc&) {
        // The new file is written beside the old one, so the old one is still whole.
        if (error != nullptr) *error = kNotEnoughMemoryToSave;
        return false;
    }
}

void mergePreservedFields(JsonValue& document, const PreservedField& field) {
    if (field.path.empty()) return;
    JsonValue* at = &document;
    for (std::size_t i = 0; i + 1 < field.path.size(); ++i) {
        const std::string& step = field.path[i];
        if (at->kind == JsonKind::Object) {
            at = findJsonMember(*at, step);
            if (at == nullptr) return;
        } else if (at->kind == JsonKind::Array) {
            std::size_t index = 0;
            if (!parseIndex(step, index) || index >= at->items.size()) return;
            at = &at->items[index];
        } else {
            return;
        }
    }
    if (at->kind != JsonKind::Object) return;
    const std::string& key = field.path.back();
    std::vector<JsonMember>& members = at->members;
    if (findMemberIn(members, key) != nullptr) return;  // what this build wrote wins

    auto place = members.begin();
    if (!field.previousKey.empty()) {
        place = std::find_if(members.begin(), members.end(),
                             [&](const JsonMember& m) { return m.key == field.previousKey; });
        if (place != members.end()) ++place;
    }
    members.insert(place, JsonMember{key, field.value});
}

std::string joinDiagnosticMessages(const Diagnostics& diagnostics) {
    std::string text;
    for (const Diagnostic& d : diagnostics) {
        if (!text.empty()) text += "; ";
        text += d.message;
        if (!d.pointer.empty()) text += " (" + d.pointer + ")";
    }
    return text;
}

}  // namespace tavi::tm
