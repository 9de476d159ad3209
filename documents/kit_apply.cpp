/*
 * Lays a kit over an existing part. The sounds, macros and settings of every track slot are
 * replaced each time, while steps, lengths, tempo, swing and seed change only under a condition.
 * The kit is only read, and the part's ids are settled once all copying is done.
 */
#include "documents/kit_apply.h"

#include <cstddef>
#include <cstring>

#include "engine/unique_ids.h"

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

}  // namespace

void applyKitToPart(Part& part, const Part& kit) {
  copyKitFields(part, kit);
  part.numTracks = kit.numTracks;
  for (std::size_t t = 0; t < part.tracks.size(); ++t) copyTrackSettings(part.tracks[t], kit.tracks[t]);

  // An edited groove is kept, and a kit without a single set step leaves the part's pattern alone,
  // where copying it would blank every track.
  if (part.grooveEdited == 0 && countSetSteps(kit) > 0) {
    for (std::size_t t = 0; t < part.tracks.size(); ++t) {
      part.tracks[t].steps = kit.tracks[t].steps;
      part.tracks[t].length = kit.tracks[t].length;
    }
    part.length = kit.length;
    part.swing = kit.swing;
    part.bpm = kit.bpm;
    part.seed = kit.seed;
  }
  // Has to come last, since copyTrackSettings has just overwritten the track ids with the kit's
  // own.
  assignUniqueIds(part);
}

int countSetSteps(const Part& part) {
  int count = 0;
  for (const Track& track : part.tracks) {
    for (const Step& step : track.steps) count += step.on != 0 ? 1 : 0;
  }
  return count;
}

}  // namespace tavi::tm
