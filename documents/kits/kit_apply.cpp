#include "documents/kits/kit_apply.h"

#include <cstddef>
#include <cstring>

#include "engine/edits/machine_change.h"
#include "engine/edits/unique_ids.h"

namespace tavi::tm {
namespace {

void copyKitFields(Part& part, const Part& kit) {
  part.sounds = kit.sounds;
  part.macros = kit.macros;
  std::memcpy(part.kitName, kit.kitName, sizeof part.kitName);
  part.kitVersion = kit.kitVersion;
  std::memcpy(part.kitAuthor, kit.kitAuthor, sizeof part.kitAuthor);
  std::memcpy(part.kitTags, kit.kitTags, sizeof part.kitTags);
  part.kitTagCount = kit.kitTagCount;
}

// Everything of a track but its steps and its length, which belong to the groove.
void copyTrackSettings(Track& track, const Track& kit) {
  std::memcpy(track.id, kit.id, sizeof track.id);
  track.rate = kit.rate;
  track.chromatic = kit.chromatic;
  track.swing = kit.swing;
  track.soundIndex = kit.soundIndex;
  track.gain = kit.gain;
  track.pan = kit.pan;
  track.chokeGroup = kit.chokeGroup;
  track.lfos = kit.lfos;
  track.modEnvs = kit.modEnvs;
  track.trackRandCount = kit.trackRandCount;
  track.trackRands = kit.trackRands;
}

// The sound a track plays, or null when its index names none.
const Sound* playedSound(const Part& part, const Track& track) {
  if (track.soundIndex < 0 || static_cast<std::size_t>(track.soundIndex) >= part.sounds.size()) return nullptr;
  return &part.sounds[static_cast<std::size_t>(track.soundIndex)];
}

}  // namespace

void applyKitToPart(Part& part, const Part& kit) {
  const bool grooveMoves = part.grooveEdited == 0 && countSetSteps(kit) > 0;
  if (!grooveMoves) {
    // The kept steps' locks and randomisations name the parameters of the
    // sound each track played so far; carry them to the kit's sound.
    for (std::size_t t = 0; t < part.tracks.size(); ++t) {
      const Sound* before = playedSound(part, part.tracks[t]);
      const Sound* after = playedSound(kit, kit.tracks[t]);
      if (before == nullptr || after == nullptr) continue;
      const ParamCarry carry(before->machine, after->machine);
      for (Step& step : part.tracks[t].steps) carry.carryStep(step);
    }
  }

  copyKitFields(part, kit);
  part.numTracks = kit.numTracks;
  for (std::size_t t = 0; t < part.tracks.size(); ++t) copyTrackSettings(part.tracks[t], kit.tracks[t]);

  if (grooveMoves) {
    for (std::size_t t = 0; t < part.tracks.size(); ++t) {
      part.tracks[t].steps = kit.tracks[t].steps;
      part.tracks[t].length = kit.tracks[t].length;
    }
    part.length = kit.length;
    part.swing = kit.swing;
    part.bpm = kit.bpm;
    part.seed = kit.seed;
  }
  assignUniqueIds(part);
  ++part.kitLoads;
}

int countSetSteps(const Part& part) {
  int count = 0;
  for (const Track& track : part.tracks) {
    for (const Step& step : track.steps) count += step.on != 0 ? 1 : 0;
  }
  return count;
}

}  // namespace tavi::tm
