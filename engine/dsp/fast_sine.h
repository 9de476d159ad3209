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
  const double turns = x * turnsPerRadian;
  if (!(std::fabs(turns) < largestTurns)) return std::sin(x);  // also NaN and infinity
  // Into [-pi, pi] by the nearest whole turn (a conversion, not a floor call),
  // then folded into [-pi/2, pi/2] by sin(pi - r) = sin(r).
  const auto whole = static_cast<std::int64_t>(turns + (turns < 0.0 ? -0.5 : 0.5));
  double r = x - static_cast<double>(whole) * twoPi;
  if (r > halfPi) r = pi - r;
  if (r < -halfPi) r = -pi - r;
  // Taylor series to the 15th power; the first term left out is below 7e-12
  // at pi/2 and positive, so the result never passes 1. Evaluated in pairs so
  // the multiplications overlap.
  const double z = r * r;
  const double z2 = z * z;
  const double p =
      (-1.0 / 6.0 + 1.0 / 120.0 * z) +
      z2 * ((-1.0 / 5040.0 + 1.0 / 362880.0 * z) +
            z2 * ((-1.0 / 39916800.0 + 1.0 / 6227020800.0 * z) + z2 * (-1.0 / 1307674368000.0)));
  return r + r * z * p;
}

}  // namespace tavi::tm
