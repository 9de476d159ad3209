/*
 * Reads and writes the sounds of a kit: machine, parameters, velocity routes and sample layers.
 * readSoundsSection hands each object to readStateSounds, which settles the machine first because
 * parameter ids are looked up per machine, then runs the section readers on the reset sound. The
 * sample slots must be loaded beforehand, since parameters and zones can name samples by slot id.
 * What cannot be taken is reported to the sink while loading goes on. Saving starts from the
 * tracks, so a sound that no track in use points to is not written.
 */
#include "documents/state/state_sounds.h"

#include <algorithm>
#include <array>
#include <vector>

#include "clip/index_pointer.h"
#include "clip/told_values.h"
#include "documents/state/record_text.h"
#include "documents/state/state_params.h"
#include "documents/state/text_cuts.h"
#include "engine/machine_kind_names.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {
namespace {

// A token's position is the number stored in the layer set's mode, for example 1 for
// "round-robin". Reordering the tokens would change what stored modes mean, and the first one is
// also the fallback.
constexpr std::array<std::string_view, 3> kLayerModeTokens = {"velocity", "round-robin",
                                                              "velocity-round-robin"};
constexpr long kTopVelocity = 127;  // a zone without "velMax" plays up to full velocity

// Sets the kind only through a successful name look-up. A failure is an error rather than a
// warning, because without a machine none of the sound's parameter ids can be resolved.
bool readMachine(const JsonValue& value, MachineKind& kind, Diagnostics* sink,
                 const std::string& pointer) {
    const std::string name = jsonStringOr(value, "machine", "");
    // A name with a NUL byte inside would otherwise match a machine by its prefix alone.
    const bool plain = name.find('\0') == std::string::npos;
    if (plain && machineKindFromName(name.c_str(), kind)) return true;
    std::string message = "No machine \"" + name + "\" in this build";
    // The note is asked for only when the name holds no NUL byte; otherwise the look-up would see
    // just the part before it.
    if (const char* note = plain ? retiredMachineNote(name.c_str()) : nullptr) {
        message += ": ";
        message += note;
    }
    message += "; the sound is kept but not loaded";
    addError(sink, "unknown-machine", pointer + "/machine", std::move(message));
    return false;
}

// Parameters take two passes: whether a value may name a sample depends on other parameters
// of the same sound (a stage's type), which may come later in the object. For the same reason a
// number that the save writes as a name is told only once every parameter is read.
void readParams(const JsonValue& params, Sound& sound, std::span<const SampleSlot> slots,
                Diagnostics* sink, const std::string& pointer) {
    const std::string base = pointer + "/params";
    std::vector<std::pair<const JsonMember*, int>> deferred;
    std::array<const JsonMember*, kSoundParamCount> taken{};  // the member each parameter took last
    // First pass. Values are stored at once, so a later look-up in either pass already sees them
    // in the sound.
    for (const JsonMember& m : params.members) {
        const int index = paramIndexOf(sound.machine, m.key);
        if (index < 0) {
            addWarning(sink, "unknown-param", childPointer(base, m.key),
                       "Unknown parameter, kept but not applied");
            continue;
        }
        float value = 0.0f;
        if (readCheckedParamValue(sound, index, m.value, slots, value)) {
            sound.params[static_cast<std::size_t>(index)] = value;
            taken[static_cast<std::size_t>(index)] = &m;
        } else {
            // A refusal is not reported yet, since a member further on may make the value
            // acceptable.
            deferred.emplace_back(&m, index);
        }
    }
    // Second pass, with every value from the first in place. If a parameter's key occurs twice, a
    // value accepted here replaces one from the first pass, even when it stands earlier in the
    // object. A value refused again leaves the parameter as it was.
    for (const auto& [member, index] : deferred) {
        float value = 0.0f;
        if (readCheckedParamValue(sound, index, member->value, slots, value)) {
            sound.params[static_cast<std::size_t>(index)] = value;
            taken[static_cast<std::size_t>(index)] = member;
        } else {
            addWarning(sink, "unknown-value", childPointer(base, member->key),
                       "Not a value this parameter takes; kept, default used");
        }
    }
    // Going by parameter and not by member tells a repeated key at most once, for the member whose
    // value the sound ended up with.
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (taken[i] != nullptr)
            tellParamNumberAsName(sound, static_cast<int>(i), taken[i]->value, sound.params[i], slots, sink,
                                  childPointer(base, taken[i]->key));
    }
}

// Appends to the sound's route list, so the caller must have cleared its count.
void readVelocityRoutes(const JsonValue& routes, Sound& sound, Diagnostics* sink,
                        const std::string& pointer) {
    const std::string base = pointer + "/velocity";
    for (const JsonMember& m : routes.members) {
        const int index = paramIndexOf(sound.machine, m.key);
        const std::optional<float> depth = numberAsFloat(&m.value);
        // An unknown parameter, a depth that is no number and a full list share one warning. Later
        // members are still visited, so each one that finds no room is told.
        if (index < 0 || !depth || sound.velDestCount >= kListCapacity) {
            addWarning(sink, "unknown-param", childPointer(base, m.key),
                       "Not a velocity route this sound can take; kept but not applied");
            continue;
        }
        sound.velDests[sound.velDestCount++] = {static_cast<std::uint8_t>(index), *depth};
    }
}

// The slot a zone names: a slot number, or the id of a slot in use (the last one wins).
int zoneSlot(const JsonValue& zone, std::span<const SampleSlot> slots) {
    const JsonValue* sample = findJsonMember(zone, "sample");
    if (sample == nullptr) return -1;
    if (sample->kind == JsonKind::Number) {
        // Only the whole part counts, so 2.7 gives slot 2. A number outside the 32-bit range
        // becomes -1, the same answer as for no sample. The result is not checked against the pool
        // here; readLayers does that.
        return static_cast<int>(truncatedWithin(sample->number, std::numeric_limits<std::int32_t>::min(),
                                                std::numeric_limits<std::int32_t>::max())
                                    .value_or(-1));
    }
    if (sample->kind != JsonKind::String) return -1;
    int found = -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (fieldText(slots[i].id) == sample->text) found = static_cast<int>(i);
    }
    return found;
}

// The zone's "sample" as the save writes it: the slot's id, or its number when it has none.
JsonValue savedSample(std::size_t slot, std::span<const SampleSlot> slots) {
    // The id is preferred because it still finds the sample when the slots are numbered
    // differently after a load. The number covers a slot without an id as well as one past the end
    // of the span; zoneSlot reads both forms.
    if (slot < slots.size() && !fieldText(slots[slot].id).empty()) return makeJsonStringCopy(fieldText(slots[slot].id));
    return makeJsonNumber(static_cast<double>(slot));
}

// A zone whose sample is a slot number that is not whole plays the slot of its whole part, told.
void tellFractionalZoneSample(const JsonValue& sample, int slot, std::span<const SampleSlot> slots, Diagnostics* sink,
                              const std::string& pointer) {
    // For 2.7 the slot is 2 and the two differ, so it is told; 2.0 equals its slot and stays
    // silent.
    if (sample.kind == JsonKind::Number && sample.number != static_cast<double>(slot))
        tellMoved(sink, pointer, "Not a whole number", valueAsRead(sample),
                  writeJson(savedSample(static_cast<std::size_t>(slot), slots)));
}

std::uint8_t readLayerMode(const JsonValue& layers, Diagnostics* sink, const std::string& pointer) {
    // A missing mode quietly means the first token. An unknown text and a value that is no text
    // give the same mode, but with a message.
    const JsonValue* mode = findJsonMember(layers, "mode");
    if (mode == nullptr) return 0;
    if (mode->kind == JsonKind::String) {
        const auto token = std::find(kLayerModeTokens.begin(), kLayerModeTokens.end(), mode->text);
        // The distance from the start of the table is the mode number that writeLayers turns back
        // into a token.
        if (token != kLayerModeTokens.end()) return static_cast<std::uint8_t>(token - kLayerModeTokens.begin());
    }
    tellNotTaken(sink, pointer + "/mode", *mode, "\"" + std::string(kLayerModeTokens[0]) + "\"");
    return 0;
}

// Appends zones to the sound, whose zone count must be zero beforehand. Messages about numbers
// that a save turns into ids are held back until the whole list is read, because a later zone can
// still decide that the list is kept as read.
void readLayers(const JsonValue& layers, Sound& sound, std::span<const SampleSlot> slots,
                Diagnostics* sink, const std::string& pointer) {
    const std::string base = pointer + "/layers";
    sound.layers.mode = readLayerMode(layers, sink, base);
    const JsonValue* zones = readKindMember(layers, "zones", JsonKind::Array, "no zones", sink, base);
    if (zones == nullptr) return;
    // A list holding a zone kept as read is saved as read, slot numbers and all; only a list the
    // save writes afresh names a slot number's sample by its id, and tells that.
    bool keptAsRead = false;
    std::vector<std::pair<std::size_t, int>> numbered;  // zones naming, by number, a slot that has an id
    for (std::size_t z = 0; z < zones->items.size(); ++z) {
        const JsonValue& zone = zones->items[z];
        const std::string at = indexPointer(base + "/zones", z);
        // The zones end at the first item that is no zone, or when the sound holds all it can.
        if (zone.kind != JsonKind::Object || sound.layers.zoneCount >= kLayerZones) {
            tellNotTaken(sink, at, zone, "the zones before it");
            keptAsRead = true;
            break;
        }
        const int slot = zoneSlot(zone, slots);
        // A slot number may point at a slot not in use, as long as it lies within the pool's
        // capacity. Unlike an item that is no zone, an unknown sample costs only its own zone and
        // the following ones are still read.
        if (slot < 0 || slot >= static_cast<int>(kSampleSlotCount)) {
            addWarning(sink, "unknown-sample", at, "The zone names no sample in the pool; kept but not played");
            keptAsRead = true;
            continue;
        }
        // The member exists here: zoneSlot returns -1 when it is missing, and that was turned away
        // above.
        const JsonValue& sample = *findJsonMember(zone, "sample");
        tellFractionalZoneSample(sample, slot, slots, sink, at + "/sample");
        // Whole numbers only, as a fractional one has just been told. With an id "kick" in slot 3,
        // a sample of 3 is noted here because the save would write "kick".
        if (sample.kind == JsonKind::Number && sample.number == static_cast<double>(slot) &&
            savedSample(static_cast<std::size_t>(slot), slots).kind == JsonKind::String)
            numbered.emplace_back(z, slot);
        if (const JsonValue* top = findJsonMember(zone, "velMax"); top != nullptr && top->kind != JsonKind::Number)
            keptAsRead = true;  // told as kept by the read below
        const long top = readWholeMember(zone, "velMax", {0, kTopVelocity, kTopVelocity}, sink, at);
        // The old count is the new zone's index in both parallel arrays. The capacity test at the
        // top of the loop guarantees that there is room.
        const std::size_t n = sound.layers.zoneCount++;
        sound.layers.slot[n] = static_cast<std::uint8_t>(slot);
        sound.layers.velMax[n] = static_cast<std::uint8_t>(top);
    }
    // The save leaves such a list as it is, so no number in it turns into an id and there is
    // nothing to tell.
    if (keptAsRead) return;
    for (const auto& [z, slot] : numbered) {
        tellNumberForName(sink, indexPointer(base + "/zones", z) + "/sample",
                          *findJsonMember(zones->items[z], "sample"),
                          writeJson(savedSample(static_cast<std::size_t>(slot), slots)));
    }
}

JsonValue writeLayers(const LayerSet& layers, std::span<const SampleSlot> slots) {
    JsonValue out = makeJsonObject();
    // A mode outside the table is written as the first token, the one that readLayerMode falls
    // back to.
    const std::string_view mode = layers.mode < kLayerModeTokens.size() ? kLayerModeTokens[layers.mode]
                                                                        : kLayerModeTokens[0];
    setJsonMember(out, "mode", makeJsonStringCopy(mode));
    JsonValue zones = makeJsonArray();
    for (std::size_t z = 0; z < std::min<std::size_t>(layers.zoneCount, kLayerZones); ++z) {
        JsonValue zone = makeJsonObject();
        // The zones keep their order, and the slot is written by id where it has one, whichever
        // form the document used before.
        setJsonMember(zone, "sample", savedSample(layers.slot[z], slots));
        setJsonMember(zone, "velMax", makeJsonNumber(layers.velMax[z]));
        zones.items.push_back(std::move(zone));
    }
    setJsonMember(out, "zones", std::move(zones));
    return out;
}

}  // namespace

bool readStateSounds(std::string_view key, const JsonValue& value, Sound& sound,
                     std::span<const SampleSlot> slots, Diagnostics* sink,
                     const std::string& pointer) {
    MachineKind kind = MachineKind::Drum;
    // This comes before the reset, so a sound with an unknown machine leaves the target untouched
    // and readSoundsSection can use the place for the next one.
    if (!readMachine(value, kind, sink, pointer)) return false;
    // Must precede the section readers: they look ids up by the sound's machine, and a parameter
    // the document leaves out keeps the value it has after this reset.
    resetSound(sound, kind);
    copyToField(sound.id, key);
    readIntoField(sound.name, readTextMember(value, "name", "", sink, pointer), "name", sink, pointer + "/name");
    // The readers below append by these counts and test them against the capacity, so they have to
    // start at zero.
    sound.velDestCount = 0;
    sound.layers.zoneCount = 0;
    sound.layers.mode = 0;
    if (const JsonValue* params = readKindMember(value, "params", JsonKind::Object, "the defaults", sink, pointer))
        readParams(*params, sound, slots, sink, pointer);
    if (const JsonValue* routes = readKindMember(value, "velocity", JsonKind::Object, "no routes", sink, pointer))
        readVelocityRoutes(*routes, sound, sink, pointer);
    if (const JsonValue* layers = readKindMember(value, "layers", JsonKind::Object, "no layers", sink, pointer))
        readLayers(*layers, sound, slots, sink, pointer);
    return true;
}

JsonValue writeStateSounds(const Sound& sound, std::span<const SampleSlot> slots) {
    JsonValue out = makeJsonObject();
    setJsonMember(out, "name", makeJsonStringCopy(fieldText(sound.name)));
    setJsonMember(out, "machine", makeJsonStringCopy(machineKindName(sound.machine)));
    JsonValue params = makeJsonObject();
    // Bounded by the parameter array too, so a larger catalogue could not lead to a read past its
    // end.
    const int count = static_cast<int>(std::min<std::size_t>(paramCountForKind(sound.machine), kSoundParamCount));
    for (int i = 0; i < count; ++i) {
        // Every parameter is written, including those still at their default, so the entry spells
        // out the sound in full.
        setJsonMember(params, paramIdAt(sound.machine, i),
                      writeParamValue(sound, i, sound.params[static_cast<std::size_t>(i)], slots));
    }
    setJsonMember(out, "params", std::move(params));
    // Empty routes and layers are left out, and readStateSounds takes their absence as none.
    if (sound.velDestCount > 0) {
        JsonValue routes = makeJsonObject();
        for (std::size_t r = 0; r < std::min<std::size_t>(sound.velDestCount, kListCapacity); ++r) {
            const VelocityDest& route = sound.velDests[r];
            setJsonMember(routes, paramIdAt(sound.machine, route.param), makeJsonFloat(route.depth));
        }
        setJsonMember(out, "velocity", std::move(routes));
    }
    if (sound.layers.zoneCount > 0) setJsonMember(out, "layers", writeLayers(sound.layers, slots));
    return out;
}

// The return value is the number of sounds loaded, which fill the part's sounds from index 0
// without gaps. A section that is missing or no object gives 0 without a message here.
int readSoundsSection(const JsonValue* sounds, Part& part, std::span<const SampleSlot> slots,
                      Diagnostics* sink) {
    int loaded = 0;
    if (sounds == nullptr || sounds->kind != JsonKind::Object) return loaded;
    for (const JsonMember& m : sounds->members) {
        const std::string pointer = childPointer("/state/sounds", m.key);
        // Further sounds are skipped one by one, so each gets its own warning.
        if (loaded >= static_cast<int>(kSoundsPerPart)) {
            addWarning(sink, "too-many-sounds", pointer,
                       "A kit holds " + std::to_string(kSoundsPerPart) + " sounds; kept but not loaded");
            continue;
        }
        if (m.value.kind != JsonKind::Object) {
            addWarning(sink, "wrong-type", pointer, "Expected a sound; kept but not loaded");
            continue;
        }
        // The count is also the next free place and moves on only after success. If the second of
        // three sounds has an unknown machine, the first lands at 0 and the third at 1.
        if (readStateSounds(m.key, m.value, part.sounds[static_cast<std::size_t>(loaded)], slots, sink, pointer))
            ++loaded;
    }
    return loaded;
}

JsonValue writeSoundsSection(const Part& part, std::span<const SampleSlot> slots) {
    JsonValue sounds = makeJsonObject();
    // Several tracks can share one sound; this marks those already written. Tracks pointing at
    // sounds 2, 0 and 2 write sound 2, then sound 0, and skip the third track.
    std::array<bool, kSoundsPerPart> written{};
    const std::size_t tracks = std::min<std::size_t>(part.numTracks, kTracksPerPart);
    for (std::size_t t = 0; t < tracks; ++t) {
        // As an unsigned byte an index of -1 reads as 255, so the upper bound is the only
        // comparison needed before indexing.
        const auto index = static_cast<std::uint8_t>(part.tracks[t].soundIndex);
        if (index >= kSoundsPerPart || written[index]) continue;
        written[index] = true;
        const Sound& sound = part.sounds[index];
        setJsonMember(sounds, fieldText(sound.id), writeStateSounds(sound, slots));
    }
    return sounds;
}

}  // namespace tavi::tm
