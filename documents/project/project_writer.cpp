#include "documents/project/project_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "clip/audition_writer.h"
#include "clip/param_values.h"
#include "documents/project/kept_document.h"
#include "documents/project/package.h"
#include "documents/project/unreadable_samples.h"
#include "documents/state/fnv1a_bytes.h"
#include "documents/state/project_state.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/factory_samples.h"
#include "storage/file_io.h"
#include "storage/json/json_number_text.h"
#include "storage/json/json_writer.h"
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
    keepAssets(package, pool.keptAssets);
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

// An opened kit writes no audition while its groove is empty, so the open weighed its word that an
// audition which is no clip is kept as written against a save without one; a project save writes a
// fresh clip there, and the notes it kept would go into that clip. While the groove is still the
// empty one the open gave, the save writes the audition as the file had it, as the open said.
void keepUnreadKitAudition(JsonValue& document, const Project& project, const SamplePool& pool) {
    if (stateKindOf(pool.openedDocument) != StateKind::Kit) return;
    const auto kept = std::find_if(pool.keptValues.begin(), pool.keptValues.end(), [](const KeptValue& k) {
        return k.path.size() == 1 && k.path.front() == "audition";
    });
    if (kept == pool.keptValues.end()) return;
    // The groove an opened kit without an audition plays: every setting it has at a fresh part.
    const auto fresh = std::make_unique<Part>();
    auto opened = std::make_unique<Part>(project.part);
    opened->length = fresh->length;
    opened->swing = fresh->swing;
    opened->bpm = fresh->bpm;
    opened->accentAmount = fresh->accentAmount;
    opened->accentEvery = fresh->accentEvery;
    opened->accentCurve = fresh->accentCurve;
    opened->grooveEdited = fresh->grooveEdited;
    for (std::size_t t = 0; t < opened->tracks.size(); ++t) {
        opened->tracks[t].length = fresh->tracks[t].length;
        opened->tracks[t].steps = fresh->tracks[t].steps;
    }
    const std::span<const SampleSlot> slots = slotsInUse(project);
    if (writeJson(writeAudition(*opened, slots)) == writeJson(writeAudition(project.part, slots)))
        setJsonMember(document, "audition", JsonValue(kept->value));
}

// Whether a save puts into the audition's notes what the groove does not make: notes it no
// longer plays (past a grid made shorter), or members of its notes that the file's grid lacks (a
// step whose locks or slide were taken out by hand, its notes left as they were).
bool keepsNoteContent(const SamplePool& pool, bool withKit) {
    if (withKit && !pool.keptNotes.empty()) return true;
    return std::any_of(pool.preservedFields.begin(), pool.preservedFields.end(), [](const PreservedField& field) {
        return field.path.size() > 2 && field.path[0] == "audition" && field.path[1] == "notes";
    });
}

// The file's bytes, or nothing (reported on standard error) when no package can be built.
std::optional<std::vector<std::uint8_t>> buildProjectFile(const Project& project, const SamplePool& pool,
                                                          Diagnostics& diagnostics) {
    Package package;
    package.document = projectSaveDocument(project, pool, package);
    package.otherEntries = pool.keptEntries;
    keepStoredEntries(package, pool.keptStoredEntries);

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
    const UsedExtensions used = usedExtensions(document);
    const bool withKit = kitKeptSinceOpen(copy->part, pool);
    restoreKeptMembers(document, pool.preservedFields, pool.keptNotes, withKit);
    restoreKeptValues(document, pool.keptValues, withKit);
    // The file's lists stand, and the save declares after them what it uses, or its reopen
    // would say it did not.
    declareUsedExtensions(document, pool.openedDocument, used, keepsNoteContent(pool, withKit));
    if (withKit) keepUnreadKitAudition(document, *copy, pool);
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

}  // namespace tavi::tm
