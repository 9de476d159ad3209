#include "documents/state/state_macros.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "clip/told_values.h"
#include "documents/state/record_text.h"
#include "documents/state/state_params.h"
#include "documents/state/state_voices.h"
#include "documents/state/text_cuts.h"
#include "storage/json/json_writer.h"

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

// Resolves one destination; nothing for every way it can fail, which the caller reports alike.
std::optional<MacroDest> resolveDest(const JsonValue& dest, const Part& part, std::span<const SampleSlot> slots) {
    if (dest.kind != JsonKind::Object) return std::nullopt;
    const int t = trackById(part, jsonStringOr(dest, "voice", ""));
    if (t < 0) return std::nullopt;
    const Sound* sound = soundOfTrack(part, t);
    if (sound == nullptr) return std::nullopt;
    const int param = paramIndexOf(sound->machine, jsonStringOr(dest, "param", ""));
    if (param < 0) return std::nullopt;
    const JsonValue* target = findJsonMember(dest, "target");
    float value = 0.0f;
    if (target == nullptr || !readCheckedParamValue(*sound, param, *target, slots, value)) return std::nullopt;
    return MacroDest{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(param), value};
}

// One member of "dests" as read: what it moves, when it resolves, and the key a save gives it.
struct ReadDest {
    const JsonMember* member = nullptr;
    std::optional<MacroDest> dest;
    std::string savedKey;
    bool stays = true;  // saved under its own key: it agrees with its members, or is not applied

    bool applied() const { return dest && (!stays || savedKey == member->key); }
};

// A destination whose key names another voice or param than its members moves to the key they
// make, unless a member that keeps its own key (one that agrees, one not applied) holds it there,
// or an earlier destination moves there first: then it stays under its own key, kept but not
// applied, and may in turn hold that key against another. No destination the file holds is then
// written over by another.
void settleMovedDests(std::vector<ReadDest>& read) {
    std::unordered_set<std::string_view> held;
    for (ReadDest& r : read) {
        r.stays = !r.dest || r.savedKey == r.member->key;
        if (r.stays) held.insert(r.member->key);
    }
    for (bool settled = false; !settled;) {
        settled = true;
        std::unordered_set<std::string_view> claimed;
        for (ReadDest& r : read) {
            if (r.stays || (!held.contains(r.savedKey) && claimed.insert(r.savedKey).second)) continue;
            r.stays = true;
            held.insert(r.member->key);
            settled = false;
        }
    }
}

void readMacroObject(const JsonValue& object, const std::string& key, const Part& part,
                     std::span<const SampleSlot> slots, Macro& macro, Diagnostics* sink) {
    const std::string pointer = "/state/macros/" + key;
    readIntoField(macro.name, readTextMember(object, "name", "", sink, pointer), "name", sink, pointer + "/name");
    const JsonValue* dests = readKindMember(object, "dests", JsonKind::Object, "no destinations", sink, pointer);
    if (dests == nullptr) return;
    std::vector<ReadDest> read;
    read.reserve(dests->members.size());
    std::size_t resolved = 0;
    for (const JsonMember& m : dests->members) {
        ReadDest& r = read.emplace_back();
        r.member = &m;
        // A macro has room for so many destinations; the ones after them are not applied.
        if (resolved < kListCapacity) r.dest = resolveDest(m.value, part, slots);
        if (!r.dest) continue;
        ++resolved;
        r.savedKey = macroDestKey(part, *r.dest);
    }
    settleMovedDests(read);
    const std::string base = pointer + "/dests";
    for (const ReadDest& r : read) {
        const std::string at = childPointer(base, r.member->key);
        if (!r.dest) {
            addWarning(sink, "unknown-macro-dest", at, "No such voice and param in this kit; kept but not applied");
            continue;
        }
        if (!r.applied()) {
            addWarning(sink, "macro-dest-taken", at,
                       "The key its members make, " + writeJsonString(r.savedKey) +
                           ", is another destination's; kept but not applied");
            continue;
        }
        macro.dests[macro.destCount++] = *r.dest;
        const Sound& sound = *soundOfTrack(part, r.dest->track);
        tellParamNumberAsName(sound, r.dest->param, *findJsonMember(r.member->value, "target"), r.dest->target, slots,
                              sink, at + "/target");
        // The key only names a destination; its members say what it moves. A save writes the key
        // they make, once: keeping the file's key beside it would move the parameter twice.
        if (r.savedKey != r.member->key)
            addWarning(sink, std::string(kMacroDestKeyCode), at,
                       "The key names another voice or param than the destination's members; played as they say" +
                           std::string(kSavedUnderKey) + writeJsonString(r.savedKey));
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
