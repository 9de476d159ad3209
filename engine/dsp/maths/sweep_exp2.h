#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace tavi::tm {

// 2^x for the pitch sweeps, which need a fresh frequency ratio every sample:
// within a few double roundings of std::exp2, far below what a frequency can
// hold. For |x| up to 1000 it is straight-line arithmetic and bit moves, so
// a loop of it runs in vector lanes; beyond (and NaN or infinity) it hands
// over to std::exp2.
namespace sweep_exp2_detail {

inline constexpr double largest = 1000.0;

inline bool inRange(double x) noexcept { return std::fabs(x) <= largest; }

// The straight-line path, for an `x` in range.
inline double polynomialExp2(double x) noexcept {
  constexpr double roundingShift = 6755399441055744.0;  // 1.5 x 2^52: adding it rounds to a whole number
  constexpr double ln2 = 0.6931471805599453;
  // x = k + f with whole k and |f| <= 1/2; 2^x = 2^k e^(f ln 2).
  const double shifted = x + roundingShift;
  const double k = shifted - roundingShift;
  const double t = (x - k) * ln2;  // |t| <= 0.35: the series to t^13 leaves under 1e-17
  double p = 1.0 / 6227020800.0;
  p = p * t + 1.0 / 479001600.0;
  p = p * t + 1.0 / 39916800.0;
  p = p * t + 1.0 / 3628800.0;
  p = p * t + 1.0 / 362880.0;
  p = p * t + 1.0 / 40320.0;
  p = p * t + 1.0 / 5040.0;
  p = p * t + 1.0 / 720.0;
  p = p * t + 1.0 / 120.0;
  p = p * t + 1.0 / 24.0;
  p = p * t + 1.0 / 6.0;
  p = p * t + 0.5;
  p = p * t * t + t + 1.0;
  // The low bits of `shifted` hold k; 2^k is k moved into the exponent field.
  const std::uint64_t whole = std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(roundingShift);
  return p * std::bit_cast<double>((whole + 1023u) << 52);
}

}  // namespace sweep_exp2_detail

inline double sweepExp2(double x) noexcept {
  if (!sweep_exp2_detail::inRange(x)) return std::exp2(x);
  return sweep_exp2_detail::polynomialExp2(x);
}

// sweepExp2 of `count` values in place, exactly as one at a time.
inline void sweepExp2Run(double* x, int count) noexcept {
  int outside = 0;
  for (int i = 0; i < count; ++i) outside |= sweep_exp2_detail::inRange(x[i]) ? 0 : 1;
  if (outside != 0) {
    for (int i = 0; i < count; ++i) x[i] = sweepExp2(x[i]);
    return;
  }
  for (int i = 0; i < count; ++i) x[i] = sweep_exp2_detail::polynomialExp2(x[i]);
}

}  // namespace tavi::tm
