#pragma once

#include <algorithm>
#include <cmath>

#include "engine/dsp/denormal_guard.h"

namespace tavi::tm {

// Shortest decay time in seconds: keeps the per-sample factor finite at 0.
inline constexpr double shortestDecaySeconds = 0.0001;

// Per-sample factor of an exponential decay whose time constant is `seconds`.
// Worked out in double once per block; the envelopes multiply by it per sample.
// A NaN time takes the shortest decay, so a runaway modulation sum ends the
// note instead of holding the voice forever.
inline double decayFactor(double seconds, double rate) noexcept {
  return std::exp(-1.0 / ((seconds > shortestDecaySeconds ? seconds : shortestDecaySeconds) * rate));
}

// One step of a decay, in double as the envelopes want it. Values too small to
// hear settle to 0, so a long note never runs its envelopes on denormals.
inline float decayed(float value, double factor) noexcept {
  return settleTiny(static_cast<float>(static_cast<double>(value) * factor));
}

// How many more steps of a decay by `factor` are certain to leave `value`
// above `floor`, with every step's rounding to float counted in; 0 when none
// are, or when the numbers cannot be trusted. At most 65536.
inline int stepsSurelyAbove(float value, double factor, float floor) noexcept {
  constexpr double most = 65536.0;
  // Each step rounds down by at most 2^-24 of the value: over the most steps
  // that is under 0.4 %, so a 1 % margin over the floor covers it.
  constexpr double margin = 1.01;
  if (!(value > floor) || !(factor > 0.0 && factor < 1.0)) return 0;
  const double steps = std::log(floor * margin / value) / std::log(factor);
  if (!(steps > 0.0)) return 0;
  return static_cast<int>(std::min(steps, most));
}

}  // namespace tavi::tm
