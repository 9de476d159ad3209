/*
 * Turns one row of the constant kit table into a complete Part: sounds and track settings first,
 * then the gain trim, the room, the step patterns and the row's finish hook, and after those the
 * macros and the ids. Later stages read what earlier ones left behind: the trim covers only tracks
 * already counted, and the macros look parameters up by the machine of the sound a track points
 * at. Nothing is cached between calls.
 */
#include "documents/kits/builtin_kits.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "documents/kits/builtin_kit_table.h"
#include "documents/kits/set_sound_param.h"
#include "engine/edits/unique_ids.h"
#include "engine/model/copy_bounded.h"
#include "engine/param_catalogue.h"

namespace tavi::tm {
namespace {

// Step velocities of the pattern letters: accent, normal, ghost.
constexpr std::uint8_t kAccentVelocity = 118;
constexpr std::uint8_t kNormalVelocity = 96;
constexpr std::uint8_t kGhostVelocity = 56;

// The three macros every built-in kit offers, each reaching every track whose
// sound has the parameter.
struct KitMacro {
  const char* name;
  const char* param;
  float target;
};
constexpr KitMacro kKitMacros[] = {
    {"Room", "space_mix", 0.45f},
    {"Body", "bleed", 0.2f},
    {"Grit", "dist_amt", 0.9f},
};

void addSound(Part& part, std::size_t i, const FactoryKitSound& kit) {
  Sound& sound = part.sounds[i];
  resetSound(sound, kit.machine);
  copyBounded(sound.name, kit.name, sizeof sound.name);
  // Parameter ids are resolved per machine, so the overrides have to follow the reset to the kit's
  // machine.
  for (const KitParamValue& p : kit.params) setSoundParam(sound, p.id, p.value);

  Track& track = part.tracks[i];
  track.soundIndex = static_cast<std::int8_t>(i);
  track.gain = kit.gain;
  track.pan = kit.pan;
  track.chromatic = kit.chromatic ? 1 : 0;
  // The count only grows, to one past the highest track filled: a kit of six sounds ends with 6.
  if (part.numTracks < i + 1) part.numTracks = static_cast<std::uint8_t>(i + 1);

  if (kit.machine != MachineKind::Sample) return;
  for (const KitZone& zone : kit.zones) {
    if (sound.layers.zoneCount >= sound.layers.slot.size()) break;
    sound.layers.slot[sound.layers.zoneCount] = zone.slot;
    sound.layers.velMax[sound.layers.zoneCount] = zone.velMax;
    ++sound.layers.zoneCount;
  }
  // Keeps the slot parameter in agreement with the first zone.
  if (sound.layers.zoneCount > 0) setSoundParam(sound, "slot", sound.layers.slot[0]);
}

void setPattern(Track& track, const char* pattern) {
  if (pattern == nullptr) return;
  // Ends at the shorter of the text and the step array. With "X.o", step 0 gets 118, step 1 stays
  // untouched and step 2 gets 56.
  for (std::size_t s = 0; s < track.steps.size() && pattern[s] != '\0'; ++s) {
    std::uint8_t velocity = 0;
    switch (pattern[s]) {
      case 'X': velocity = kAccentVelocity; break;
      case 'x': velocity = kNormalVelocity; break;
      case 'o': velocity = kGhostVelocity; break;
      default: continue;
    }
    track.steps[s].on = 1;
    track.steps[s].velocity = velocity;
  }
}

void addMacros(Part& part) {
  for (std::size_t m = 0; m < std::size(kKitMacros); ++m) {
    const KitMacro& kit = kKitMacros[m];
    Macro& macro = part.macros[m];
    macro.value = 0.0f;
    macro.destCount = 0;
    // Tracks beyond the room in dests are left out, so lower-numbered tracks win.
    for (std::size_t t = 0; t < part.numTracks && t < part.tracks.size() && macro.destCount < macro.dests.size();
         ++t) {
      const int soundIndex = part.tracks[t].soundIndex;
      if (soundIndex < 0 || static_cast<std::size_t>(soundIndex) >= part.sounds.size()) continue;
      const int param = paramIndexById(part.sounds[static_cast<std::size_t>(soundIndex)].machine, kit.param);
      if (param < 0) continue;
      macro.dests[macro.destCount++] =
          MacroDest{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(param), kit.target};
    }
    // A macro that reaches no track keeps the name it had, with value 0 and no destinations.
    if (macro.destCount > 0) copyBounded(macro.name, kit.name, sizeof macro.name);
  }
}

Part buildKit(const FactoryKit& kit) {
  Part part{};
  copyBounded(part.kitName, kit.name, sizeof part.kitName);
  copyBounded(part.kitAuthor, "Tavimorra", sizeof part.kitAuthor);
  for (const char* tag : kit.tags) {
    if (part.kitTagCount >= kTagCapacity) break;
    copyBounded(part.kitTags[part.kitTagCount++], tag, kShortTextBytes);
  }

  std::size_t i = 0;
  for (const FactoryKitSound& sound : kit.sounds) {
    if (i >= part.sounds.size()) break;
    addSound(part, i++, sound);
  }
  part.bpm = kit.bpm;
  part.swing = kit.swing;
  part.length = 16;

  if (kit.trimExponent != 0.0f) {
    // An exponent of -0.3 gives a factor of about 0.5, so a gain of 0.8 becomes about 0.4.
    const float trim = std::pow(10.0f, kit.trimExponent);
    for (std::size_t t = 0; t < part.numTracks; ++t) part.tracks[t].gain *= trim;
  }
  if (kit.roomSends.size() > 0) {
    applyKitRoom(part, kit.roomA, kit.roomB, kit.roomDamp, kit.roomMixScale,
                 std::span<const KitRoomSend>(kit.roomSends.begin(), kit.roomSends.size()));
  }

  i = 0;
  for (const FactoryKitSound& sound : kit.sounds) {
    if (i >= part.tracks.size()) break;
    setPattern(part.tracks[i++], sound.pattern);
  }
  // Runs after everything the table sets, so it can override any of it, and before the macros,
  // which see its changes.
  if (kit.finish != nullptr) kit.finish(part);
  return part;
}

}  // namespace

int factoryKitCount() { return kFactoryKitCount; }

Part buildFactoryKit(int index) {
  // This default part gets neither macros nor unique ids.
  if (index < 0 || index >= kFactoryKitCount) return Part{};
  Part part = buildKit(factoryKits[static_cast<std::size_t>(index)]);
  addMacros(part);
  assignUniqueIds(part);
  return part;
}

}  // namespace tavi::tm
