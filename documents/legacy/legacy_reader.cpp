#include "documents/legacy/legacy_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "clip/told_values.h"
#include "documents/state/document_numbers.h"
#include "documents/state/json_pointer.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "documents/state/text_cuts.h"
#include "documents/told/opened_ranges.h"
#include "documents/told/opened_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/machine_kind_names.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {
namespace {

// Ranges the engine indexes its tables by. Older files were written without
// checks, so every whole number is brought into its range here, before any
// track count or index reaches the engine.
constexpr int kMaxStepRate = 5;
constexpr int kDefaultStepRate = 1;
constexpr int kLastLegacyChokeGroup = 7;
constexpr int kLastSampleSlot = static_cast<int>(kSampleSlotCount) - 1;
constexpr int kLastMidiValue = 127;
constexpr int kMicroEarliest = -64;
constexpr int kMicroLatest = 63;
constexpr int kLastDivision = 9;
constexpr int kMaxLength = static_cast<int>(kStepsPerTrack);
constexpr int kLastStep = static_cast<int>(kStepsPerTrack) - 1;
constexpr int kLastTrack = static_cast<int>(kTracksPerPart) - 1;
constexpr float kSliceStart = 0.0f;  // slice positions are fractions of the sample's length
constexpr float kSliceEnd = 1.0f;

// An older file changes format at its first save and keeps nothing as read, so whatever the
// record takes in place of a value is what plays and what that save writes; each such value is
// told at its member, in the words a current document's open uses.
constexpr std::string_view kNotTaken = "Not a value this member takes";
constexpr std::string_view kNotANumber = "Not a number";
constexpr std::string_view kForeignParam = "Not a param of this voice's sound";
constexpr std::string_view kPlayedAndSavedAs = "; played and saved as ";
// What a value replaced by nothing plays as: a list item left out, a block at its defaults.
constexpr std::string_view kNothing = "none";
constexpr std::string_view kDefaults = "its defaults";

using Items = std::vector<JsonValue>;

const Items kNoItems;
const JsonValue kNoMembers = makeJsonObject();

// The current format saves the sounds and tracks in use and the macro destinations on the tracks
// in use that play a sound; what an older file holds beyond that plays nothing and is gone after
// the first save.
void tellNotKept(Diagnostics* sink, const std::string& pointer, std::string_view what) {
  addWarning(sink, "not-kept", pointer, std::string(what) + "; a save will not keep it");
}

void tellReplaced(Diagnostics* sink, const std::string& pointer, const JsonValue& value, std::string_view played) {
  tellMoved(sink, pointer, kNotTaken, valueAsRead(value), played);
}

std::string jsonText(std::string_view text) { return valueAsRead(makeJsonStringCopy(text)); }

// The elements of an array member; anything else is an empty list, told when it is there.
const Items& itemsOf(const JsonValue& object, std::string_view key, Diagnostics* sink, const std::string& at) {
  const JsonValue* value = findJsonMember(object, key);
  if (value == nullptr) return kNoItems;
  if (value->kind == JsonKind::Array) return value->items;
  tellReplaced(sink, childPointer(at, key), *value, kNothing);
  return kNoItems;
}

// An element that should be an object; anything else reads as one without members, told.
const JsonValue& objectItem(const JsonValue& item, Diagnostics* sink, const std::string& at) {
  if (item.kind == JsonKind::Object) return item;
  tellReplaced(sink, at, item, kDefaults);
  return kNoMembers;
}

// The range of a whole-number field, what an absent or unreadable member gives, and whether a
// number past an end takes that end (else the fallback). `none` names a fallback that stands
// for no value ("no group").
struct Whole {
  std::int64_t lo;
  std::int64_t hi;
  std::int64_t fallback;
  bool clamps = true;
  std::string_view none = {};
};

// A whole number truncated toward zero and brought into the field's range. Absent gives the
// fallback silently; anything else the record cannot take as written is told.
std::int64_t readWhole(const JsonValue& object, std::string_view key, const Whole& field, Diagnostics* sink,
                       const std::string& at) {
  const JsonValue* value = findJsonMember(object, key);
  if (value == nullptr) return field.fallback;
  const auto told = [&](std::string_view why, std::int64_t to) {
    const bool none = !field.none.empty() && to == field.fallback;
    tellMoved(sink, childPointer(at, key), why, valueAsRead(*value), none ? field.none : std::to_string(to));
    return to;
  };
  if (value->kind != JsonKind::Number || std::isnan(value->number)) return told(kNotANumber, field.fallback);
  const double number = value->number;
  const std::optional<std::int64_t> whole = truncatedWithin(number, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max());
  const bool within = whole && *whole >= field.lo && *whole <= field.hi;
  std::int64_t to = field.fallback;
  if (within) to = *whole;
  else if (whole && field.clamps) to = std::clamp(*whole, field.lo, field.hi);
  if (!std::isfinite(number)) return told("Not a finite number", to);
  if (!within) return told("Out of range", to);
  if (static_cast<double>(*whole) != number) return told("Not a whole number", to);
  return to;
}

template <typename T>
T wholeOf(const JsonValue& object, std::string_view key, const Whole& field, Diagnostics* sink,
          const std::string& at) {
  return static_cast<T>(readWhole(object, key, field, sink, at));
}

// Every value of the field's type, as older files stored them; the fallback past its ends.
template <typename T>
Whole anyOf(T fallback) {
  return {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), fallback, false};
}

// A float field's value: another kind or a NaN gives the fallback, told. A number past the
// float range reads as the largest float of its sign, which the open then brings into the
// field's range and tells.
float floatOf(const JsonValue& value, float fallback, Diagnostics* sink, const std::string& pointer) {
  if (value.kind == JsonKind::Number && !std::isnan(value.number)) return documentFloat(value.number, fallback);
  tellMoved(sink, pointer, kNotANumber, valueAsRead(value), floatText(fallback));
  return fallback;
}

// A float member; absent gives the fallback silently.
float readFloat(const JsonValue& object, std::string_view key, float fallback, Diagnostics* sink,
                const std::string& at) {
  const JsonValue* value = findJsonMember(object, key);
  return value != nullptr ? floatOf(*value, fallback, sink, childPointer(at, key)) : fallback;
}

std::uint8_t readFlag(const JsonValue& object, std::string_view key, Diagnostics* sink, const std::string& at) {
  const JsonValue* value = findJsonMember(object, key);
  if (value == nullptr) return 0;
  if (value->kind == JsonKind::Bool) return value->boolean ? 1 : 0;
  tellReplaced(sink, childPointer(at, key), *value, "false");
  return 0;
}

std::string readString(const JsonValue& object, std::string_view key, std::string_view fallback, Diagnostics* sink,
                       const std::string& at) {
  const JsonValue* value = findJsonMember(object, key);
  if (value == nullptr) return std::string(fallback);
  if (value->kind == JsonKind::String) return value->text;
  tellReplaced(sink, childPointer(at, key), *value, jsonText(fallback));
  return std::string(fallback);
}

// A text member into its field; a text the field cannot hold whole is told with what is kept.
template <std::size_t N>
void readText(const JsonValue& object, std::string_view key, char (&field)[N], Diagnostics* sink,
              const std::string& at) {
  readIntoField(field, readString(object, key, "", sink, at), key, sink, childPointer(at, key));
}

// The position of the member's text in the list of names a file may give; the first for an
// absent member, and for any other value, told.
std::uint8_t readName(const JsonValue& object, std::string_view key, std::initializer_list<std::string_view> names,
                      Diagnostics* sink, const std::string& at) {
  const JsonValue* value = findJsonMember(object, key);
  if (value == nullptr) return 0;
  std::uint8_t index = 0;
  for (const std::string_view candidate : names) {
    if (value->kind == JsonKind::String && value->text == candidate) return index;
    ++index;
  }
  tellReplaced(sink, childPointer(at, key), *value, jsonText(*names.begin()));
  return 0;
}

// Text fields of a list of tags; an element that is no text is an empty tag that still counts.
template <std::size_t N, std::size_t W>
void readTags(const Items& items, std::uint8_t& count, char (&tags)[N][W], Diagnostics* sink, const std::string& at) {
  for (std::size_t i = 0; i < items.size() && count < N; ++i) {
    const JsonValue& tag = items[i];
    const std::string item = at + "/" + std::to_string(i);
    const bool text = tag.kind == JsonKind::String;
    if (!text) tellReplaced(sink, item, tag, jsonText(""));
    readIntoField(tags[count++], text ? std::string_view(tag.text) : std::string_view(""), "tag", sink, item);
  }
}

// The combined index of a parameter id of the machine, or -1 for a foreign id.
int paramIndex(MachineKind kind, const std::string& id) {
  if (id.find('\0') != std::string::npos) return -1;
  const int index = paramIndexById(kind, id.c_str());
  return index >= 0 && static_cast<std::size_t>(index) < kSoundParamCount ? index : -1;
}

// The parameter a list entry or a modulator names; -1, told, for one the machine does not have.
// `played` is what takes its place.
int readParam(const JsonValue& object, std::string_view key, MachineKind kind, std::string_view played,
              Diagnostics* sink, const std::string& at) {
  const JsonValue* value = findJsonMember(object, key);
  const int index = value != nullptr && value->kind == JsonKind::String ? paramIndex(kind, value->text) : -1;
  if (index < 0) {
    const std::string asRead = value != nullptr ? valueAsRead(*value) : std::string("absent");
    tellMoved(sink, childPointer(at, key), kForeignParam, asRead, played);
  }
  return index;
}

// Tracks name their parameters in the catalogue of the sound they play; a
// track without a sound uses the drum machine's.
MachineKind kindOfTrack(const Part& part, int soundIndex) {
  if (soundIndex < 0 || static_cast<std::size_t>(soundIndex) >= part.sounds.size()) return MachineKind::Drum;
  return part.sounds[static_cast<std::size_t>(soundIndex)].machine;
}

// The member each entry of a list was read from, by its place in the list.
using Origins = std::array<std::string, kListCapacity>;

// What a list entry is in words, for the one a later entry of its parameter replaces: a save
// writes these lists keyed by parameter, and an equal key keeps the later value only.
constexpr std::string_view kSecondLock = "A second lock of this param";
constexpr std::string_view kSecondRand = "A second randomisation of this param";
constexpr std::string_view kSecondRoute = "A second velocity route of this param";
constexpr std::string_view kSecondDest = "A second destination of this track and param";

// Tells the latest of the first `count` entries that `same` finds: the one the entry read now
// replaces at a save. Each earlier one was told when the one after it came, so every entry is
// told at most once, and the look goes back over the list's few places only. An entry the record
// held before this read has no member to be told at.
template <typename Entry, std::size_t N, typename Same>
void tellReplacedEntry(const std::array<Entry, N>& list, std::size_t count, const Origins& origins, Same same,
                       std::string_view what, Diagnostics* sink) {
  for (std::size_t j = count; j-- > 0;) {
    if (!same(list[j])) continue;
    if (!origins[j].empty()) tellNotKept(sink, origins[j], what);
    return;
  }
}

// Appends (param, value) entries whose parameter the machine has, up to the list's capacity. An
// entry whose parameter the list holds already replaces it at a save: the earlier one is told.
template <typename Entry, std::size_t N, typename Value>
void readParamList(const Items& items, std::uint8_t& count, std::array<Entry, N>& list, Origins& origins,
                   std::string_view repeated, MachineKind kind, std::string_view valueKey, Value Entry::*value,
                   Diagnostics* sink, const std::string& at) {
  static_assert(N == kListCapacity);
  for (std::size_t i = 0; i < items.size() && count < N; ++i) {
    const std::string item = at + "/" + std::to_string(i);
    const JsonValue& entry = objectItem(items[i], sink, item);
    const int param = readParam(entry, "param", kind, kNothing, sink, item);
    if (param < 0) continue;
    tellReplacedEntry(list, count, origins, [&](const Entry& e) { return e.param == param; }, repeated, sink);
    origins[count] = item;
    Entry& out = list[count++];
    out.param = static_cast<std::uint8_t>(param);
    out.*value = readFloat(entry, valueKey, 0.0f, sink, item);
  }
}

// A list read from one member only.
template <typename Entry, std::size_t N, typename Value>
void readParamList(const Items& items, std::uint8_t& count, std::array<Entry, N>& list, std::string_view repeated,
                   MachineKind kind, std::string_view valueKey, Value Entry::*value, Diagnostics* sink,
                   const std::string& at) {
  Origins origins;
  readParamList(items, count, list, origins, repeated, kind, valueKey, value, sink, at);
}

// Where a step's locks and randomisations were read from: a step listed again appends to them.
struct StepOrigins {
  Origins locks;
  Origins rands;
};

void readStep(const JsonValue& value, Step& step, MachineKind kind, StepOrigins& origins, Diagnostics* sink,
              const std::string& pointer);

// A foreign destination still switches the modulator on, aimed at parameter 0.
std::uint8_t destOf(const JsonValue& object, MachineKind kind, Diagnostics* sink, const std::string& at) {
  const char* first = paramInfoAt(kind, 0).id;
  const int param = readParam(object, "dest", kind, jsonText(first != nullptr ? first : ""), sink, at);
  return static_cast<std::uint8_t>(param < 0 ? 0 : param);
}

void readLegacyLfo(const JsonValue& value, TrackLfo& lfo, MachineKind kind, Diagnostics* sink,
                   const std::string& at) {
  lfo.on = 1;
  lfo.dest = destOf(value, kind, sink, at);
  lfo.rate = readFloat(value, "rate", 1.0f, sink, at);
  lfo.shape = readName(value, "shape", {"sine", "tri", "sawup", "sawdown", "square", "random"}, sink, at);
  lfo.depth = readFloat(value, "depth", 0.0f, sink, at);
  lfo.trig = readName(value, "trig", {"free", "trig", "hold", "one", "half"}, sink, at);
  lfo.sync = readFlag(value, "sync", sink, at);
  lfo.rateDiv = wholeOf<std::uint8_t>(value, "rateDiv", {0, kLastDivision, 5}, sink, at);
}

void readLegacyModEnv(const JsonValue& value, TrackModEnv& env, MachineKind kind, Diagnostics* sink,
                      const std::string& at) {
  env.on = 1;
  env.dest = destOf(value, kind, sink, at);
  env.attack = readFloat(value, "attack", 0.0f, sink, at);
  env.hold = readFloat(value, "hold", 0.0f, sink, at);
  env.decay = readFloat(value, "decay", 0.2f, sink, at);
  env.depth = readFloat(value, "depth", 0.0f, sink, at);
  env.sync = readFlag(value, "sync", sink, at);
  env.atkDiv = wholeOf<std::uint8_t>(value, "atkDiv", {0, kLastDivision, 2}, sink, at);
  env.decDiv = wholeOf<std::uint8_t>(value, "decDiv", {0, kLastDivision, 5}, sink, at);
}

// The part's swing plays wherever a track's swing is negative, whatever its value; JSON holds no
// -inf, so that one is told as what the save writes.
float readTrackSwing(const JsonValue& value, Diagnostics* sink, const std::string& at) {
  const JsonValue* swing = findJsonMember(value, "swing");
  if (swing != nullptr && swing->kind == JsonKind::Number && std::isinf(swing->number) && swing->number < 0) {
    tellMoved(sink, at + "/swing", "Not a finite number", valueAsRead(*swing), "-1");
    return -1.0f;
  }
  return readFloat(value, "swing", -1.0f, sink, at);
}

void readTrack(const JsonValue& value, Part& part, Track& track, Diagnostics* sink, const std::string& at) {
  readText(value, "id", track.id, sink, at);
  // Any index outside the kit, like a missing one, leaves the track without a sound.
  track.soundIndex = wholeOf<std::int8_t>(value, "soundIndex", {-1, kLastTrack, -1, false, "no sound"}, sink, at);
  track.length = wholeOf<std::uint16_t>(value, "length", {0, kMaxLength, 16}, sink, at);
  track.rate = wholeOf<std::uint8_t>(value, "rate", {0, kMaxStepRate, kDefaultStepRate, false}, sink, at);
  track.chromatic = readFlag(value, "chromatic", sink, at);
  track.swing = readTrackSwing(value, sink, at);
  track.gain = readFloat(value, "gain", 1.0f, sink, at);
  track.pan = readFloat(value, "pan", 0.0f, sink, at);
  // 255 is how older files wrote "no group".
  const JsonValue* choke = findJsonMember(value, "chokeGroup");
  const bool noGroup = choke != nullptr && choke->kind == JsonKind::Number && choke->number == kNoChokeGroup;
  track.chokeGroup =
      noGroup ? kNoChokeGroup
              : wholeOf<std::uint8_t>(value, "chokeGroup",
                                      {0, kLastLegacyChokeGroup, kNoChokeGroup, false, "no group"}, sink, at);

  const MachineKind kind = kindOfTrack(part, track.soundIndex);
  const Items& lfos = itemsOf(value, "lfos", sink, at);
  for (std::size_t k = 0; k < lfos.size() && k < track.lfos.size(); ++k) {
    const std::string item = at + "/lfos/" + std::to_string(k);
    readLegacyLfo(objectItem(lfos[k], sink, item), track.lfos[k], kind, sink, item);
  }
  const Items& envs = itemsOf(value, "modEnvs", sink, at);
  for (std::size_t k = 0; k < envs.size() && k < track.modEnvs.size(); ++k) {
    const std::string item = at + "/modEnvs/" + std::to_string(k);
    readLegacyModEnv(objectItem(envs[k], sink, item), track.modEnvs[k], kind, sink, item);
  }
  readParamList(itemsOf(value, "trackRands", sink, at), track.trackRandCount, track.trackRands, kSecondRand, kind,
                "depth", &ParamRand::depth, sink, at + "/trackRands");

  // A step listed again at an index is read over the one before it: its members replace the
  // earlier one's, its locks and randomisations go after them. A save writes the two as one step,
  // so the repeat is told.
  const Items& steps = itemsOf(value, "steps", sink, at);
  std::array<bool, kStepsPerTrack> listed{};
  std::array<StepOrigins, kStepsPerTrack> origins;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const std::string item = at + "/steps/" + std::to_string(s);
    const JsonValue& element = objectItem(steps[s], sink, item);
    const std::int64_t index = readWhole(element, "i", {0, kLastStep, -1, false, kNothing}, sink, item);
    if (index < 0) continue;
    const auto which = static_cast<std::size_t>(index);
    if (listed[which])
      addWarning(sink, "not-kept", item,
                 "A step listed again at index " + std::to_string(index) +
                     " is read over the one before it; a save writes the two as one step");
    listed[which] = true;
    readStep(element, track.steps[which], kind, origins[which], sink, item);
  }
}

bool anyLegacyStepOn(const Part& part) {
  for (const Track& track : part.tracks) {
    for (const Step& step : track.steps) {
      if (step.on != 0) return true;
    }
  }
  return false;
}

void readLegacyLayers(const JsonValue& value, LayerSet& layers, Diagnostics* sink, const std::string& at) {
  layers.mode = readName(value, "mode", {"velocity", "roundrobin", "velrr"}, sink, at);
  const Items& zones = itemsOf(value, "zones", sink, at);
  for (std::size_t z = 0; z < zones.size() && layers.zoneCount < layers.slot.size(); ++z) {
    const std::string item = at + "/zones/" + std::to_string(z);
    const JsonValue& zone = objectItem(zones[z], sink, item);
    layers.slot[layers.zoneCount] = wholeOf<std::uint8_t>(zone, "slot", {0, kLastSampleSlot, 0}, sink, item);
    layers.velMax[layers.zoneCount] = wholeOf<std::uint8_t>(zone, "velMax", {0, kLastMidiValue, 127}, sink, item);
    ++layers.zoneCount;
  }
}

// A slice position: a fraction of the sample's length; anything else is told and reads as the
// nearest position it can be (0 for what is no number).
float readSlice(const JsonValue& slice, Diagnostics* sink, const std::string& at) {
  if (slice.kind != JsonKind::Number || std::isnan(slice.number)) {
    tellMoved(sink, at, kNotANumber, valueAsRead(slice), floatText(kSliceStart));
    return kSliceStart;
  }
  if (slice.number >= kSliceStart && slice.number <= kSliceEnd) return static_cast<float>(slice.number);
  const float position = slice.number < kSliceStart ? kSliceStart : kSliceEnd;
  tellMoved(sink, at, std::isfinite(slice.number) ? "Out of range" : "Not a finite number", valueAsRead(slice),
            floatText(position));
  return position;
}

void readSample(const JsonValue& value, SampleSlot& slot, Diagnostics* sink, const std::string& at) {
  if (value.kind == JsonKind::String) {
    readIntoField(slot.name, value.text, "name", sink, at);
    return;
  }
  const JsonValue& sample = objectItem(value, sink, at);
  readText(sample, "name", slot.name, sink, at);
  readTags(itemsOf(sample, "tags", sink, at), slot.tagCount, slot.tags, sink, at + "/tags");
  const Items& slices = itemsOf(sample, "slices", sink, at);
  for (std::size_t i = 0; i < slices.size() && slot.sliceCount < slot.slices.size(); ++i)
    slot.slices[slot.sliceCount++] = readSlice(slices[i], sink, at + "/slices/" + std::to_string(i));
  slot.src = wholeOf<std::uint8_t>(sample, "src", anyOf<std::uint8_t>(0), sink, at);
}

// An id read otherwise than written (cut to its field, or of another kind) may then be made anew
// when it came out empty or as another's: the words about it name the id the save writes.
void sayIdsAsSaved(const Part& part, Diagnostics& said, std::size_t firstFinding, const std::string& pointer) {
  constexpr std::string_view kSavedAs = " and saved as ";
  const auto idAt = [&](const std::string& at) -> const char* {
    for (std::size_t t = 0; t < kTracksPerPart; ++t)
      if (at == pointer + "/tracks/" + std::to_string(t) + "/id") return part.tracks[t].id;
    for (std::size_t s = 0; s < kSoundsPerPart; ++s)
      if (at == pointer + "/kit/sounds/" + std::to_string(s) + "/id") return part.sounds[s].id;
    return nullptr;
  };
  for (std::size_t i = firstFinding; i < said.size(); ++i) {
    Diagnostic& word = said[i];
    const std::size_t at = word.message.rfind(kSavedAs);
    const char* id = at != std::string::npos ? idAt(word.pointer) : nullptr;
    if (id != nullptr) word.message.replace(at + kSavedAs.size(), std::string::npos, writeJsonString(id));
  }
}

// What the file lists beyond what is in use: tracks past the count and sounds no track in use
// plays, those past the part's room among them.
void tellUnusedTracksAndSounds(const JsonValue& pattern, const JsonValue* kit, const Part& part, Diagnostics* sink,
                               const std::string& pointer) {
  const std::size_t inUse = std::min<std::size_t>(part.numTracks, kTracksPerPart);
  const JsonValue* tracks = findJsonMember(pattern, "tracks");
  const std::size_t listed = tracks != nullptr && tracks->kind == JsonKind::Array ? tracks->items.size() : 0;
  for (std::size_t t = inUse; t < listed; ++t)
    tellNotKept(sink, pointer + "/tracks/" + std::to_string(t),
                "A track past the " + std::to_string(inUse) + " in use plays nothing");

  const JsonValue* sounds = kit != nullptr && kit->kind == JsonKind::Object ? findJsonMember(*kit, "sounds") : nullptr;
  const std::size_t kitSounds = sounds != nullptr && sounds->kind == JsonKind::Array ? sounds->items.size() : 0;
  for (std::size_t s = 0; s < kitSounds; ++s) {
    const bool played = s < kSoundsPerPart && std::any_of(part.tracks.begin(), part.tracks.begin() + static_cast<std::ptrdiff_t>(inUse),
                                    [&](const Track& track) { return track.soundIndex == static_cast<int>(s); });
    if (!played) tellNotKept(sink, pointer + "/kit/sounds/" + std::to_string(s), "A sound no track in use plays");
  }
}

// Why a part opened with no track in use: nothing of it would play, and the save it would make
// holds no voice, which no open takes.
std::string noTrackReason(const JsonValue& root) {
  const JsonValue* patterns = findJsonMember(root, "patterns");
  if (patterns == nullptr || patterns->kind != JsonKind::Array || patterns->items.empty()) return "no pattern";
  const JsonValue* count = findJsonMember(patterns->items[0], "numTracks");
  if (count == nullptr) return "no \"numTracks\"";
  return "\"numTracks\" is " + valueAsRead(*count);
}

}  // namespace

bool readLegacyProject(const std::string& text, Project& project, std::string* error, Diagnostics* sink) {
  JsonValue root;
  std::string message;
  JsonParser parser(text);
  if (!parseJsonDocument(parser, root, message)) {
    if (error != nullptr) *error = message;
    return false;
  }
  return readLegacyDocument(root, project, error, sink);
}

bool readLegacyDocument(JsonValue& root, Project& project, std::string* error, Diagnostics* sink) {
  if (root.kind != JsonKind::Object) {
    if (error != nullptr) *error = "root is not an object";
    return false;
  }
  // Names go into the records and from there into the next save, which must be UTF-8.
  fitOpenedStrings(root, sink);

  project = Project{};
  initParts(&project.part, 1);
  readText(root, "name", project.name, sink, "");
  project.version = wholeOf<std::uint16_t>(root, "version", anyOf<std::uint16_t>(1), sink, "");
  readText(root, "author", project.author, sink, "");

  const Items& patterns = itemsOf(root, "patterns", sink, "");
  if (!patterns.empty()) {
    std::string failure;
    const JsonValue& pattern = objectItem(patterns[0], sink, "/patterns/0");
    if (!readLegacyPattern(pattern, project.part, &failure, sink, "/patterns/0")) {
      if (error != nullptr) *error = "pattern 0: " + failure;
      return false;
    }
  }
  project.partCount = 1;
  for (std::size_t p = 1; p < patterns.size(); ++p)
    tellNotKept(sink, "/patterns/" + std::to_string(p), "A pattern past the first plays nothing");
  if (project.part.numTracks == 0) {
    const std::string pointer = patterns.empty() ? "/patterns" : "/patterns/0/numTracks";
    const std::string why =
        "The project has no track in use (" + noTrackReason(root) + "); there is nothing this build can load";
    addError(sink, "no-tracks", pointer, why);
    if (error != nullptr) *error = why;
    return false;
  }

  const Items& samples = itemsOf(root, "samples", sink, "");
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::string at = "/samples/" + std::to_string(i);
    if (project.slotCount < project.slots.size())
      readSample(samples[i], project.slots[project.slotCount++], sink, at);
    else
      tellNotKept(sink, at, "A sample past the " + std::to_string(project.slots.size()) + " slots plays nothing");
  }
  return true;
}

bool readLegacyJson(const std::string& text, Part& part, std::string* error, Diagnostics* sink) {
  std::unique_ptr<Project> project = makeProjectRecord();
  if (!readLegacyProject(text, *project, error, sink)) return false;
  part = project->part;
  return true;
}

namespace {

// How many of the part's sounds the kit's list fills; the rest stay fresh records.
std::size_t soundsReadFrom(const JsonValue* kit) {
  if (kit == nullptr || kit->kind != JsonKind::Object) return 0;
  const JsonValue* sounds = findJsonMember(*kit, "sounds");
  return sounds != nullptr && sounds->kind == JsonKind::Array ? std::min(sounds->items.size(), kSoundsPerPart) : 0;
}

// A track in use may play a sound the kit does not hold (no kit, or a list too short): a fresh
// record, every parameter 0, and some parameters cannot be 0 (a hit of no length). The file has
// no member there, so nothing is told: such a sound plays and saves each parameter at the value
// nearest 0 that it takes.
void fitFreshSoundsInUse(Part& part, std::size_t soundsRead) {
  for (std::size_t t = 0; t < part.numTracks && t < part.tracks.size(); ++t) {
    const int index = part.tracks[t].soundIndex;
    if (index < 0 || static_cast<std::size_t>(index) < soundsRead || static_cast<std::size_t>(index) >= kSoundsPerPart)
      continue;
    Sound& sound = part.sounds[static_cast<std::size_t>(index)];
    const auto count = std::min<std::size_t>(paramCountForKind(sound.machine), kSoundParamCount);
    for (std::size_t p = 0; p < count; ++p) {
      const ParamInfo info = paramInfoAt(sound.machine, static_cast<int>(p));
      if (info.id != nullptr && info.id[0] != '\0')
        sound.params[p] = std::clamp(sound.params[p], info.minValue, info.maxValue);
    }
  }
}

// The reader's word about a member that it already replaced, if it said what plays there.
Diagnostic* playedWordAt(Diagnostics& said, const std::string& pointer) {
  for (auto word = said.rbegin(); word != said.rend(); ++word)
    if (word->pointer == pointer && word->message.rfind(kPlayedAndSavedAs) != std::string::npos) return &*word;
  return nullptr;
}

}  // namespace

// A value the reader replaced may still be out of the range the controls give (a length read as
// 0, a NaN target read as 0): the member keeps one word, naming what the file holds there and
// what finally plays and is saved. JSON has no infinity, and a current file's open says so of
// one: so does this.
void bringLegacyPartIntoRange(Part& part, const JsonValue& root, Diagnostics* sink) {
  Diagnostics moved;
  bringOpenedPartIntoRange(part, OpenedForm::Legacy, sink != nullptr ? &moved : nullptr, &root);
  for (Diagnostic& finding : moved) {
    const std::size_t played = finding.message.rfind(kPlayedAndSavedAs);
    if (Diagnostic* earlier = played != std::string::npos ? playedWordAt(*sink, finding.pointer) : nullptr) {
      const std::size_t at = earlier->message.rfind(kPlayedAndSavedAs) + kPlayedAndSavedAs.size();
      earlier->message.replace(at, std::string::npos, finding.message.substr(played + kPlayedAndSavedAs.size()));
      continue;
    }
    const JsonValue* read = valueAtPointer(root, finding.pointer);
    const bool infinite = read != nullptr && read->kind == JsonKind::Number && std::isinf(read->number) &&
                          finding.message.starts_with("Out of range (" + valueAsRead(*read) + ")") &&
                          played != std::string::npos;
    if (infinite)
      tellMoved(sink, finding.pointer, "Not a finite number", valueAsRead(*read),
                finding.message.substr(played + kPlayedAndSavedAs.size()));
    else
      sink->push_back(std::move(finding));
  }
}

bool readLegacyPattern(const JsonValue& pattern, Part& part, std::string* error, Diagnostics* sink,
                       const std::string& pointer) {
  const std::size_t firstFinding = sink != nullptr ? sink->size() : 0;
  readText(pattern, "name", part.name, sink, pointer);
  const JsonValue* kit = findJsonMember(pattern, "kit");
  const std::string kitPointer = pointer + "/kit";
  if (kit != nullptr && !readLegacyKit(objectItem(*kit, sink, kitPointer), part, error, sink, kitPointer))
    return false;
  readLegacyPatternBody(pattern, part, sink, pointer);
  fitFreshSoundsInUse(part, soundsReadFrom(kit));
  if (kit != nullptr && kit->kind == JsonKind::Object) {
    if (const JsonValue* macros = findJsonMember(*kit, "macros"))
      readLegacyMacros(*macros, part, sink, kitPointer + "/macros");
  }
  if (part.numTracks > 0) tellUnusedTracksAndSounds(pattern, kit, part, sink, pointer);

  const int assigned = assignUniqueIds(part);
  if (assigned > 0) {
    addInfo(sink, "ids-assigned-by-index", pointer,
            std::to_string(assigned) + " voice and sound ids were made from track order and names");
    if (sink != nullptr) sayIdsAsSaved(part, *sink, firstFinding, pointer);
  }
  part.muteMask = wholeOf<std::uint8_t>(pattern, "muteMask", anyOf<std::uint8_t>(0), sink, pointer);
  return true;
}

bool readLegacyKit(const JsonValue& kit, Part& part, std::string* error, Diagnostics* sink,
                   const std::string& pointer) {
  readText(kit, "name", part.kitName, sink, pointer);
  part.kitVersion = wholeOf<std::uint16_t>(kit, "version", anyOf<std::uint16_t>(1), sink, pointer);
  readText(kit, "author", part.kitAuthor, sink, pointer);
  if (findJsonMember(kit, "tags") != nullptr) {
    part.kitTagCount = 0;
    readTags(itemsOf(kit, "tags", sink, pointer), part.kitTagCount, part.kitTags, sink, pointer + "/tags");
  }

  const Items& sounds = itemsOf(kit, "sounds", sink, pointer);
  for (std::size_t i = 0; i < sounds.size() && i < part.sounds.size(); ++i) {
    std::string failure;
    const std::string at = pointer + "/sounds/" + std::to_string(i);
    if (!readLegacySound(objectItem(sounds[i], sink, at), part.sounds[i], &failure, sink, at)) {
      if (error != nullptr) *error = "sound " + std::to_string(i) + " " + failure;
      return false;
    }
  }
  return true;
}

void readLegacyPatternBody(const JsonValue& pattern, Part& part, Diagnostics* sink, const std::string& pointer) {
  part.bpm = readFloat(pattern, "bpm", 120.0f, sink, pointer);
  part.swing = readFloat(pattern, "swing", 50.0f, sink, pointer);
  part.length = wholeOf<std::uint16_t>(pattern, "length", {0, kMaxLength, 16}, sink, pointer);
  // A count at or below zero is no track in use; the read refuses it and says why. A count past
  // the eight tracks plays them all, however far past it is.
  const JsonValue* count = findJsonMember(pattern, "numTracks");
  const bool number = count != nullptr && count->kind == JsonKind::Number;
  if (number && count->number < 1.0) {
    part.numTracks = 0;
  } else if (number && count->number > static_cast<double>(kTracksPerPart)) {
    part.numTracks = static_cast<std::uint8_t>(kTracksPerPart);
    tellMoved(sink, pointer + "/numTracks", std::isfinite(count->number) ? "Out of range" : "Not a finite number",
              valueAsRead(*count), std::to_string(kTracksPerPart));
  } else {
    part.numTracks =
        wholeOf<std::uint8_t>(pattern, "numTracks", {1, static_cast<int>(kTracksPerPart), 0}, sink, pointer);
  }
  part.accentAmount = readFloat(pattern, "accentAmount", 0.0f, sink, pointer);
  part.accentEvery = wholeOf<std::uint8_t>(pattern, "accentEvery", anyOf<std::uint8_t>(4), sink, pointer);
  part.accentCurve = readFloat(pattern, "accentCurve", 0.5f, sink, pointer);

  // A flag: anything but 0 and 1 plays, and saves, as the one it is nearer.
  const JsonValue* edited = findJsonMember(pattern, "grooveEdited");
  part.grooveEdited = edited != nullptr && edited->kind == JsonKind::Number && edited->number > 0.5 ? 1 : 0;
  if (edited != nullptr && !(edited->kind == JsonKind::Number && (edited->number == 0.0 || edited->number == 1.0))) {
    const bool number = edited->kind == JsonKind::Number && !std::isnan(edited->number);
    const bool between = number && edited->number > 0.0 && edited->number < 1.0;
    const std::string_view why = !number                           ? kNotANumber
                                 : between                         ? "Not a whole number"
                                 : std::isfinite(edited->number)   ? "Out of range"
                                                                   : "Not a finite number";
    tellMoved(sink, pointer + "/grooveEdited", why, valueAsRead(*edited), std::to_string(part.grooveEdited));
  }

  const Items& tracks = itemsOf(pattern, "tracks", sink, pointer);
  for (std::size_t t = 0; t < tracks.size() && t < part.tracks.size(); ++t) {
    const std::string at = pointer + "/tracks/" + std::to_string(t);
    readTrack(objectItem(tracks[t], sink, at), part, part.tracks[t], sink, at);
  }
  if (edited == nullptr) part.grooveEdited = anyLegacyStepOn(part) ? 1 : 0;
}

void readLegacyMacros(const JsonValue& macros, Part& part, Diagnostics* sink, const std::string& pointer) {
  if (macros.kind != JsonKind::Array) {
    tellReplaced(sink, pointer, macros, kNothing);
    return;
  }
  for (std::size_t m = 0; m < macros.items.size() && m < part.macros.size(); ++m) {
    const std::string at = pointer + "/" + std::to_string(m);
    const JsonValue& value = objectItem(macros.items[m], sink, at);
    Macro& macro = part.macros[m];
    readText(value, "name", macro.name, sink, at);
    macro.value = readFloat(value, "value", 0.0f, sink, at);
    const Items& dests = itemsOf(value, "dests", sink, at);
    Origins origins;
    for (std::size_t d = 0; d < dests.size() && macro.destCount < macro.dests.size(); ++d) {
      const std::string item = at + "/dests/" + std::to_string(d);
      const JsonValue& dest = objectItem(dests[d], sink, item);
      const std::int64_t track = readWhole(dest, "track", {0, kLastTrack, -1, false, kNothing}, sink, item);
      if (track < 0) continue;
      const MachineKind kind = kindOfTrack(part, part.tracks[static_cast<std::size_t>(track)].soundIndex);
      const int param = readParam(dest, "param", kind, kNothing, sink, item);
      if (param < 0) continue;
      const MacroDest read{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(param),
                           readFloat(dest, "target", 0.0f, sink, item)};
      // Saves name a destination by its track's voice and the parameter of the sound it plays,
      // and keep one destination of each, the later. (A part with no track in use is refused, so
      // nothing is told of it.)
      if (part.numTracks > 0 && track >= part.numTracks)
        tellNotKept(sink, item, "A destination on a track not in use plays nothing");
      else if (part.numTracks > 0 && part.tracks[static_cast<std::size_t>(track)].soundIndex < 0)
        tellNotKept(sink, item, "A destination on a track without a sound plays nothing");
      else if (part.numTracks > 0)
        tellReplacedEntry(macro.dests, macro.destCount, origins,
                          [&](const MacroDest& e) { return e.track == read.track && e.param == read.param; },
                          kSecondDest, sink);
      origins[macro.destCount] = item;
      macro.dests[macro.destCount++] = read;
    }
  }
}

bool readLegacySound(const JsonValue& value, Sound& sound, std::string* error, Diagnostics* sink,
                     const std::string& pointer) {
  const JsonValue* named = findJsonMember(value, "machine");
  const std::string machine = named != nullptr && named->kind == JsonKind::String ? named->text : "drum";
  MachineKind kind = MachineKind::Drum;
  if (!machineKindFromName(machine.c_str(), kind) || machine.find('\0') != std::string::npos) {
    if (error != nullptr) {
      *error = "(\"" + jsonStringOr(value, "name", "") + "\") uses unknown machine \"" + machine + "\"";
      if (const char* note = retiredMachineNote(machine.c_str())) *error += std::string(": ") + note;
    }
    return false;
  }
  if (named != nullptr && named->kind != JsonKind::String)
    tellReplaced(sink, pointer + "/machine", *named, jsonText(machine));

  resetSound(sound, kind);
  sound.layers = LayerSet{};
  sound.velDestCount = 0;
  readText(value, "id", sound.id, sink, pointer);
  readText(value, "name", sound.name, sink, pointer);

  const JsonValue* params = findJsonMember(value, "params");
  if (params != nullptr && params->kind != JsonKind::Object) {
    tellReplaced(sink, pointer + "/params", *params, kDefaults);
  } else if (params != nullptr) {
    for (const JsonMember& member : params->members) {
      const int index = paramIndex(kind, member.key);
      if (index < 0) continue;
      float& slot = sound.params[static_cast<std::size_t>(index)];
      slot = floatOf(member.value, slot, sink, childPointer(pointer + "/params", member.key));
    }
  }
  const JsonValue* layers = findJsonMember(value, "layers");
  if (layers != nullptr) {
    const std::string at = pointer + "/layers";
    readLegacyLayers(objectItem(*layers, sink, at), sound.layers, sink, at);
  }
  readParamList(itemsOf(value, "velDests", sink, pointer), sound.velDestCount, sound.velDests, kSecondRoute, kind,
                "depth", &VelocityDest::depth, sink, pointer + "/velDests");
  return true;
}

void readLegacyStep(const JsonValue& value, Step& step, MachineKind kind, Diagnostics* sink,
                    const std::string& pointer) {
  StepOrigins origins;
  readStep(value, step, kind, origins, sink, pointer);
}

namespace {

void readStep(const JsonValue& value, Step& step, MachineKind kind, StepOrigins& origins, Diagnostics* sink,
              const std::string& pointer) {
  step.on = 1;
  step.muted = readFlag(value, "muted", sink, pointer);
  step.slide = readFlag(value, "slide", sink, pointer);
  step.note = wholeOf<std::uint8_t>(value, "note", {0, kLastMidiValue, 60}, sink, pointer);
  step.velocity = wholeOf<std::uint8_t>(value, "velocity", {0, kLastMidiValue, 100}, sink, pointer);
  step.micro = wholeOf<std::int8_t>(value, "micro", {kMicroEarliest, kMicroLatest, 0}, sink, pointer);
  step.lengthTicks = wholeOf<std::uint16_t>(value, "lengthTicks", anyOf<std::uint16_t>(1), sink, pointer);

  readParamList(itemsOf(value, "locks", sink, pointer), step.lockCount, step.locks, origins.locks, kSecondLock, kind,
                "value", &StepLock::value, sink, pointer + "/locks");
  readParamList(itemsOf(value, "rands", sink, pointer), step.randCount, step.rands, origins.rands, kSecondRand, kind,
                "depth", &ParamRand::depth, sink, pointer + "/rands");

  step.randVel = readFloat(value, "randVel", 0.0f, sink, pointer);
  step.randTime = readFloat(value, "randTime", 0.0f, sink, pointer);
  step.randPan = readFloat(value, "randPan", 0.0f, sink, pointer);
  step.panLocked = readFlag(value, "panLocked", sink, pointer);
  step.panValue = readFloat(value, "panValue", 0.0f, sink, pointer);

  if (const JsonValue* found = findJsonMember(value, "retrig")) {
    const std::string at = pointer + "/retrig";
    const JsonValue& retrig = objectItem(*found, sink, at);
    step.retrigCount = wholeOf<std::uint8_t>(retrig, "count", anyOf<std::uint8_t>(0), sink, at);
    step.rateTicks = wholeOf<std::uint16_t>(retrig, "rateTicks", anyOf<std::uint16_t>(0), sink, at);
    step.velCurve = wholeOf<std::int8_t>(retrig, "velCurve", anyOf<std::int8_t>(0), sink, at);
  }
}

}  // namespace

}  // namespace tavi::tm
