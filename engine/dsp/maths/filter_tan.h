#pragma once

#include <cmath>

namespace tavi::tm {

// tan(x) for the tuning of per-sample filter sweeps, |x| < pi/2, within about
// 1e-6 relative of std::tan at a fraction of its cost: the VA filter and the
// drum exciters retune every sample, where std::tan alone took half the VA's
// time. Above pi/4 it folds through tan(x) = 1 / tan(pi/2 - x).
inline float filterTan(float x) noexcept {
  constexpr float quarterPi = 0.78539816f;
  constexpr double halfPi = 1.5707963267948966;
  const float a = std::fabs(x);
  const bool folded = a > quarterPi;
  const float r = folded ? static_cast<float>(halfPi - static_cast<double>(a)) : a;
  const float z = r * r;
  // Odd minimax polynomial for tan on [0, pi/4].
  const float p = ((((9.38540185543e-3f * z + 3.11992232697e-3f) * z + 2.44301354525e-2f) * z + 5.34112807005e-2f) * z +
                   1.33387994085e-1f) *
                      z +
                  3.33331568548e-1f;
  const float t = p * z * r + r;
  return std::copysign(folded ? 1.0f / t : t, x);
}

}  // namespace tavi::tm
