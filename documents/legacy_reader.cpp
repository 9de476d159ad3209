/*
 * Fills a fresh project record from JSON text of the older format, reading its first pattern and
 * its sample list. Parameters are named by text ids that mean something only for a given machine,
 * so the order is fixed: the kit's sounds first, then the tracks that point at them, then the
 * macros that point at the tracks. Numbers that are missing or out of range are clamped or
 * replaced by a default, and list entries beyond a record's capacity are dropped. Reading fails
 * for text that does not parse, a root that is not an object, or a sound with an unknown machine.
 * The list readers append at the record's current count, so they expect records that start out
 * empty.
 */
#include "documents/legacy_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "clip/told_values.h"
#include "documents/document_numbers.h"
#include "documents/opened_text.h"
#include "documents/project_state.h"
#include "engine/edits/unique_ids.h"
#include "engine/machine_kind_names.h"
#include "engine/model/copy_bounded.h"
#include "engine/param_catalogue.h"
#include "storage/json_parser.h"

namespace tavi::tm {
namespace {

// Ranges the engine indexes its tables by. Older files were written without
// checks, so every whole number is brought into its range here, before any
// track count or index reaches the engine.
constexpr int kMaxStepRate = 5;
constexpr int kDefaultStepRate = 1;
constexpr int kLastLegacyChokeGroup = 7;
// Inclusive bounds, as clampedOr and withinOr take them, hence the one less than the count.
constexpr int kLastSampleSlot = static_cast<int>(kSampleSlotCount) - 1;
constexpr int kLastMidiValue = 127;
constexpr int kMicroEarliest = -64;
constexpr int kMicroLatest = 63;
constexpr int kLastDivision = 9;
// A length may equal the step count, while a step index stops one short of it at kLastStep.
constexpr int kMaxLength = static_cast<int>(kStepsPerTrack);
constexpr int kLastStep = static_cast<int>(kStepsPerTrack) - 1;
constexpr int kLastTrack = static_cast<int>(kTracksPerPart) - 1;

using Items = std::vector<JsonValue>;

// The elements of an array member; anything else is an empty list.
const Items& itemsOf(const JsonValue& object, std::string_view key) {
  // Static, because the function returns a reference: the empty list has to outlive the call. In
  // the other case the reference points into `object` and is valid as long as that value is.
  static const Items kNoItems;
  const JsonValue* value = findJsonMember(object, key);
  return value != nullptr && value->kind == JsonKind::Array ? value->items : kNoItems;
}

// A member of another kind counts as absent, so the text "12" is not read as 12.
std::optional<double> numberOf(const JsonValue& object, std::string_view key) {
  const JsonValue* value = findJsonMember(object, key);
  if (value == nullptr || value->kind != JsonKind::Number) return std::nullopt;
  return value->number;
}

// A whole number truncated toward zero and clamped to lo..hi; the fallback
// when absent, not finite or beyond the 32-bit range.
template <typename T>
T clampedOr(const JsonValue& object, std::string_view key, T fallback, int lo, int hi) {
  const std::optional<double> number = numberOf(object, key);
  if (!number) return fallback;
  // The 32-bit check comes before the clamp, so the two limits act differently. For a note with
  // range 0..127 and fallback 60, 200.9 becomes 200 and then 127, but 5000000000 gives 60.
  const std::optional<std::int64_t> whole = truncatedWithin(*number, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max());
  if (!whole) return fallback;
  return static_cast<T>(std::clamp<std::int64_t>(*whole, lo, hi));
}

// A whole number truncated toward zero, when it is one and lies within lo..hi.
std::optional<std::int64_t> wholeWithin(const JsonValue& object, std::string_view key, std::int64_t lo,
                                        std::int64_t hi) {
  const std::optional<double> number = numberOf(object, key);
  return number ? truncatedWithin(*number, lo, hi) : std::nullopt;
}

// A whole number truncated toward zero; the fallback when it falls outside lo..hi.
template <typename T>
T withinOr(const JsonValue& object, std::string_view key, T fallback, std::int64_t lo, std::int64_t hi) {
  // Unlike clampedOr, this never moves a value to the nearest bound: a rate of 9 with range 0..5
  // and fallback 1 gives 1, not 5. It suits numbers that select something, where a neighbouring
  // value would mean something else.
  const std::optional<std::int64_t> whole = wholeWithin(object, key, lo, hi);
  return whole ? static_cast<T>(*whole) : fallback;
}

// A whole number that fits the field's type, else the fallback.
template <typename T>
T wholeOr(const JsonValue& object, std::string_view key, T fallback) {
  // The limits of T make the later cast lossless: 256 for an 8-bit field yields the fallback
  // instead of wrapping to 0.
  return withinOr<T>(object, key, fallback, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
}

std::uint8_t flagOr(const JsonValue& object, std::string_view key, bool fallback) {
  return jsonBoolOr(object, key, fallback) ? 1 : 0;
}

// The array's size is deduced from the field itself, so the bound passed on cannot disagree with
// it. A missing member is copied as empty text and so replaces what the field held.
template <std::size_t N>
void readText(const JsonValue& object, std::string_view key, char (&field)[N]) {
  copyBounded(field, jsonStringOr(object, key, "").c_str(), static_cast<std::uint32_t>(N));
}

// The combined index of a parameter id of the machine, or -1 for a foreign id.
int paramIndex(MachineKind kind, const std::string& id) {
  // The lookup takes a C string, which ends at the first NUL. Without this test, an id with a NUL
  // and more text after it would match the parameter named by its first part.
  if (id.find('\0') != std::string::npos) return -1;
  const int index = paramIndexById(kind, id.c_str());
  // Callers index sound.params with the result and store it in a byte, so an index at or past
  // kSoundParamCount is refused like an unknown id.
  return index >= 0 && static_cast<std::size_t>(index) < kSoundParamCount ? index : -1;
}

int paramOf(const JsonValue& object, std::string_view key, MachineKind kind) {
  return paramIndex(kind, jsonStringOr(object, key, ""));
}

// Tracks name their parameters in the catalogue of the sound they play; a
// track without a sound uses the drum machine's.
MachineKind kindOfTrack(const Part& part, int soundIndex) {
  if (soundIndex < 0 || static_cast<std::size_t>(soundIndex) >= part.sounds.size()) return MachineKind::Drum;
  return part.sounds[static_cast<std::size_t>(soundIndex)].machine;
}

// Appends (param, depth) entries whose parameter the machine has, up to the list's capacity.
void readRands(const Items& items, std::uint8_t& count, std::array<ParamRand, kListCapacity>& list,
               MachineKind kind) {
  // A full list ends the loop, but a foreign parameter is only skipped and takes no room: if the
  // first entry is foreign, the second lands in position 0.
  for (const JsonValue& item : items) {
    if (count >= list.size()) break;
    const int param = paramOf(item, "param", kind);
    if (param < 0) continue;
    list[count++] = ParamRand{static_cast<std::uint8_t>(param), floatMemberOr(item, "depth", 0.0f)};
  }
}

// The position of the name in the list of names a file may give; the first for any other text.
std::uint8_t nameIndex(const std::string& name, std::initializer_list<std::string_view> names) {
  // The position found is the number stored in the record, so the order of each caller's list is
  // part of the format. In the modulator's trigger list "hold" gives 2; reordering that list would
  // change what existing files load as.
  std::uint8_t index = 0;
  for (const std::string_view candidate : names) {
    if (name == candidate) return index;
    ++index;
  }
  return 0;
}

// A foreign destination still switches the modulator on, aimed at parameter 0.
std::uint8_t destOf(const JsonValue& object, MachineKind kind) {
  const int param = paramOf(object, "dest", kind);
  return static_cast<std::uint8_t>(param < 0 ? 0 : param);
}

// An entry's presence in the list is what switches the modulator on; no on/off member is read. An
// unknown shape or trigger name becomes the first of its list, and a rateDiv of 12 is clamped to
// 9, while a missing one becomes 5.
void readLegacyLfo(const JsonValue& value, TrackLfo& lfo, MachineKind kind) {
  lfo.on = 1;
  lfo.dest = destOf(value, kind);
  lfo.rate = floatMemberOr(value, "rate", 1.0f);
  lfo.shape = nameIndex(jsonStringOr(value, "shape", "sine"), {"sine", "tri", "sawup", "sawdown", "square", "random"});
  lfo.depth = floatMemberOr(value, "depth", 0.0f);
  lfo.trig = nameIndex(jsonStringOr(value, "trig", "free"), {"free", "trig", "hold", "one", "half"});
  lfo.sync = flagOr(value, "sync", false);
  lfo.rateDiv = clampedOr<std::uint8_t>(value, "rateDiv", 5, 0, kLastDivision);
}

// As with the LFO, being listed means being on. The two divisions have different defaults, 2 for
// the attack and 5 for the decay.
void readLegacyModEnv(const JsonValue& value, TrackModEnv& env, MachineKind kind) {
  env.on = 1;
  env.dest = destOf(value, kind);
  env.attack = floatMemberOr(value, "attack", 0.0f);
  env.hold = floatMemberOr(value, "hold", 0.0f);
  env.decay = floatMemberOr(value, "decay", 0.2f);
  env.depth = floatMemberOr(value, "depth", 0.0f);
  env.sync = flagOr(value, "sync", false);
  env.atkDiv = clampedOr<std::uint8_t>(value, "atkDiv", 2, 0, kLastDivision);
  env.decDiv = clampedOr<std::uint8_t>(value, "decDiv", 5, 0, kLastDivision);
}

// The part's sounds must already be read, since they decide which parameter names this track
// understands.
void readTrack(const JsonValue& value, Part& part, Track& track) {
  readText(value, "id", track.id);
  // Any index outside the kit, like a missing one, leaves the track without a sound.
  track.soundIndex = withinOr<std::int8_t>(value, "soundIndex", -1, -1, kLastTrack);
  track.length = clampedOr<std::uint16_t>(value, "length", 16, 0, kMaxLength);
  // Rate and choke group fall back where length is clamped: an overlong track is shortened to the
  // grid, but choke group 8 becomes no group at all rather than group 7.
  track.rate = withinOr<std::uint8_t>(value, "rate", kDefaultStepRate, 0, kMaxStepRate);
  track.chromatic = flagOr(value, "chromatic", false);
  track.swing = floatMemberOr(value, "swing", -1.0f);
  track.gain = floatMemberOr(value, "gain", 1.0f);
  track.pan = floatMemberOr(value, "pan", 0.0f);
  track.chokeGroup = withinOr<std::uint8_t>(value, "chokeGroup", kNoChokeGroup, 0, kLastLegacyChokeGroup);

  // Resolved after soundIndex is set and used for the modulators, the random depths and the step
  // locks below, so they all read names from the same catalogue.
  const MachineKind kind = kindOfTrack(part, track.soundIndex);
  const Items& lfos = itemsOf(value, "lfos");
  // Entries beyond the track's capacity are ignored, and modulators the file does not list keep
  // the state they had.
  for (std::size_t k = 0; k < lfos.size() && k < track.lfos.size(); ++k) readLegacyLfo(lfos[k], track.lfos[k], kind);
  const Items& envs = itemsOf(value, "modEnvs");
  for (std::size_t k = 0; k < envs.size() && k < track.modEnvs.size(); ++k) {
    readLegacyModEnv(envs[k], track.modEnvs[k], kind);
  }
  readRands(itemsOf(value, "trackRands"), track.trackRandCount, track.trackRands, kind);

  // The list is sparse: each element gives its own position in "i", and one without a valid
  // position is dropped. An "i" of 3.9 selects step 3. If two elements give the same position, the
  // later one overwrites the plain values but its locks are added after the earlier one's.
  for (const JsonValue& element : itemsOf(value, "steps")) {
    const std::optional<std::int64_t> index = wholeWithin(element, "i", 0, kLastStep);
    if (index) readLegacyStep(element, track.steps[static_cast<std::size_t>(*index)], kind);
  }
}

// Looks at all tracks of the part, including those past numTracks.
bool anyLegacyStepOn(const Part& part) {
  for (const Track& track : part.tracks) {
    for (const Step& step : track.steps) {
      if (step.on != 0) return true;
    }
  }
  return false;
}

// Zones are appended in file order at zoneCount, so the caller passes an emptied set. Values out
// of range are clamped, not dropped: a velMax of 200 becomes 127, and the zone stays.
void readLegacyLayers(const JsonValue& value, LayerSet& layers) {
  layers.mode = nameIndex(jsonStringOr(value, "mode", "velocity"), {"velocity", "roundrobin", "velrr"});
  for (const JsonValue& zone : itemsOf(value, "zones")) {
    if (layers.zoneCount >= layers.slot.size()) break;
    layers.slot[layers.zoneCount] = clampedOr<std::uint8_t>(zone, "slot", 0, 0, kLastSampleSlot);
    layers.velMax[layers.zoneCount] = clampedOr<std::uint8_t>(zone, "velMax", 127, 0, kLastMidiValue);
    ++layers.zoneCount;
  }
}

// A sample is either a bare string, its name, or an object with details. The string form returns
// early and leaves tags, slices and src as they were.
void readSample(const JsonValue& value, SampleSlot& slot) {
  if (value.kind == JsonKind::String) {
    copyBounded(slot.name, value.text.c_str(), sizeof slot.name);
    return;
  }
  readText(value, "name", slot.name);
  for (const JsonValue& tag : itemsOf(value, "tags")) {
    if (slot.tagCount >= kTagCapacity) break;
    // A tag that is not text still takes its place, as an empty one, so the tags after it keep
    // their positions. Slices below do the same with 0.
    copyBounded(slot.tags[slot.tagCount++], tag.kind == JsonKind::String ? tag.text.c_str() : "", kShortTextBytes);
  }
  for (const JsonValue& slice : itemsOf(value, "slices")) {
    if (slot.sliceCount >= slot.slices.size()) break;
    const float position = slice.kind == JsonKind::Number ? finiteFloat(slice.number).value_or(0.0f) : 0.0f;
    slot.slices[slot.sliceCount++] = position;
  }
  slot.src = withinOr<std::uint8_t>(value, "src", 0, 0, 255);
}

}  // namespace

// The project is left untouched if the text does not parse or the root is not an object. A failure
// inside the pattern comes after the reset, so the project then holds a partial read and should
// not be used.
bool readLegacyProject(const std::string& text, Project& project, std::string* error, Diagnostics* sink) {
  JsonValue root;
  std::string message;
  JsonParser parser(text);
  if (!parseJsonDocument(parser, root, message)) {
    if (error != nullptr) *error = message;
    return false;
  }
  if (root.kind != JsonKind::Object) {
    if (error != nullptr) *error = "root is not an object";
    return false;
  }
  // Names go into the records and from there into the next save, which must be UTF-8.
  fitOpenedStrings(root, sink);

  // Everything below appends to counts or leaves absent members alone, so the old contents have to
  // go first.
  project = Project{};
  initParts(&project.part, 1);
  readText(root, "name", project.name);
  project.version = wholeOr<std::uint16_t>(root, "version", 1);
  readText(root, "author", project.author);

  const Items& patterns = itemsOf(root, "patterns");
  // Patterns after the first are not read. A file without any still succeeds, with the part as
  // initParts left it.
  if (!patterns.empty()) {
    std::string failure;
    if (!readLegacyPattern(patterns[0], project.part, &failure, sink, "/patterns/0")) {
      if (error != nullptr) *error = "pattern 0: " + failure;
      return false;
    }
  }
  project.partCount = 1;

  const Items& samples = itemsOf(root, "samples");
  for (const JsonValue& sample : samples) {
    // Each element takes the next slot whatever its kind, so positions in the file's list remain
    // slot numbers.
    if (project.slotCount >= project.slots.size()) break;
    readSample(sample, project.slots[project.slotCount++]);
  }
  return true;
}

// Reads into a temporary project, so `part` changes only on success. The samples and the project's
// own names are discarded with it.
bool readLegacyJson(const std::string& text, Part& part, std::string* error, Diagnostics* sink) {
  std::unique_ptr<Project> project = makeProjectRecord();
  if (!readLegacyProject(text, *project, error, sink)) return false;
  part = project->part;
  return true;
}

// Expects an initialised part. `pointer` is the pattern's place in the document and prefixes the
// places given in diagnostics.
bool readLegacyPattern(const JsonValue& pattern, Part& part, std::string* error, Diagnostics* sink,
                       const std::string& pointer) {
  readText(pattern, "name", part.name);
  const JsonValue* kit = findJsonMember(pattern, "kit");
  // The kit comes before the body because tracks look up their sounds' machines while being read.
  if (kit != nullptr && !readLegacyKit(*kit, part, error, sink, pointer + "/kit")) return false;
  readLegacyPatternBody(pattern, part);
  if (kit != nullptr) {
    // Macros belong to the kit in the file but are read last: their destinations name a track, and
    // the parameter is looked up through that track's soundIndex, which the body has just set.
    if (const JsonValue* macros = findJsonMember(*kit, "macros")) readLegacyMacros(*macros, part);
  }

  // Runs once tracks and names are in place, since the ids it makes are derived from them. The
  // message is added only when at least one id was made.
  const int assigned = assignUniqueIds(part);
  if (assigned > 0) {
    addInfo(sink, "ids-assigned-by-index", pointer,
            std::to_string(assigned) + " voice and sound ids were made from track order and names");
  }
  part.muteMask = wholeOr<std::uint8_t>(pattern, "muteMask", 0);
  return true;
}

// Stops at the first sound that cannot be read, leaving the earlier ones already stored in the
// part.
bool readLegacyKit(const JsonValue& kit, Part& part, std::string* error, Diagnostics* sink,
                   const std::string& pointer) {
  readText(kit, "name", part.kitName);
  part.kitVersion = wholeOr<std::uint16_t>(kit, "version", 1);
  readText(kit, "author", part.kitAuthor);
  const JsonValue* tags = findJsonMember(kit, "tags");
  if (tags != nullptr && tags->kind == JsonKind::Array) {
    // Emptied only when the file has a tag array; without one the part keeps the tags it had.
    part.kitTagCount = 0;
    for (const JsonValue& tag : tags->items) {
      if (part.kitTagCount >= kTagCapacity) break;
      copyBounded(part.kitTags[part.kitTagCount++], tag.kind == JsonKind::String ? tag.text.c_str() : "",
                  kShortTextBytes);
    }
  }

  const Items& sounds = itemsOf(kit, "sounds");
  // A sound keeps its position from the file, because that is the number a track's soundIndex
  // refers to.
  for (std::size_t i = 0; i < sounds.size() && i < part.sounds.size(); ++i) {
    std::string failure;
    if (!readLegacySound(sounds[i], part.sounds[i], &failure, sink, pointer + "/sounds/" + std::to_string(i))) {
      // Each level puts its place in front of the message. With the pattern's prefix, a bad third
      // sound reads: pattern 0: sound 2 ("Kick") uses unknown machine "abc".
      if (error != nullptr) *error = "sound " + std::to_string(i) + " " + failure;
      return false;
    }
  }
  return true;
}

// Needs the part's sounds in place, as readTrack does.
void readLegacyPatternBody(const JsonValue& pattern, Part& part) {
  part.bpm = floatMemberOr(pattern, "bpm", 120.0f);
  part.swing = floatMemberOr(pattern, "swing", 50.0f);
  part.length = clampedOr<std::uint16_t>(pattern, "length", 16, 0, kMaxLength);
  // Kept independent of the track list: tracks beyond this number are still read into the part.
  part.numTracks = clampedOr<std::uint8_t>(pattern, "numTracks", 0, 0, static_cast<int>(kTracksPerPart));
  part.accentAmount = floatMemberOr(pattern, "accentAmount", 0.0f);
  part.accentEvery = wholeOr<std::uint8_t>(pattern, "accentEvery", 4);
  part.accentCurve = floatMemberOr(pattern, "accentCurve", 0.5f);

  const JsonValue* edited = findJsonMember(pattern, "grooveEdited");
  // Counts as edited only for a number above 0.5: 1 gives 1, while 0.5 or a JSON true gives 0.
  part.grooveEdited = edited != nullptr && edited->kind == JsonKind::Number && edited->number > 0.5 ? 1 : 0;

  const Items& tracks = itemsOf(pattern, "tracks");
  for (std::size_t t = 0; t < tracks.size() && t < part.tracks.size(); ++t) {
    readTrack(tracks[t], part, part.tracks[t]);
  }
  // Only a file that lacks the member has it derived from the steps, which is why this waits until
  // the tracks are read. A member of the wrong kind stays 0.
  if (edited == nullptr) part.grooveEdited = anyLegacyStepOn(part) ? 1 : 0;
}

// Expects the tracks to be read already. A macro keeps its position from the file; its
// destinations close up when an invalid one is skipped.
void readLegacyMacros(const JsonValue& macros, Part& part) {
  if (macros.kind != JsonKind::Array) return;
  for (std::size_t m = 0; m < macros.items.size() && m < part.macros.size(); ++m) {
    const JsonValue& value = macros.items[m];
    Macro& macro = part.macros[m];
    readText(value, "name", macro.name);
    macro.value = floatMemberOr(value, "value", 0.0f);
    for (const JsonValue& dest : itemsOf(value, "dests")) {
      if (macro.destCount >= macro.dests.size()) break;
      // A destination with no valid track is dropped, not clamped, as clamping would aim the macro
      // at a different track.
      const std::optional<std::int64_t> track = wholeWithin(dest, "track", 0, kLastTrack);
      if (!track) continue;
      const MachineKind kind = kindOfTrack(part, part.tracks[static_cast<std::size_t>(*track)].soundIndex);
      const int param = paramOf(dest, "param", kind);
      if (param < 0) continue;
      macro.dests[macro.destCount++] = MacroDest{static_cast<std::uint8_t>(*track), static_cast<std::uint8_t>(param),
                                                 floatMemberOr(dest, "target", 0.0f)};
    }
  }
}

bool readLegacySound(const JsonValue& value, Sound& sound, std::string* error, Diagnostics* sink,
                     const std::string& pointer) {
  const std::string machine = jsonStringOr(value, "machine", "drum");
  MachineKind kind = MachineKind::Drum;
  // The NUL test serves the same purpose as in paramIndex: the name is looked up as a C string, so
  // text after a NUL would go unnoticed. This check precedes every write, so a failed sound is
  // left unchanged.
  if (!machineKindFromName(machine.c_str(), kind) || machine.find('\0') != std::string::npos) {
    if (error != nullptr) {
      *error = "(\"" + jsonStringOr(value, "name", "") + "\") uses unknown machine \"" + machine + "\"";
      if (const char* note = retiredMachineNote(machine.c_str())) *error += std::string(": ") + note;
    }
    return false;
  }

  // Must precede the parameters: each slot then holds the machine's default, which stays for
  // parameters the file omits or gives as something other than a number.
  resetSound(sound, kind);
  // The zone and velocity readers below append at these counts, so both start from zero.
  sound.layers = LayerSet{};
  sound.velDestCount = 0;
  readText(value, "id", sound.id);
  readText(value, "name", sound.name);

  const JsonValue* params = findJsonMember(value, "params");
  if (params != nullptr && params->kind == JsonKind::Object) {
    for (const JsonMember& member : params->members) {
      const int index = paramIndex(kind, member.key);
      // A parameter the machine does not have is skipped without a diagnostic, unlike a known one
      // whose value is not a number.
      if (index < 0) continue;
      float& slot = sound.params[static_cast<std::size_t>(index)];
      if (member.value.kind != JsonKind::Number) {
        // The older format keeps nothing for the next save: the default plays and is saved.
        tellMoved(sink, childPointer(pointer + "/params", member.key), "Not a number", valueAsRead(member.value),
                  floatText(slot));
      } else {
        slot = documentFloat(member.value.number, slot);
      }
    }
  }
  const JsonValue* layers = findJsonMember(value, "layers");
  if (layers != nullptr && layers->kind == JsonKind::Object) {
    readLegacyLayers(*layers, sound.layers);
  }
  for (const JsonValue& route : itemsOf(value, "velDests")) {
    if (sound.velDestCount >= sound.velDests.size()) break;
    const int param = paramOf(route, "param", kind);
    if (param < 0) continue;
    sound.velDests[sound.velDestCount++] =
        VelocityDest{static_cast<std::uint8_t>(param), floatMemberOr(route, "depth", 0.0f)};
  }
  return true;
}

// A step listed in the file is on; silence is expressed by leaving it out or by "muted". Values
// that fit a range are clamped, so a micro of -70 becomes -64, while a lengthTicks of 70000
// exceeds 16 bits and falls back to 1.
void readLegacyStep(const JsonValue& value, Step& step, MachineKind kind) {
  step.on = 1;
  step.muted = flagOr(value, "muted", false);
  step.slide = flagOr(value, "slide", false);
  step.note = clampedOr<std::uint8_t>(value, "note", 60, 0, kLastMidiValue);
  step.velocity = clampedOr<std::uint8_t>(value, "velocity", 100, 0, kLastMidiValue);
  step.micro = clampedOr<std::int8_t>(value, "micro", 0, kMicroEarliest, kMicroLatest);
  step.lengthTicks = wholeOr<std::uint16_t>(value, "lengthTicks", 1);

  // Lock parameters are resolved for the machine of the track's sound, and foreign ones are
  // skipped without using up capacity.
  for (const JsonValue& lock : itemsOf(value, "locks")) {
    if (step.lockCount >= step.locks.size()) break;
    const int param = paramOf(lock, "param", kind);
    if (param < 0) continue;
    step.locks[step.lockCount++] = StepLock{static_cast<std::uint8_t>(param), floatMemberOr(lock, "value", 0.0f)};
  }
  readRands(itemsOf(value, "rands"), step.randCount, step.rands, kind);

  step.randVel = floatMemberOr(value, "randVel", 0.0f);
  step.randTime = floatMemberOr(value, "randTime", 0.0f);
  step.randPan = floatMemberOr(value, "randPan", 0.0f);
  step.panLocked = flagOr(value, "panLocked", false);
  step.panValue = floatMemberOr(value, "panValue", 0.0f);

  // Without this member the step's retrigger fields keep their earlier values. Inside it, numbers
  // that do not fit become 0: a velCurve of 200 exceeds the signed byte and gives 0, not 127.
  if (const JsonValue* retrig = findJsonMember(value, "retrig")) {
    step.retrigCount = wholeOr<std::uint8_t>(*retrig, "count", 0);
    step.rateTicks = wholeOr<std::uint16_t>(*retrig, "rateTicks", 0);
    step.velCurve = wholeOr<std::int8_t>(*retrig, "velCurve", 0);
  }
}

}  // namespace tavi::tm
