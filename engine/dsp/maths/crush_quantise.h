#pragma once

#include <algorithm>
#include <cmath>

namespace tavi::tm {

// Quantiser levels per unit for a bit depth: 2^bits / 2, bits held to 1..16.
inline float crushLevels(float bits) noexcept { return std::exp2(std::clamp(bits, 1.0f, 16.0f)) * 0.5f; }

// Rounds to the nearest whole number, halves away from zero: the same result
// as std::round, but inline, because the crusher calls it for every sample.
// Float arithmetic only: conversions to an integer and back would cost more
// than everything else here.
inline float roundHalfAway(float v) noexcept {
  constexpr float allWhole = 8388608.0f;  // 2^23: every float this large is whole
  const float a = std::fabs(v);
  if (!(a < allWhole)) return v;
  // Adding 2^23 rounds to a whole number, halves to even; the only results
  // that differ from halves away are the halves that went down.
  const float nearest = (a + allWhole) - allWhole;
  const float r = nearest + (a - nearest == 0.5f ? 1.0f : 0.0f);
  return std::copysign(r, v);
}

// Rounds x to the grid of `levels` steps per unit, halves away from zero.
inline float crushToLevels(float x, float levels) noexcept { return roundHalfAway(levels * x) / levels; }

// The same with the step 1 / levels worked out once per block: identical for
// whole bit depths (powers of two), within a rounding step otherwise.
inline float crushToGrid(float x, float levels, float step) noexcept { return roundHalfAway(levels * x) * step; }

// Bit-crush quantiser: 16 bits gives steps of 1/32768, 1 bit steps of 1.
inline float crushQuantise(float x, float bits) noexcept { return crushToLevels(x, crushLevels(bits)); }

}  // namespace tavi::tm
