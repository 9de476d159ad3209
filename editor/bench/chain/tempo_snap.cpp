/*
 * Finds the nearest tempo division by scanning a table of lengths in beats, each scaled to seconds
 * at the given tempo.
 */
#include "editor/bench/chain/tempo_snap.h"

#include <cmath>

#include "engine/dsp/core/tempo_division.h"

namespace tavi {

int snapToDivision(float seconds, double bpm) {
  const double beat = 60.0 / (bpm > 0.0 ? bpm : 120.0);
  const double t = seconds;
  int best = 0;
  double bestDistance = std::fabs(beat * tm::tempoDivisionBeats[0] - t);
  for (int k = 1; k < tm::tempoDivisionCount; ++k) {
    const double distance = std::fabs(beat * tm::tempoDivisionBeats[k] - t);
    // A NaN time fails this test throughout, which leaves 0.
    if (distance < bestDistance) {
      best = k;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace tavi
