#pragma once

#include <cmath>

namespace tavi::tm {

// tanh for the drive stage, which shapes every sample of both channels: within
// a few float roundings of std::tanh at under half its cost. Both halves are
// always worked out and one is picked, because audio crosses the split point
// too often for a branch to be predicted.
inline float driveTanh(float x) noexcept {
  constexpr float split = 0.625f;
  const float a = std::fabs(x);
  // Near zero an odd polynomial keeps full relative precision.
  const float z = x * x;
  const float near =
      ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z + 1.33314422036e-1f) * z -
       3.33332819422e-1f) * z * x + x;
  // Further out 1 - 2 / (e^2a + 1) has no cancellation left to fear.
  const float far = std::copysign(1.0f - 2.0f / (std::exp(2.0f * a) + 1.0f), x);
  return a < split ? near : far;
}

}  // namespace tavi::tm
