#include "documents/legacy/legacy_file.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "documents/legacy/find_zip_entry.h"
#include "documents/legacy/legacy_reader.h"
#include "documents/state/fnv1a_bytes.h"
#include "documents/state/record_text.h"
#include "engine/model/model_limits.h"
#include "storage/json/json_parser.h"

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

// Reads the document into the project, its values brought into range. A document of another kind
// is refused with the joined words of the refusal (`lastWordOnly`: its last word).
bool readDocument(JsonValue& root, Project& project, Diagnostics* sink, std::string& error, bool kindRefused,
                  bool lastWordOnly) {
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

// Each slot's audio is the entry named after the slot under "samples/" (a plain document has no
// entries). A slot without one plays silent, and is told so: no save holds audio for it.
void findSlotAudio(const std::vector<ZipEntry>& entries, const Project& project, OpenedSlots& slots) {
    const std::size_t count = std::min<std::size_t>(project.slotCount, kSampleSlotCount);
    slots.audio = true;
    slots.slots.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = fieldText(project.slots[i].name);
        SlotAudioSource& source = slots.slots[i];
        if (const ZipEntry* entry =
                name.empty() ? nullptr : findZipEntry(entries, std::string(kSampleFolder).append(name)))
            source.file = &entry->data;
        source.code = "missing-asset";
        source.pointer = "/samples/" + std::to_string(i);
        source.message = "No readable audio for " + std::string(name) + "; the sample plays silent";
    }
}

// What every read ends with: the seed comes from the file.
void finishRead(std::span<const std::uint8_t> bytes, Project& project) {
    keepSamplesWithoutNames(project);
    project.seed = fnv1aBytes(bytes.data(), bytes.size());
}

}  // namespace

bool readLegacyText(JsonValue& root, std::span<const std::uint8_t> bytes, Project& project, OpenedSlots& slots,
                    Diagnostics* sink, std::string& error) {
    Diagnostics own;
    if (sink == nullptr) sink = &own;
    if (!readDocument(root, project, sink, error, true, false)) return false;
    findSlotAudio({}, project, slots);
    finishRead(bytes, project);
    return true;
}

bool readLegacyArchive(const std::vector<ZipEntry>& entries, std::span<const std::uint8_t> bytes, Project& project,
                       OpenedSlots& slots, Diagnostics* sink, std::string& error) {
    Diagnostics own;
    if (sink == nullptr) sink = &own;
    const ZipEntry* document = findZipEntry(entries, kLegacyDocumentEntry);
    if (document == nullptr) {
        error = "package is missing project.json";
        return false;
    }
    const std::string text(document->data.begin(), document->data.end());
    JsonParser parser(text);
    JsonValue root;
    if (!parseJsonDocument(parser, root, error)) return false;
    if (!readDocument(root, project, sink, error, false, true)) return false;
    findSlotAudio(entries, project, slots);
    finishRead(bytes, project);
    return true;
}

}  // namespace tavi::tm
