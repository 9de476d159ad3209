/*
 * Converts between the "voices" section of a document and the tracks of a part. On reading, each
 * entry is matched to a loaded sound, given the next track and then read member by member, so the
 * sounds have to be in the part first. The track's sound decides the machine kind, and that kind
 * decides which parameter names an LFO, an envelope or a breathe entry may use. Values the record
 * cannot take are replaced and reported to the sink while loading goes on. Writing runs the other
 * way and leaves out several members whose absence the reader already understands.
 */
#include "documents/state/state_voices.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "clip/param_values.h"
#include "clip/told_values.h"
#include "documents/state/ordered_entries.h"
#include "documents/state/record_text.h"
#include "documents/state/state_params.h"

namespace tavi::tm {
namespace {

// The position in this table is the number a track stores in `rateDiv`, `atkDiv` and `decDiv`, and
// a number in a document is read as the same position. Inserting or reordering tokens would change
// the meaning of those numbers and of the default indices below, such as 5 for "1-8".
constexpr std::array<std::string_view, 10> kDivisionTokens = {
    "1-32", "1-16t", "1-16", "1-16d", "1-8t", "1-8", "1-8d", "1-4", "1-2", "1-1"};
// The first entry doubles as the fallback: `tokenMember` returns 0 for a missing or unknown shape,
// and `tokenValue` writes entry 0 for an index past the end. The same holds for the trigger tokens
// below.
constexpr std::array<std::string_view, 6> kLfoShapeTokens = {"sine",   "tri",    "sawup",
                                                             "sawdown", "square", "random"};
constexpr std::array<std::string_view, 5> kLfoTrigTokens = {"free", "trig", "hold", "one", "half"};

constexpr std::uint8_t kDefaultRateDivision = 5;    // "1-8"
constexpr std::uint8_t kDefaultAttackDivision = 2;  // "1-16"
constexpr std::uint8_t kDefaultDecayDivision = 5;   // "1-8"
constexpr std::int64_t kLastChokeGroup = 7;
// Stored in the signed 8-bit `soundIndex` this becomes -1; `soundOfTrack` turns it back into 255,
// which is past the last sound, and so returns null.
constexpr std::uint8_t kNoSound = 255;
constexpr std::uint8_t kDefaultStepRate = 1;  // "1-16"

// Looks for an exact match and reports nothing when it fails, so a caller that wants to warn has
// to compare the result with the text itself, as `divisionMember` does.
template <std::size_t N>
std::uint8_t tokenIndex(const std::array<std::string_view, N>& tokens, std::string_view text,
                        std::uint8_t fallback) {
    const auto it = std::find(tokens.begin(), tokens.end(), text);
    return it == tokens.end() ? fallback : static_cast<std::uint8_t>(it - tokens.begin());
}

// An index past the table is written as the first token instead of reading beyond the array.
template <std::size_t N>
JsonValue tokenValue(const std::array<std::string_view, N>& tokens, std::uint8_t index) {
    return makeJsonStringCopy(tokens[index < N ? index : 0]);
}

// A member naming one of the tokens; any other value is told and kept, and the first token used.
template <std::size_t N>
std::uint8_t tokenMember(const JsonValue& object, std::string_view key, const std::array<std::string_view, N>& tokens,
                         Diagnostics* sink, const std::string& objectPointer) {
    const JsonValue* value = findJsonMember(object, key);
    if (value == nullptr) return 0;
    if (value->kind == JsonKind::String) {
        const auto it = std::find(tokens.begin(), tokens.end(), value->text);
        if (it != tokens.end()) return static_cast<std::uint8_t>(it - tokens.begin());
    }
    // Reached by a value that is not a string as well as by a string missing from the table; a
    // missing member returned 0 above without a message.
    tellNotTaken(sink, childPointer(objectPointer, key), *value, "\"" + std::string(tokens[0]) + "\"");
    return 0;
}

// Looks up the table without a bounds check, so the index must be 0 to 9.
std::string divisionText(std::uint8_t index) { return "\"" + std::string(kDivisionTokens[index]) + "\""; }

// A division member, told when it is not what the record takes. A number is an index into the
// table, moved to a whole one within it, and is played and saved as that index's token, but only
// a synced entry saves its division: an unsynced one keeps what the file held, as read.
std::uint8_t divisionMember(const JsonValue& object, std::string_view key, std::uint8_t fallback, bool synced,
                            Diagnostics* sink, const std::string& objectPointer) {
    const JsonValue* value = findJsonMember(object, key);
    if (value == nullptr) return fallback;
    // The index is settled here. Everything after this line only decides whether and how the
    // difference between the file's value and that index is told.
    const std::uint8_t index = readDivisionValue(value, fallback);
    const std::string pointer = childPointer(objectPointer, key);
    if (value->kind == JsonKind::String) {
        // An unknown token comes back as the fallback index, so comparing that index's token with
        // the text shows whether the text was really taken. The size test runs first to keep the
        // lookup inside the table.
        if (static_cast<std::size_t>(index) >= kDivisionTokens.size() || kDivisionTokens[index] != value->text)
            tellNotTaken(sink, pointer, *value, divisionText(index));
        return index;
    }
    if (value->kind != JsonKind::Number) {
        tellNotTaken(sink, pointer, *value, divisionText(index));
        return index;
    }
    // A whole number within the table was not moved. A synced entry still gets a message, since
    // the next save replaces the number by its token: 5 is saved as "1-8".
    if (static_cast<double>(index) == value->number) {
        if (synced) tellNumberForName(sink, pointer, *value, divisionText(index));
        return index;
    }
    if (!synced) {
        tellNotTaken(sink, pointer, *value, divisionText(index));
    } else {
        // The order of the tests matters: NaN makes both range comparisons false and would
        // otherwise be called "Not a whole number". The range is tested on the raw value, so 9.4
        // is reported as out of range although it lies next to 9, while 4.6 is reported as not
        // whole.
        const double last = static_cast<double>(kDivisionTokens.size() - 1);
        const char* why = std::isnan(value->number)                          ? "Not a number"
                          : value->number < 0.0 || value->number > last ? "Out of range"
                                                                            : "Not a whole number";
        tellMoved(sink, pointer, why, valueAsRead(*value), divisionText(index));
    }
    return index;
}

// A track without a sound counts as a drum, both when reading and when writing, so its parameter
// names still resolve against one fixed machine.
MachineKind trackKind(const Part& part, int t) {
    const Sound* sound = soundOfTrack(part, t);
    return sound != nullptr ? sound->machine : MachineKind::Drum;
}

// The destination is resolved first, and without one the slot is left untouched and off, with only
// the destination's warning given. The float members pass the slot's present value as their
// default, so a missing member leaves what the fresh track held.
void readLfo(const JsonValue& object, MachineKind kind, TrackLfo& lfo, Diagnostics* sink,
             const std::string& pointer) {
    const int dest = readParamDest(kind, sink, findJsonMember(object, "dest"), pointer + "/dest");
    if (dest < 0) return;
    lfo.on = 1;
    lfo.dest = static_cast<std::uint8_t>(dest);
    lfo.rate = readFloatMember(object, "rate", lfo.rate, sink, pointer);
    lfo.shape = tokenMember(object, "shape", kLfoShapeTokens, sink, pointer);
    lfo.depth = readFloatMember(object, "depth", lfo.depth, sink, pointer);
    lfo.trig = tokenMember(object, "trig", kLfoTrigTokens, sink, pointer);
    lfo.sync = readBoolMember(object, "sync", false, sink, pointer) ? 1 : 0;
    // `sync` has to be read before this line, because the message about the division depends on
    // whether a save will write it.
    lfo.rateDiv = divisionMember(object, "division", kDefaultRateDivision, lfo.sync != 0, sink, pointer);
}

// Follows the same steps as `readLfo`: no usable destination means the envelope stays off. One
// `sync` flag governs both the attack and the decay division and is therefore read ahead of them.
void readModEnv(const JsonValue& object, MachineKind kind, TrackModEnv& env, Diagnostics* sink,
                const std::string& pointer) {
    const int dest = readParamDest(kind, sink, findJsonMember(object, "dest"), pointer + "/dest");
    if (dest < 0) return;
    env.on = 1;
    env.dest = static_cast<std::uint8_t>(dest);
    env.attack = readFloatMember(object, "attack", env.attack, sink, pointer);
    env.hold = readFloatMember(object, "hold", env.hold, sink, pointer);
    env.decay = readFloatMember(object, "decay", env.decay, sink, pointer);
    env.depth = readFloatMember(object, "depth", env.depth, sink, pointer);
    env.sync = readBoolMember(object, "sync", false, sink, pointer) ? 1 : 0;
    env.atkDiv = divisionMember(object, "attackDivision", kDefaultAttackDivision, env.sync != 0, sink, pointer);
    env.decDiv = divisionMember(object, "decayDivision", kDefaultDecayDivision, env.sync != 0, sink, pointer);
}

// Runs `read` on "<prefix>1" and "<prefix>2" of the group object, when each is an object.
template <typename Slot, typename Read>
void readPair(const JsonValue& voice, std::string_view group, std::string_view prefix,
              std::array<Slot, 2>& slots, const std::string& pointer, Read read) {
    const JsonValue* object = findJsonMember(voice, group);
    // A group that is missing or not an object leaves both slots as they are, without a message
    // from here.
    if (object == nullptr || object->kind != JsonKind::Object) return;
    for (std::size_t n = 0; n < slots.size(); ++n) {
        // Names count from 1 and slots from 0, so "lfo2" goes to slots[1]. Each name is looked up
        // separately, and "lfo2" loads even when "lfo1" is absent.
        const std::string key = std::string(prefix) + std::to_string(n + 1);
        const JsonValue* item = findJsonMember(*object, key);
        if (item == nullptr || item->kind != JsonKind::Object) continue;
        read(*item, slots[n], pointer + "/" + std::string(group) + "/" + key);
    }
}

// Turns each member of the object, a parameter name with its depth, into one entry of
// `trackRands`. An entry that is refused takes no room, so the list stays packed and
// `trackRandCount` is its exact length.
void readBreathe(const JsonValue& breathe, MachineKind kind, Track& track, Diagnostics* sink,
                 const std::string& pointer) {
    for (const JsonMember& m : breathe.members) {
        const int index = paramIndexOf(kind, m.key);
        if (index < 0) {
            addWarning(sink, "unknown-param", childPointer(pointer + "/breathe", m.key),
                       "Not a param of this voice's sound; kept but not applied");
            continue;
        }
        const std::optional<float> depth = numberAsFloat(&m.value);
        if (!depth) {
            tellNotTaken(sink, childPointer(pointer + "/breathe", m.key), m.value, "none");
            continue;
        }
        // Tested after the name and the depth, so this warning goes only to entries that could
        // otherwise have been used. The loop continues rather than stops, which gives each further
        // entry its own message.
        if (track.trackRandCount >= kListCapacity) {
            addWarning(sink, "too-many-breathe", childPointer(pointer + "/breathe", m.key),
                       "A voice breathes on " + std::to_string(kListCapacity) + " params; kept but not applied");
            continue;
        }
        track.trackRands[track.trackRandCount++] = {static_cast<std::uint8_t>(index), *depth};
    }
}

// `kind` must be the machine the destination was resolved against, since `lfo.dest` is an index
// that `paramIdAt` turns back into a name for that machine.
JsonValue writeLfo(const TrackLfo& lfo, MachineKind kind) {
    JsonValue out = makeJsonObject();
    setJsonMember(out, "dest", makeJsonStringCopy(paramIdAt(kind, lfo.dest)));
    setJsonMember(out, "rate", makeJsonFloat(lfo.rate));
    setJsonMember(out, "shape", tokenValue(kLfoShapeTokens, lfo.shape));
    setJsonMember(out, "depth", makeJsonFloat(lfo.depth));
    setJsonMember(out, "trig", tokenValue(kLfoTrigTokens, lfo.trig));
    // The reader takes a missing "sync" as false, so an unsynced LFO writes neither member, and
    // its division returns as the default "1-8" when only this output is read.
    if (lfo.sync != 0) {
        setJsonMember(out, "sync", makeJsonBool(true));
        setJsonMember(out, "division", writeDivisionValue(lfo.rateDiv));
    }
    return out;
}

JsonValue writeModEnv(const TrackModEnv& env, MachineKind kind) {
    JsonValue out = makeJsonObject();
    setJsonMember(out, "dest", makeJsonStringCopy(paramIdAt(kind, env.dest)));
    setJsonMember(out, "attack", makeJsonFloat(env.attack));
    setJsonMember(out, "hold", makeJsonFloat(env.hold));
    setJsonMember(out, "decay", makeJsonFloat(env.decay));
    setJsonMember(out, "depth", makeJsonFloat(env.depth));
    // Both divisions depend on the single flag. When it is off they are left out, and reading this
    // object back gives "1-16" for the attack and "1-8" for the decay.
    if (env.sync != 0) {
        setJsonMember(out, "sync", makeJsonBool(true));
        setJsonMember(out, "attackDivision", writeDivisionValue(env.atkDiv));
        setJsonMember(out, "decayDivision", writeDivisionValue(env.decDiv));
    }
    return out;
}

// Writes "<prefix>1" and "<prefix>2" for the entries that are on, or nothing when none is.
template <typename Slot, typename Write>
void writePair(JsonValue& voice, std::string_view group, std::string_view prefix,
               const std::array<Slot, 2>& slots, Write write) {
    JsonValue object = makeJsonObject();
    for (std::size_t n = 0; n < slots.size(); ++n) {
        // The name comes from the slot's position, not from a running count. With only slots[1]
        // on, the group holds just "lfo2", and `readPair` puts it back into the same slot.
        if (slots[n].on != 0) setJsonMember(object, std::string(prefix) + std::to_string(n + 1), write(slots[n]));
    }
    if (!object.members.empty()) setJsonMember(voice, group, std::move(object));
}

// The choke group of a "choke" member. Only numbers within 0..7 name a group (7.5 and -0.5
// name none); each other value is told.
std::uint8_t readChoke(const JsonValue* choke, Diagnostics* sink, const std::string& pointer) {
    // A missing member is the normal way to say "no group" and is not told.
    if (choke == nullptr) return kNoChokeGroup;
    if (choke->kind != JsonKind::Number) {
        tellNotTaken(sink, pointer, *choke, "no group");
        return kNoChokeGroup;
    }
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too. It
    // also has to come before the cast below, because converting a number outside the integer
    // type's range is undefined in C++.
    if (!(choke->number >= 0.0 && choke->number <= static_cast<double>(kLastChokeGroup))) {
        tellMoved(sink, pointer, std::isnan(choke->number) ? "Not a number" : "Out of range", valueAsRead(*choke),
                  "no group");
        return kNoChokeGroup;
    }
    // The cast drops the fraction: 3.7 becomes group 3, the comparison below sees that 3 differs
    // from 3.7, and the move is told.
    const auto group = static_cast<std::uint8_t>(choke->number);
    if (static_cast<double>(group) != choke->number)
        tellMoved(sink, pointer, "Not a whole number", valueAsRead(*choke), std::to_string(group));
    return group;
}

// The sound a voice names: the last loaded sound with that id; nothing when it names none.
std::optional<std::uint8_t> voiceSound(const JsonValue& voice, const Part& part, int soundCount) {
    // Two kinds of "none" are kept apart. A voice without the member gets `kNoSound` and loads
    // silently unassigned; a member that is not a string or matches no sound gives an empty
    // result, and `readVoicesSection` then refuses the voice.
    const JsonValue* sound = findJsonMember(voice, "sound");
    if (sound == nullptr) return kNoSound;
    if (sound->kind != JsonKind::String) return std::nullopt;
    std::optional<std::uint8_t> found;
    // There is no early exit on a match, which is what makes the last of several equal ids win.
    // The second bound keeps the scan inside the array if `soundCount` is larger.
    for (int s = 0; s < soundCount && s < static_cast<int>(kSoundsPerPart); ++s) {
        if (fieldText(part.sounds[static_cast<std::size_t>(s)].id) == sound->text)
            found = static_cast<std::uint8_t>(s);
    }
    return found;
}

// Any negative swing follows the part and is written back as read, but JSON holds no -inf: that
// one is saved as -1, which follows the part the same way.
void tellSwingBelowAll(const JsonValue& voice, Diagnostics* sink, const std::string& pointer) {
    const JsonValue* swing = findJsonMember(voice, "swing");
    if (swing != nullptr && swing->kind == JsonKind::Number && std::isinf(swing->number) && swing->number < 0)
        tellMoved(sink, pointer + "/swing", "Not a finite number", valueAsRead(*swing), "-1");
}

}  // namespace

std::uint8_t lfoShapeFromToken(std::string_view text, std::uint8_t fallback) {
    return tokenIndex(kLfoShapeTokens, text, fallback);
}

std::uint8_t lfoTrigModeFromToken(std::string_view text, std::uint8_t fallback) {
    return tokenIndex(kLfoTrigTokens, text, fallback);
}

// The signed index is compared as unsigned, so one test rejects both negative and too large
// values: -1 becomes 255. The pointer refers into `part` and is valid only as long as that part
// is.
const Sound* soundOfTrack(const Part& part, int t) {
    if (t < 0 || t >= static_cast<int>(kTracksPerPart)) return nullptr;
    const auto index = static_cast<std::uint8_t>(part.tracks[static_cast<std::size_t>(t)].soundIndex);
    return index < kSoundsPerPart ? &part.sounds[index] : nullptr;
}

// Gives no message of its own; `divisionMember` adds those. Numbers are moved to the nearest end
// of the table when outside it, so 12 gives 9, "1-1". The default is returned unchecked and must
// itself be a valid index.
std::uint8_t readDivisionValue(const JsonValue* value, std::uint8_t defaultIndex) {
    if (value == nullptr) return defaultIndex;
    if (value->kind == JsonKind::Number) {
        const std::int64_t last = static_cast<std::int64_t>(kDivisionTokens.size()) - 1;
        return static_cast<std::uint8_t>(roundedClamped(value->number, 0, last).value_or(defaultIndex));
    }
    if (value->kind == JsonKind::String) return tokenIndex(kDivisionTokens, value->text, defaultIndex);
    return defaultIndex;
}

// An index past the table becomes the last token, so 200 is written as "1-1"; this differs from
// `tokenValue`, which falls back to the first.
JsonValue writeDivisionValue(std::uint8_t index) {
    return makeJsonStringCopy(kDivisionTokens[std::min<std::size_t>(index, kDivisionTokens.size() - 1)]);
}

// A missing value, one that is not a string and an unknown name all end in the same warning.
// Callers must test for -1 before narrowing the result to the 8-bit index, where it would turn
// into 255.
int readParamDest(MachineKind kind, Diagnostics* sink, const JsonValue* value,
                  const std::string& pointer) {
    if (value != nullptr && value->kind == JsonKind::String) {
        const int index = paramIndexOf(kind, value->text);
        if (index >= 0) return index;
    }
    addWarning(sink, "unknown-param", pointer, "Not a param of this voice's sound; kept but not applied");
    return -1;
}

void readStateVoices(const JsonValue& value, Project& project, int t, Diagnostics* sink,
                     const std::string& pointer) {
    Part& part = project.part;
    Track& track = part.tracks[static_cast<std::size_t>(t)];
    // Taken from the track's `soundIndex`, which must therefore be set before this call; the LFO,
    // envelope and breathe names below are all resolved with it.
    const MachineKind kind = trackKind(part, t);

    track.gain = readFloatMember(value, "gain", track.gain, sink, pointer);
    track.pan = readFloatMember(value, "pan", track.pan, sink, pointer);
    track.swing = readFloatMember(value, "swing", track.swing, sink, pointer);
    tellSwingBelowAll(value, sink, pointer);
    track.chromatic = readBoolMember(value, "chromatic", false, sink, pointer) ? 1 : 0;
    track.rate = kDefaultStepRate;
    if (const JsonValue* rate = findJsonMember(value, "rate")) {
        // Turning the rate back into its token shows whether the text was understood: if the two
        // differ, a substitute was used and is told. A value that is not a string is told in any
        // case.
        track.rate = stepRateFromToken(rate->kind == JsonKind::String ? rate->text : std::string());
        if (rate->kind != JsonKind::String || stepRateToken(track.rate) != rate->text)
            tellNotTaken(sink, pointer + "/rate", *rate, "\"" + std::string(stepRateToken(track.rate)) + "\"");
    }
    track.chokeGroup = readChoke(findJsonMember(value, "choke"), sink, pointer + "/choke");
    // Sets bit t, for example 0x08 for track 3, and never clears one, so the mask must start
    // without this track's bit. The cast keeps eight bits, enough for tracks 0 to 7.
    if (readBoolMember(value, "muted", false, sink, pointer))
        part.muteMask = static_cast<std::uint8_t>(part.muteMask | (1u << t));

    readPair(value, "lfos", "lfo", track.lfos, pointer,
             [&](const JsonValue& item, TrackLfo& lfo, const std::string& at) { readLfo(item, kind, lfo, sink, at); });
    readPair(value, "modEnvs", "env", track.modEnvs, pointer,
             [&](const JsonValue& item, TrackModEnv& env, const std::string& at) {
                 readModEnv(item, kind, env, sink, at);
             });
    if (const JsonValue* breathe = findJsonMember(value, "breathe"); breathe && breathe->kind == JsonKind::Object)
        readBreathe(*breathe, kind, track, sink, pointer);
}

JsonValue writeStateVoices(const Project& project, int t) {
    const Part& part = project.part;
    const Track& track = part.tracks[static_cast<std::size_t>(t)];
    const Sound* sound = soundOfTrack(part, t);
    const MachineKind kind = trackKind(part, t);

    JsonValue out = makeJsonObject();
    // The track number is saved as "order", which lets `readVoicesSection` append the voices in
    // the same sequence.
    setJsonMember(out, "order", makeJsonNumber(t));
    // With no sound the member is left out, and `voiceSound` reads that absence back as a track
    // without a sound.
    if (sound != nullptr) setJsonMember(out, "sound", makeJsonStringCopy(fieldText(sound->id)));
    setJsonMember(out, "gain", makeJsonFloat(track.gain));
    setJsonMember(out, "pan", makeJsonFloat(track.pan));
    if (track.chromatic != 0) setJsonMember(out, "chromatic", makeJsonBool(true));
    // 1 is `kDefaultStepRate`, the rate a voice gets on reading when the member is missing, so
    // leaving it out loses nothing.
    if (track.rate != 1) setJsonMember(out, "rate", makeJsonStringCopy(stepRateToken(track.rate)));
    // A negative swing means the track follows the part, which is expressed here by writing no
    // member.
    if (track.swing >= 0.0f) setJsonMember(out, "swing", makeJsonFloat(track.swing));
    if (track.chokeGroup < kNoChokeGroup) setJsonMember(out, "choke", makeJsonNumber(track.chokeGroup));
    if ((part.muteMask >> t) & 1u) setJsonMember(out, "muted", makeJsonBool(true));
    writePair(out, "lfos", "lfo", track.lfos, [&](const TrackLfo& lfo) { return writeLfo(lfo, kind); });
    writePair(out, "modEnvs", "env", track.modEnvs, [&](const TrackModEnv& env) { return writeModEnv(env, kind); });
    if (track.trackRandCount > 0) {
        JsonValue breathe = makeJsonObject();
        for (std::size_t i = 0; i < std::min<std::size_t>(track.trackRandCount, kListCapacity); ++i) {
            const ParamRand& rand = track.trackRands[i];
            setJsonMember(breathe, paramIdAt(kind, rand.param), makeJsonFloat(rand.depth));
        }
        setJsonMember(out, "breathe", std::move(breathe));
    }
    return out;
}

// A refused entry is skipped before a track is claimed, so the tracks in use stay contiguous and a
// later good voice takes the next number. The room is tested first: once the part is full, further
// entries get "too-many-voices" whatever they contain.
bool readVoicesSection(const JsonValue* voices, Project& project, int soundCount, Diagnostics* sink) {
    Part& part = project.part;
    for (const OrderedEntry& entry : orderedEntries(voices)) {
        const std::string pointer = childPointer("/state/voices", entry.key);
        if (part.numTracks >= kTracksPerPart) {
            addWarning(sink, "too-many-voices", pointer,
                       "A kit holds " + std::to_string(kTracksPerPart) + " voices; kept but not loaded");
            continue;
        }
        if (entry.value->kind != JsonKind::Object) {
            addWarning(sink, "wrong-type", pointer, "Expected a voice; kept but not loaded");
            continue;
        }
        const std::optional<std::uint8_t> sound = voiceSound(*entry.value, part, soundCount);
        if (!sound) {
            addWarning(sink, "unknown-sound", pointer + "/sound",
                       "The voice's sound is not in this document or did not load; the voice is kept but not loaded");
            continue;
        }
        // Claimed only after the sound has resolved, because nothing below gives the track back.
        // The id and sound are set ahead of `readStateVoices`, which needs the sound.
        const int t = part.numTracks++;
        // Tracks past the count are fresh in the record being filled.
        Track& track = part.tracks[static_cast<std::size_t>(t)];
        copyToField(track.id, entry.key);
        track.soundIndex = static_cast<std::int8_t>(*sound);
        readStateVoices(*entry.value, project, t, sink, pointer);
    }
    // Unlike the skipped voices above, which only warn, ending up with no track at all is an error
    // and fails the read.
    if (part.numTracks == 0) {
        addError(sink, "no-voices", "/state/voices", "The document has no voice this build can load");
        return false;
    }
    return true;
}

JsonValue writeVoicesSection(const Project& project) {
    JsonValue voices = makeJsonObject();
    // The stored count is capped to the array's size before it is used to index tracks.
    const int tracks = static_cast<int>(std::min<std::size_t>(project.part.numTracks, kTracksPerPart));
    for (int t = 0; t < tracks; ++t)
        setJsonMember(voices, fieldText(project.part.tracks[static_cast<std::size_t>(t)].id),
                      writeStateVoices(project, t));
    return voices;
}

}  // namespace tavi::tm
