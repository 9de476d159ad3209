#pragma once

#include <cmath>
#include <cstdint>

namespace tavi::tm {

// sin(x) for the drum oscillators, which need a fresh sine of a moving (or
// phase-modulated) argument every sample. Within about 1e-11 of std::sin, far
// below what the float sample it becomes can hold, at a fraction of the
// library call's cost.
inline double fastSine(double x) noexcept {
  constexpr double pi = 3.14159265358979323846;
  constexpr double twoPi = 2.0 * pi;
  constexpr double halfPi = 0.5 * pi;
  constexpr double turnsPerRadian = 1.0 / twoPi;
  constexpr double largestTurns = 1.0e12;  // beyond this the reduction itself loses precision
  constexpr double roundingShift = 6755399441055744.0;  // 1.5 x 2^52: adding it rounds to a whole number
  const double turns = x * turnsPerRadian;
  if (!(std::fabs(turns) < largestTurns)) return std::sin(x);  // also NaN and infinity
  // Into [-pi, pi] by the nearest whole turn (rounded by the shift, no
  // conversion to an integer and back), then folded into [-pi/2, pi/2] by
  // sin(pi - r) = sin(r).
  const double whole = (turns + roundingShift) - roundingShift;
  double r = x - whole * twoPi;
  if (r > halfPi) r = pi - r;
  if (r < -halfPi) r = -pi - r;
  // Odd polynomial to the 13th power fitted to sin over [-pi/2, pi/2]; its
  // largest error there is under 5e-12 and its top stays below 1. Evaluated
  // in pairs so the multiplications overlap.
  const double z = r * r;
  const double z2 = z * z;
  const double p = (-0.16666666656176654 + 0.00833333279321431 * z) +
                   z2 * ((-0.00019841174966443438 + 2.754983232352496e-06 * z) +
                         z2 * (-2.4776123197985917e-08 + 1.200977483735188e-10 * z));
  return r + r * z * p;
}

}  // namespace tavi::tm
