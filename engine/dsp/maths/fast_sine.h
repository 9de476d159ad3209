#pragma once

#include <cmath>
#include <cstdint>

namespace tavi::tm {

namespace fast_sine_detail {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double twoPi = 2.0 * pi;
inline constexpr double turnsPerRadian = 1.0 / twoPi;
inline constexpr double largestTurns = 1.0e12;  // beyond this the reduction itself loses precision

// True when fastSine can take `x` itself rather than hand it to std::sin.
inline bool inRange(double x) noexcept { return std::fabs(x * turnsPerRadian) < largestTurns; }

// The polynomial path of fastSine for an `x` in range; straight-line
// arithmetic (the folds are selects), so a loop of it runs in vector lanes.
inline double polynomialSine(double x) noexcept {
  constexpr double halfPi = 0.5 * pi;
  constexpr double roundingShift = 6755399441055744.0;  // 1.5 x 2^52: adding it rounds to a whole number
  const double turns = x * turnsPerRadian;
  // Into [-pi, pi] by the nearest whole turn (rounded by the shift, no
  // conversion to an integer and back), then folded into [-pi/2, pi/2] by
  // sin(pi - r) = sin(r).
  const double whole = (turns + roundingShift) - roundingShift;
  double r = x - whole * twoPi;
  r = r > halfPi ? pi - r : r;
  r = r < -halfPi ? -pi - r : r;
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

}  // namespace fast_sine_detail

// sin(x) for the drum oscillators, which need a fresh sine of a moving (or
// phase-modulated) argument every sample. Within about 1e-11 of std::sin, far
// below what the float sample it becomes can hold, at a fraction of the
// library call's cost.
inline double fastSine(double x) noexcept {
  if (!fast_sine_detail::inRange(x)) return std::sin(x);  // also NaN and infinity
  return fast_sine_detail::polynomialSine(x);
}

// fastSine of `count` values in place, exactly as one at a time: when all
// are in range (the usual case) the polynomial goes over them in vector
// lanes, otherwise each takes fastSine's own road.
inline void fastSineRun(double* x, int count) noexcept {
  int outside = 0;
  for (int i = 0; i < count; ++i) outside |= fast_sine_detail::inRange(x[i]) ? 0 : 1;
  if (outside != 0) {
    for (int i = 0; i < count; ++i) x[i] = fastSine(x[i]);
    return;
  }
  for (int i = 0; i < count; ++i) x[i] = fast_sine_detail::polynomialSine(x[i]);
}

}  // namespace tavi::tm
