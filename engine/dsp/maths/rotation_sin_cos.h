#pragma once

#include <cmath>

namespace tavi::tm {

// sin(x) and cos(x) of a per-sample phase step, for oscillators that turn a
// sine and cosine pair by it each sample and retune on every control block:
// within an ulp or so of std::sin and std::cos, without a library call. Up to
// pi/4 (about 1/8 of the sample rate) a Taylor series stops far below a
// double's resolution, a shorter one up to 1/4; larger steps, NaN and
// infinity go to the library.
namespace rotation_detail {

inline constexpr double quarterPi = 0.7853981633974483;
inline constexpr double shortReach = 0.25;

// Terms of sin(x) / x and of cos(x) in powers of z = x^2, highest first:
// (-1)^k / (2k + 1)! and (-1)^k / (2k)!.
inline constexpr double sinTerms[] = {1.0 / 355687428096000.0, -1.0 / 1307674368000.0, 1.0 / 6227020800.0,
                                      -1.0 / 39916800.0,       1.0 / 362880.0,          -1.0 / 5040.0,
                                      1.0 / 120.0,             -1.0 / 6.0,              1.0};
inline constexpr double cosTerms[] = {-1.0 / 6402373705728000.0, 1.0 / 20922789888000.0, -1.0 / 87178291200.0,
                                      1.0 / 479001600.0,         -1.0 / 3628800.0,       1.0 / 40320.0,
                                      -1.0 / 720.0,              1.0 / 24.0,             -0.5,
                                      1.0};
inline constexpr int termCount = 9;  // of sinTerms; cosTerms has one more

// The series from term `skip` on (skipping the highest ones), by Horner's rule in z.
template <int Skip>
inline void series(double x, double& s, double& c) noexcept {
  const double z = x * x;
  double ps = sinTerms[Skip];
  for (int k = Skip + 1; k < termCount; ++k) ps = ps * z + sinTerms[k];
  s = x * ps;
  double pc = cosTerms[Skip];
  for (int k = Skip + 1; k <= termCount; ++k) pc = pc * z + cosTerms[k];
  c = pc;
}

// sin to x^17 and cos to x^18: the next terms are below 1e-19 at pi/4.
inline void longSeries(double x, double& s, double& c) noexcept { series<0>(x, s, c); }

// sin to x^13 and cos to x^14: the next terms are below 1e-20 at 1/4.
inline void shortSeries(double x, double& s, double& c) noexcept { series<2>(x, s, c); }

}  // namespace rotation_detail

inline void rotationSinCos(double x, double& s, double& c) noexcept {
  const double a = std::fabs(x);
  if (a <= rotation_detail::shortReach) {
    rotation_detail::shortSeries(x, s, c);
  } else if (a <= rotation_detail::quarterPi) {
    rotation_detail::longSeries(x, s, c);
  } else {
    s = std::sin(x);
    c = std::cos(x);
  }
}

// rotationSinCos of `count` steps: when every one is within a series' reach
// (the usual case) the series goes over them in vector lanes.
inline void rotationSinCosRun(const double* x, double* s, double* c, int count) noexcept {
  bool allShort = true;
  bool allLong = true;
  for (int i = 0; i < count; ++i) {
    const double a = std::fabs(x[i]);
    allShort = allShort && a <= rotation_detail::shortReach;
    allLong = allLong && a <= rotation_detail::quarterPi;
  }
  if (allShort) {
    for (int i = 0; i < count; ++i) rotation_detail::shortSeries(x[i], s[i], c[i]);
  } else if (allLong) {
    for (int i = 0; i < count; ++i) rotation_detail::longSeries(x[i], s[i], c[i]);
  } else {
    for (int i = 0; i < count; ++i) rotationSinCos(x[i], s[i], c[i]);
  }
}

}  // namespace tavi::tm
