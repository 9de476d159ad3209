#pragma once

#include <cmath>

namespace tavi::tm {

// A retrigger or an interrupted reversed note would jump from the old level
// to the new note's start. Instead the old level is added as an offset that
// decays with this time constant, short enough not to smear the new attack.
inline constexpr double declickSeconds = 0.003;

// Below this magnitude a declick offset is over and becomes exactly 0.
inline constexpr float declickFloor = 1e-6f;

// Per-sample decay factor of a declick offset at `sampleRate`.
inline float declickCoefficient(double sampleRate) noexcept {
  return static_cast<float>(std::exp(-1.0 / (sampleRate * declickSeconds)));
}

// Adds the decaying `offset` to `frames` samples of `x` and leaves it decayed.
// With no buffer the offset only decays, so the unused side of a mono render
// runs out together with the side that is heard.
inline void addDeclick(float* x, int frames, float& offset, float coef) noexcept {
  float o = offset;  // in a local: a store to x must not make every step wait on memory
  for (int i = 0; i < frames && o != 0.0f; ++i) {
    if (x != nullptr) x[i] += o;
    o *= coef;
    if (std::fabs(o) < declickFloor) o = 0.0f;
  }
  offset = o;
}

}  // namespace tavi::tm
