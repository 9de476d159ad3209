#include "editor/audition_level.h"

#include <algorithm>
#include <cmath>

#include "engine/host/preview_hand_over.h"

namespace tavi {

void levelAudition(std::span<float> samples, float gain) noexcept {
  float factor = gain >= 0.0f ? std::min(gain, 2.0f) : 0.0f;
  float peak = 0.0f;
  for (const float x : samples) peak = std::max(peak, std::fabs(x));
  // A preview that would clip is played as loud as it can be without it, its shape kept: distortion the groove never
  // plays would mislead whoever is shaping the sound. The product is checked as the callback forms it, so rounding
  // cannot carry the loudest sample one step past full scale.
  if (peak * factor * tm::previewLevel > 1.0f) {
    factor = 1.0f / (peak * tm::previewLevel);
    while (peak * factor * tm::previewLevel > 1.0f) factor = std::nextafter(factor, 0.0f);
  }
  if (factor != 1.0f)
    for (float& x : samples) x *= factor;
}

}  // namespace tavi
