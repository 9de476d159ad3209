#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tavi::tm {

// A linear fade to silence, applied block by block. A voice fades its machine
// out with one when it is choked and its whole output with another when an
// endless tail is cut; once the gain has run out the ramp reports `done` and
// everything after that point is silent.
struct FadeRamp {
  std::uint8_t active = 0;
  std::uint8_t done = 0;
  float gain = 1.0f;
  float step = 0.0f;  // gain lost per sample
};

// A short fade's length in whole frames: `seconds` at `rate`, rounded, and at
// least one frame.
inline std::int32_t fadeFrames(double rate, double seconds) noexcept {
  const double frames = std::round(seconds * rate);
  if (!(frames >= 1.0)) return 1;
  return frames < 1e9 ? static_cast<std::int32_t>(frames) : 1000000000;
}

// A ramp that falls from full gain to silence over `seconds` at `sampleRate`
// (at least one sample).
inline FadeRamp fadeOver(double sampleRate, double seconds) noexcept {
  return FadeRamp{1, 0, 1.0f, static_cast<float>(1.0 / std::max(sampleRate * seconds, 1.0))};
}

// Multiplies `frames` samples of `left` (and `right`, when given) by the
// falling gain. When the gain runs out the rest of the block is zeroed and the
// ramp ends as done; otherwise it stays active with the gain it reached.
inline void rampGain(FadeRamp& ramp, float* left, float* right, int frames) noexcept {
  int i = 0;
  bool ranOut = false;
  float gain = ramp.gain;  // in a local: a store to the samples must not make every step wait on memory
  while (i < frames) {
    left[i] *= gain;
    if (right != nullptr) right[i] *= gain;
    ++i;
    gain -= ramp.step;
    if (gain <= 0.0f) {
      ranOut = true;
      break;
    }
  }
  ramp.gain = gain;
  if (!ranOut) return;
  ramp.gain = 0.0f;
  std::fill(left + i, left + frames, 0.0f);
  if (right != nullptr) std::fill(right + i, right + frames, 0.0f);
  ramp.active = 0;
  ramp.done = 1;
}

}  // namespace tavi::tm
