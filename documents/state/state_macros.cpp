#include "documents/state/state_macros.h"

#include <algorithm>

#include <cmath>

#include "clip/told_values.h"
#include "documents/state/state_params.h"
#include "documents/state/state_voices.h"
#include "documents/state/text_field.h"
#include "documents/state/text_cuts.h"
#include "storage/json_writer.h"

namespace tavi::tm {
namespace {

// The last track in use whose id is the text, or -1.
int trackById(const Part& part, std::string_view id) {
    int found = -1;
    const int tracks = static_cast<int>(std::min<std::size_t>(part.numTracks, kTracksPerPart));
    for (int t = 0; t < tracks; ++t) {
        if (fieldText(part.tracks[static_cast<std::size_t>(t)].id) == id) found = t;
    }
    return found;
}

// Resolves one destination; false for every way it can fail, which the caller reports alike. A
// target given by number that the save writes as a name is told at `pointer`.
bool readDest(const JsonValue& dest, const Part& part, std::span<const SampleSlot> slots, Macro& macro,
              Diagnostics* sink, const std::string& pointer) {
    if (dest.kind != JsonKind::Object) return false;
    const int t = trackById(part, jsonStringOr(dest, "voice", ""));
    if (t < 0) return false;
    const Sound* sound = soundOfTrack(part, t);
    if (sound == nullptr) return false;
    const int param = paramIndexOf(sound->machine, jsonStringOr(dest, "param", ""));
    if (param < 0) return false;
    const JsonValue* target = findJsonMember(dest, "target");
    float value = 0.0f;
    if (target == nullptr || !readCheckedParamValue(*sound, param, *target, slots, value)) return false;
    if (macro.destCount >= kListCapacity) return false;
    macro.dests[macro.destCount++] = {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(param), value};
    tellParamNumberAsName(*sound, param, *target, value, slots, sink, pointer + "/target");
    return true;
}

void readMacroObject(const JsonValue& object, const std::string& key, const Part& part,
                     std::span<const SampleSlot> slots, Macro& macro, Diagnostics* sink) {
    const std::string pointer = "/state/macros/" + key;
    readIntoField(macro.name, readTextMember(object, "name", "", sink, pointer), "name", sink, pointer + "/name");
    const JsonValue* dests = readKindMember(object, "dests", JsonKind::Object, "no destinations", sink, pointer);
    if (dests == nullptr) return;
    const std::string base = pointer + "/dests";
    for (const JsonMember& m : dests->members) {
        if (!readDest(m.value, part, slots, macro, sink, childPointer(base, m.key))) {
            addWarning(sink, "unknown-macro-dest", childPointer(base, m.key),
                       "No such voice and param in this kit; kept but not applied");
            continue;
        }
        // The key only names a destination; its members say what it moves. A save writes the key
        // they make, once: keeping the file's key beside it would move the parameter twice.
        const std::string key = macroDestKey(part, macro.dests[macro.destCount - 1]);
        if (key != m.key)
            addWarning(sink, std::string(kMacroDestKeyCode), childPointer(base, m.key),
                       "The key names another voice or param than the destination's members; played as they say" +
                           std::string(kSavedUnderKey) + writeJsonString(key));
    }
}

// The value of a macro in the instance's parameters. Values of kinds no parameter takes are
// told where the parameters are read, and a number out of range where the open brings the part
// into range; a text and a NaN are told here.
void readMacroValue(const JsonValue* value, const std::string& pointer, Macro& macro, Diagnostics* sink) {
    if (value == nullptr) return;
    if (value->kind == JsonKind::String) {
        tellNotTaken(sink, pointer, *value, floatText(macro.value));
    } else if (value->kind == JsonKind::Number && std::isnan(value->number)) {
        tellMoved(sink, pointer, "Not a number", valueAsRead(*value), floatText(macro.value));
    } else if (const std::optional<float> number = numberAsFloat(value)) {
        macro.value = *number;
    }
}

}  // namespace

std::string macroName(int index) { return "macro" + std::to_string(index + 1); }

std::string macroDestKey(const Part& part, const MacroDest& dest) {
    if (dest.track >= part.numTracks || dest.track >= kTracksPerPart) return {};
    const Sound* sound = soundOfTrack(part, dest.track);
    if (sound == nullptr) return {};
    return std::string(fieldText(part.tracks[dest.track].id)) + ":" + std::string(paramIdAt(sound->machine, dest.param));
}

void readStateMacros(const InstanceDocument& instance, Part& part,
                     std::span<const SampleSlot> slots, Diagnostics* sink) {
    const JsonValue* macros = findJsonMember(instance.state, "macros");
    for (std::size_t i = 0; i < kMacrosPerPart; ++i) {
        const std::string key = macroName(static_cast<int>(i));
        Macro& macro = part.macros[i];
        readMacroValue(findMemberIn(instance.params, key), "/params/" + key, macro, sink);
        const JsonValue* object = macros != nullptr && macros->kind == JsonKind::Object
                                      ? readKindMember(*macros, key, JsonKind::Object, "no name and no destinations",
                                                       sink, "/state/macros")
                                      : nullptr;
        if (object == nullptr) continue;
        readMacroObject(*object, key, part, slots, macro, sink);
    }
}

JsonValue writeStateMacros(const Part& part, std::span<const SampleSlot> slots) {
    JsonValue out = makeJsonObject();
    for (std::size_t i = 0; i < kMacrosPerPart; ++i) {
        const Macro& macro = part.macros[i];
        if (macro.destCount == 0 && fieldText(macro.name).empty()) continue;
        JsonValue object = makeJsonObject();
        setJsonMember(object, "name", makeJsonStringCopy(fieldText(macro.name)));
        JsonValue dests = makeJsonObject();
        for (std::size_t d = 0; d < std::min<std::size_t>(macro.destCount, kListCapacity); ++d) {
            const MacroDest& dest = macro.dests[d];
            std::string key = macroDestKey(part, dest);
            if (key.empty()) continue;
            const Sound& sound = *soundOfTrack(part, dest.track);
            JsonValue entry = makeJsonObject();
            setJsonMember(entry, "voice", makeJsonStringCopy(fieldText(part.tracks[dest.track].id)));
            setJsonMember(entry, "param", makeJsonStringCopy(paramIdAt(sound.machine, dest.param)));
            setJsonMember(entry, "target", writeParamValue(sound, dest.param, dest.target, slots));
            setJsonMember(dests, std::move(key), std::move(entry));
        }
        setJsonMember(object, "dests", std::move(dests));
        setJsonMember(out, macroName(static_cast<int>(i)), std::move(object));
    }
    return out;
}

void writeMacroValues(const Part& part, std::vector<JsonMember>& params) {
    for (std::size_t i = 0; i < kMacrosPerPart; ++i)
        setMemberIn(params, macroName(static_cast<int>(i)), makeJsonFloat(part.macros[i].value));
}

}  // namespace tavi::tm
