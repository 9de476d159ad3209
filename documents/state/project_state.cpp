/*
 * Turns an instance document into a Project and a Project back into such a document. Reading fills
 * a fresh record section by section, in an order the later ones depend on: samples, sounds,
 * voices, macros, names, then the audition, whose swings GrooveSwings reconciles with the voices'
 * own. The caller's project is assigned only at the end, so a refused document leaves it
 * untouched. Writing collects the sections in an InstanceDocument, has writeInstance lay it out
 * and adds the audition last. Version 1 and seed 0 are left out of the document and come back as
 * defaults.
 */
#include "documents/state/project_state.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <span>

#include "clip/audition_reader.h"
#include "clip/audition_writer.h"
#include "clip/param_values.h"
#include "clip/told_values.h"
#include "documents/state/document_numbers.h"
#include "documents/state/instance_document.h"
#include "documents/state/json_pointer.h"
#include "documents/state/record_text.h"
#include "documents/state/state_macros.h"
#include "documents/state/state_samples.h"
#include "documents/state/state_sounds.h"
#include "documents/state/state_voices.h"
#include "documents/state/text_cuts.h"
#include "engine/edits/unique_ids.h"
#include "storage/json/json_number_text.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {
namespace {

constexpr std::int32_t kFormatVersion = 1;
constexpr std::string_view kStateAuditionExtension = "com.orvandell.audition";
// Stands in for a missing version on reading and is left out on writing, so changing it would
// alter what files without a version mean.
constexpr std::uint16_t kDefaultVersion = 1;
constexpr long kHighestVersion = 65535;

// A kit or project version: a whole number within 16 bits, else 1.
std::uint16_t versionOf(const JsonValue& object, Diagnostics* sink, const std::string& pointer) {
    return static_cast<std::uint16_t>(
        readWholeMember(object, "version", {0, kHighestVersion, kDefaultVersion}, sink, pointer));
}

// A name of the record: a text of its member, cut to its field and told when cut.
template <std::size_t N>
void readName(char (&field)[N], const JsonValue& object, std::string_view key, Diagnostics* sink,
              const std::string& objectPointer) {
    readIntoField(field, readTextMember(object, key, "", sink, objectPointer), key, sink,
                  childPointer(objectPointer, key));
}

void readMeta(const JsonValue& document, Part& part, Diagnostics* sink) {
    const JsonValue* meta = readKindMember(document, "meta", JsonKind::Object, "no name, author or tags", sink, "");
    if (meta == nullptr) return;
    readName(part.kitName, *meta, "name", sink, "/meta");
    readName(part.kitAuthor, *meta, "author", sink, "/meta");
    readTextList(*meta, "tags", part.kitTags, part.kitTagCount, "A kit", sink, "/meta");
}

void readProjectBlock(const JsonValue& state, Project& project, Diagnostics* sink) {
    // The kit's version is read before the project block is looked for, because a kit document is
    // written without that block and returns below.
    if (const JsonValue* kit = readKindMember(state, "kit", JsonKind::Object, "version 1", sink, "/state"))
        project.part.kitVersion = versionOf(*kit, sink, "/state/kit");
    const JsonValue* block =
        readKindMember(state, "project", JsonKind::Object, "no name, author or part", sink, "/state");
    if (block == nullptr) return;
    readName(project.name, *block, "name", sink, "/state/project");
    readName(project.author, *block, "author", sink, "/state/project");
    readName(project.part.name, *block, "part", sink, "/state/project");
    project.version = versionOf(*block, sink, "/state/project");
}

JsonValue writeMeta(const Part& part) {
    JsonValue meta = makeJsonObject();
    // The name is written even when empty; author and tags only when there are some.
    setJsonMember(meta, "name", makeJsonStringCopy(fieldText(part.kitName)));
    if (!fieldText(part.kitAuthor).empty())
        setJsonMember(meta, "author", makeJsonStringCopy(fieldText(part.kitAuthor)));
    if (part.kitTagCount > 0) setJsonMember(meta, "tags", writeTextFields(part.kitTags, part.kitTagCount));
    return meta;
}

JsonValue writeProjectBlock(const Project& project) {
    JsonValue block = makeJsonObject();
    setJsonMember(block, "name", makeJsonStringCopy(fieldText(project.name)));
    if (!fieldText(project.author).empty())
        setJsonMember(block, "author", makeJsonStringCopy(fieldText(project.author)));
    if (!fieldText(project.part.name).empty())
        setJsonMember(block, "part", makeJsonStringCopy(fieldText(project.part.name)));
    if (project.version != kDefaultVersion) setJsonMember(block, "version", makeJsonNumber(project.version));
    return block;
}

JsonValue writeState(const Project& project, StateKind kind) {
    const Part& part = project.part;
    const std::span<const SampleSlot> slots = slotsInUse(project);
    JsonValue state = makeJsonObject();
    setJsonMember(state, "sounds", writeSoundsSection(part, slots));
    setJsonMember(state, "voices", writeVoicesSection(project));
    if (JsonValue macros = writeStateMacros(part, slots); !macros.members.empty())
        setJsonMember(state, "macros", std::move(macros));
    if (JsonValue samples = writeStateSamples(project); !samples.members.empty())
        setJsonMember(state, "samples", std::move(samples));
    if (part.kitVersion != kDefaultVersion) {
        JsonValue kit = makeJsonObject();
        setJsonMember(kit, "version", makeJsonNumber(part.kitVersion));
        setJsonMember(state, "kit", std::move(kit));
    }
    // stateKindOf tells a project from a kit by this member's presence alone, so a kit must not
    // get one.
    if (kind == StateKind::Project) setJsonMember(state, "project", writeProjectBlock(project));
    return state;
}

// Placed on the grid, plain notes take every voice's swing over and give back only the swings
// their entries name. A voice they say nothing of keeps the swing its own record gives it, so
// that what plays after the open is what the save writes of the voice and of the groove alike.
// A swing an entry gives past those the controls give plays at the nearest one, told at the
// entry's amount with the amount the save writes; a voice's own swing that an entry replaces is
// told at the voice. Either way the value is in range before the rest of the part is brought
// there, so no word points at a grid member the file may not have.
class GrooveSwings {
public:
    GrooveSwings(const Clip& clip, const JsonValue& document, Part& part, Diagnostics* sink)
        : clip_(clip), document_(document), part_(part), sink_(sink) {}

    // Runs after readAudition has set the swings; ownSwings holds them as they stood before it.
    // The first pass finds the entry that speaks for the part and the one for each voice, the last
    // of several winning. The second brings into range the swings those entries gave and restores
    // the others: a voice with its own 62, no entry and a track now at a negative swing gets 62
    // back.
    void take(std::span<const float> ownSwings) {
        std::optional<std::size_t> wide;
        std::array<std::optional<std::size_t>, kTracksPerPart> named{};
        for (std::size_t e = 0; e < clip_.swing.size(); ++e) {
            const SwingEntry& entry = clip_.swing[e];
            if (entry.keptRaw || entry.bar != 0) continue;
            if (entry.voice.empty()) {
                wide = e;
            } else if (const int t = voiceIndexByName(part_, entry.voice); t >= 0) {
                named[static_cast<std::size_t>(t)] = e;
            }
        }
        if (wide) part_.swing = withinRange(part_.swing, *wide);
        const std::size_t tracks =
            std::min<std::size_t>(std::min<std::size_t>(part_.numTracks, kTracksPerPart), ownSwings.size());
        for (std::size_t t = 0; t < tracks; ++t) {
            Track& track = part_.tracks[t];
            if (!named[t]) {
                // A negative swing stands for none of its own, so only such a track takes its
                // earlier value back, and only when it had one.
                if (track.swing < 0.0f && ownSwings[t] >= 0.0f) track.swing = ownSwings[t];
                continue;
            }
            // Clamped first, so that tellOwnSwingReplaced compares with the swing that will play.
            track.swing = withinRange(track.swing, *named[t]);
            tellOwnSwingReplaced(track);
        }
    }

private:
    static constexpr float kLeastSwing = 50.0f;
    static constexpr float kMostSwing = 80.0f;

    // A value from 50 to 80 passes silently; 85 becomes 80 and is told. The position in
    // clip_.swing is used as the index into the document's swing array, so the two must keep the
    // same order.
    float withinRange(float percent, std::size_t entry) const {
        const float to = std::clamp(percent, kLeastSwing, kMostSwing);
        if (to == percent) return percent;
        const std::string pointer = "/audition/swing/" + std::to_string(entry) + "/amount";
        const JsonValue* read = valueAtPointer(document_, pointer);
        const std::string asRead = read != nullptr ? valueAsRead(*read) : floatText(percent);
        tellMoved(sink_, pointer, "Out of range", asRead, writeJson(makeJsonNumber(swingAmountFromPercent(to))));
        return to;
    }

    void tellOwnSwingReplaced(const Track& track) const {
        const std::string pointer = childPointer(childPointer("/state/voices", fieldText(track.id)), "swing");
        const JsonValue* own = valueAtPointer(document_, pointer);
        // Silent when the voice had no number of its own, or when that number as a float equals
        // the swing now in the track: 62 against 62 says nothing, 62 against 55 is told.
        if (own == nullptr || own->kind != JsonKind::Number || std::isnan(own->number) ||
            documentFloat(own->number, track.swing) == track.swing)
            return;
        tellMoved(sink_, pointer, "Replaced by the swing the audition gives the voice", valueAsRead(*own),
                  floatText(track.swing), "voice-swing-replaced");
    }

    // Held by reference, so clip, document and part must outlive the object; readInstanceDocument
    // uses it as a temporary within one statement.
    const Clip& clip_;
    const JsonValue& document_;
    Part& part_;
    Diagnostics* sink_;
};

// Steps left in tracks past numTracks do not count, and the minimum keeps the loop inside the
// array should numTracks be larger.
bool anyStepOnInUse(const Part& part) {
    const std::size_t tracks = std::min<std::size_t>(part.numTracks, kTracksPerPart);
    for (std::size_t t = 0; t < tracks; ++t) {
        for (const Step& step : part.tracks[t].steps)
            if (step.on != 0) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<Project> makeProjectRecord() {
    // Zeroed first so that padding bytes are zero too: two fresh records compare equal byte
    // for byte. The member initialisers then give every default.
    void* raw = ::operator new(sizeof(Project));
    std::memset(raw, 0, sizeof(Project));
    return std::unique_ptr<Project>(new (raw) Project);
}

bool isInstanceKind(const JsonValue& value) {
    return value.kind == JsonKind::Object && jsonStringOr(value, "kind", "") == "instance";
}

// Only the project is kept from a failed read: sampleRefs goes to linkSampleAssets while the
// voices can still refuse the document, so it may have changed by then.
bool readInstanceDocument(const JsonValue& document, Project& project,
                          std::vector<std::string>& sampleRefs, Diagnostics* sink) {
    // What is read goes into the project; no instance is written back from it.
    std::optional<InstanceDocument> instance = readInstance(document, sink, false);
    if (!instance) {
        addError(sink, "not-an-instance", "", "Not an instance document");
        return false;
    }
    if (instance->plugin != kPluginId) {
        addError(sink, "wrong-plugin", "/plugin",
                 "This document is for \"" + instance->plugin + "\", not Tavimorra");
        return false;
    }
    // A newer format is no reason to refuse: with kFormatVersion 1, a document of format 2 gets a
    // warning and is read on.
    if (instance->formatVersion > kFormatVersion) {
        addWarning(sink, "newer-format", "/formatVersion",
                   "Written by a newer Tavimorra (format " + std::to_string(instance->formatVersion) +
                       "); loading what this build knows");
    }
    const JsonValue& state = instance->state;
    if (state.kind != JsonKind::Object) {
        addError(sink, "state-unreadable", "/state", "The document has no Tavimorra state");
        return false;
    }

    std::unique_ptr<Project> fresh = makeProjectRecord();
    fresh->seed = instance->seed.value_or(0);

    std::vector<std::string> keys;
    // Samples come first because sounds and macros are read against slotsInUse(*fresh), which
    // depends on the pool. The keys gathered here let linkSampleAssets match the assets to their
    // slots.
    readStateSamples(findJsonMember(state, "samples"), *fresh, keys, sink);
    linkSampleAssets(instance->assets, keys, *fresh, sampleRefs, sink);

    const int soundCount = readSoundsSection(findJsonMember(state, "sounds"), fresh->part,
                                             slotsInUse(*fresh), sink);
    // Voices need the number of sounds read, and the macros after them find their destinations by
    // voice id. This is the only section whose failure refuses the document.
    if (!readVoicesSection(findJsonMember(state, "voices"), *fresh, soundCount, sink)) return false;
    readStateMacros(*instance, fresh->part, slotsInUse(*fresh), sink);

    readMeta(document, fresh->part, sink);
    readProjectBlock(state, *fresh, sink);

    // The audition is used in two forms: readAudition takes the raw member into the project, while
    // the parsed clip gives GrooveSwings its entries.
    if (instance->audition) {
        if (const JsonValue* audition = findJsonMember(document, "audition")) {
            std::array<float, kTracksPerPart> ownSwings{};
            for (std::size_t t = 0; t < kTracksPerPart; ++t) ownSwings[t] = fresh->part.tracks[t].swing;
            if (readAudition(*audition, *fresh, sink, "/audition"))
                GrooveSwings(*instance->audition, document, fresh->part, sink).take(ownSwings);
        }
    }

    // Ids may change only once the look-ups by id are done: macro destinations and the swing
    // messages go by the voice ids as they were read.
    assignUniqueIds(fresh->part);
    project = *fresh;
    return true;
}

JsonValue writeProjectState(const Project& project, const std::vector<std::string>& sampleRefs,
                            StateKind kind, std::string_view pluginVersion,
                            std::string_view documentId) {
    InstanceDocument instance;
    instance.id = documentId;
    instance.plugin = kPluginId;
    instance.formatVersion = kFormatVersion;
    instance.pluginVersion = pluginVersion;
    if (project.seed != 0) instance.seed = project.seed;
    instance.meta = writeMeta(project.part);
    writeMacroValues(project.part, instance.params);
    instance.state = writeState(project, kind);
    writeSampleAssets(project, sampleRefs, instance.assets);

    // A project carries its audition even without a step on; a kit only when a track in use has
    // one.
    const bool withAudition = kind == StateKind::Project || anyStepOnInUse(project.part);
    if (withAudition) instance.extensions.push_back({std::string(kStateAuditionExtension), 1});

    JsonValue document = writeInstance(instance);
    // writeAudition gives JSON while instance.audition holds a Clip, so the member is put straight
    // on the finished document. The same flag governs the extension entry above, which keeps the
    // two together.
    if (withAudition) setJsonMember(document, "audition", writeAudition(project.part, slotsInUse(project)));
    return document;
}

StateKind stateKindOf(const JsonValue& document) {
    const JsonValue* state = findJsonMember(document, "state");
    // The member's presence counts, whatever its kind: a "project" of null still makes a Project.
    // A state that is missing or no object makes a Kit.
    if (state != nullptr && state->kind == JsonKind::Object && findJsonMember(*state, "project") != nullptr)
        return StateKind::Project;
    return StateKind::Kit;
}

}  // namespace tavi::tm
