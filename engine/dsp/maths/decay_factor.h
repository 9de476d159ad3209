#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/dsp/maths/denormal_guard.h"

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

// decayed() with the settling left out (Settle false), for a stretch over
// which neverSettles has shown that the settling would not fire: the same
// bits, with two operations fewer for each step to wait on.
template <bool Settle>
inline float decayedIf(float value, double factor) noexcept {
  if constexpr (Settle) {
    return decayed(value, factor);
  } else {
    return static_cast<float>(static_cast<double>(value) * factor);
  }
}

// Runs steps.template operator()<Settle>() with Settle as `settles`: a loop
// of decay steps written once, built with and without the settling.
template <class Steps>
inline void withSettling(bool settles, const Steps& steps) noexcept {
  if (settles) {
    steps.template operator()<true>();
  } else {
    steps.template operator()<false>();
  }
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

// True when `count` steps of decayed() from `value` by `factor` never settle:
// every step stays above settledBelow, or the value is +0 and stays +0. The
// steps fall no lower than value x factor^count, less their rounding to
// float (under 2^-24 a step), which 1 % covers for any run this engine takes.
// factor^count is at least 1 - count (1 - factor), which mostly settles it
// without working the power out.
inline bool neverSettles(float value, double factor, int count) noexcept {
  if (!(factor >= 0.0 && factor < 1.0)) return false;
  if (std::bit_cast<std::uint32_t>(value) == 0) return true;
  const double least = static_cast<double>(settledBelow) / 0.99;
  if (static_cast<double>(value) * (1.0 - count * (1.0 - factor)) > least) return true;
  double power = 1.0;
  double square = factor;
  for (int c = count; c > 0; c >>= 1) {
    if ((c & 1) != 0) power *= square;
    square *= square;
  }
  return static_cast<double>(value) * power > least;
}

}  // namespace tavi::tm
