#include "documents/legacy_project_open.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "documents/find_zip_entry.h"
#include "documents/fnv1a_bytes.h"
#include "documents/legacy_reader.h"
#include "documents/project_loader.h"
#include "documents/project_writer.h"
#include "documents/slot_audio.h"
#include "documents/text_field.h"
#include "engine/samples/sample_loading.h"
#include "storage/json_parser.h"
#include "storage/json_value.h"
#include "storage/zip_reader.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kLegacyDocumentEntry = "project.json";
constexpr std::string_view kSampleFolder = "samples/";

// Any document that names its kind is of the newer family, not an older project: reading it as
// one would only open an empty project in its place. So would any object that holds neither
// patterns nor samples, the two things an older project is made of.
// An archive's project.json is refused only for the second reason.
bool refuseNonProject(const JsonValue& root, Diagnostics* sink, bool kindRefused) {
    if (root.kind != JsonKind::Object) return false;
    if (const JsonValue* kind = findJsonMember(root, "kind"); kind != nullptr && kindRefused) {
        const std::string name = kind->kind == JsonKind::String ? kind->text : "?";
        addError(sink, "not-an-instance", "/kind", "A " + name + " document is not a Tavimorra state");
        return true;
    }
    if (findJsonMember(root, "patterns") != nullptr || findJsonMember(root, "samples") != nullptr) return false;
    addError(sink, "not-a-project", "",
             "The document is not a project this program can read: it has neither patterns nor samples");
    return true;
}

// Each slot's audio is the archive entry named after the slot; a slot without one plays silent.
// False, with nothing decoded, when the audio would not fit the open's budget.
bool loadSampleAudio(const Project& project, const std::vector<ZipEntry>& entries, SamplePool& pool,
                     Diagnostics* sink) {
    const std::size_t slots = std::min<std::size_t>(project.slotCount, kSampleSlotCount);
    SlotFiles files{};
    for (std::size_t i = 0; i < slots; ++i) {
        const std::string_view name = fieldText(project.slots[i].name);
        const ZipEntry* entry = name.empty() ? nullptr : findZipEntry(entries, std::string(kSampleFolder).append(name));
        if (entry != nullptr) files[i] = &entry->data;
    }
    if (!slotAudioFitsBudget(files)) return false;
    const std::array<bool, kSampleSlotCount> loaded = loadSlotFiles(pool, files, slots);
    for (std::size_t i = 0; i < slots; ++i) {
        if (loaded[i]) continue;
        addWarning(sink, "missing-asset", "/samples/" + std::to_string(i),
                   "No readable audio for " + std::string(fieldText(project.slots[i].name)) +
                       "; the sample plays silent");
    }
    return true;
}

// Reads the document's text into the project, its values brought into range. A document of
// another kind is refused with the joined words of the refusal (`lastWordOnly`: its last word).
bool readProjectText(const std::string& text, Project& project, Diagnostics* sink, std::string& error,
                     bool kindRefused, bool lastWordOnly) {
    JsonParser parser(text);
    JsonValue root;
    if (!parseJsonDocument(parser, root, error)) return false;
    if (refuseNonProject(root, sink, kindRefused)) {
        error = lastWordOnly ? joinDiagnosticMessages({sink->back()}) : joinDiagnosticMessages(*sink);
        return false;
    }
    if (!readLegacyDocument(root, project, &error, sink)) return false;
    bringLegacyPartIntoRange(project.part, root, sink);
    return true;
}

// Saves keep a sample under an id made from its name ("smp-" and the name's letters). One without
// a name, silent since its audio is found by the name, takes an id that no name makes: so it keeps
// its place, its tags, slices and source through a save, and the zones that name it stay silent
// rather than naming the sample that would move up into its place.
void keepSamplesWithoutNames(Project& project) {
    const std::size_t slots = std::min<std::size_t>(project.slotCount, kSampleSlotCount);
    for (std::size_t s = 0; s < slots; ++s) {
        SampleSlot& slot = project.slots[s];
        if (fieldText(slot.name).empty() && fieldText(slot.id).empty())
            copyToField(slot.id, "sample-" + std::to_string(s + 1));
    }
}

// What every road ends with: the seed comes from the file, and nothing of it is kept.
void finishLegacyOpen(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool) {
    keepSamplesWithoutNames(project);
    project.seed = fnv1aBytes(bytes.data(), bytes.size());
    // An older project carries nothing over: the next save writes a plain current project.
    pool.openedDocument = JsonValue{};
    pool.preservedFields.clear();
    pool.keptValues.clear();
    pool.keptNotes.clear();
    pool.keptEntries.clear();
    pool.keptStoredEntries.clear();
    pool.keptAssets.clear();
}

}  // namespace

bool loadLegacyProject(std::span<const std::uint8_t> bytes, Project& project, SamplePool& pool,
                       Diagnostics* diagnostics, std::string& error) {
    Diagnostics own;
    Diagnostics* sink = diagnostics != nullptr ? diagnostics : &own;

    if (isZipMagic(bytes.data(), bytes.size())) {
        const ZipReadResult archive = readZip(bytes.data(), bytes.size(), sink, kProjectZipLimits);
        if (!archive.ok) {
            error = joinDiagnosticMessages(*sink);
            return false;
        }
        return loadLegacyArchive(archive.entries, bytes, project, pool, sink, error);
    }
    // No byte-order mark is skipped here: older projects were written without one.
    const std::string text(bytes.begin(), bytes.end());
    if (!readProjectText(text, project, sink, error, true, false)) return false;
    finishLegacyOpen(bytes, project, pool);
    return true;
}

bool loadLegacyArchive(const std::vector<ZipEntry>& entries, std::span<const std::uint8_t> bytes, Project& project,
                       SamplePool& pool, Diagnostics* diagnostics, std::string& error) {
    Diagnostics own;
    Diagnostics* sink = diagnostics != nullptr ? diagnostics : &own;
    const ZipEntry* document = findZipEntry(entries, kLegacyDocumentEntry);
    if (document == nullptr) {
        error = "package is missing project.json";
        return false;
    }
    const std::string text(document->data.begin(), document->data.end());
    if (!readProjectText(text, project, sink, error, false, true)) return false;
    if (!loadSampleAudio(project, entries, pool, sink)) {
        error = kAudioTooLargeError;
        return false;
    }
    finishLegacyOpen(bytes, project, pool);
    return true;
}

}  // namespace tavi::tm
