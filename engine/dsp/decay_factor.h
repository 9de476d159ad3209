#pragma once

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

}  // namespace tavi::tm
