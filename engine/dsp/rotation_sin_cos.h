#pragma once

#include <cmath>

namespace tavi::tm {

// sin(x) and cos(x) of a per-sample phase step, for oscillators that turn a
// sine and cosine pair by it each sample and retune on every control block:
// within an ulp or so of std::sin and std::cos, without a library call. Up to
// pi/4 (about 1/8 of the sample rate) the Taylor series stops far below a
// double's resolution; larger steps, NaN and infinity go to the library.
inline void rotationSinCos(double x, double& s, double& c) noexcept {
  constexpr double quarterPi = 0.7853981633974483;
  if (!(std::fabs(x) <= quarterPi)) {
    s = std::sin(x);
    c = std::cos(x);
    return;
  }
  const double z = x * x;
  // sin to x^17 and cos to x^18: the next terms are below 1e-19 at pi/4.
  double ps = -1.0 / 355687428096000.0;
  ps = ps * z + 1.0 / 1307674368000.0;
  ps = ps * z - 1.0 / 6227020800.0;
  ps = ps * z + 1.0 / 39916800.0;
  ps = ps * z - 1.0 / 362880.0;
  ps = ps * z + 1.0 / 5040.0;
  ps = ps * z - 1.0 / 120.0;
  ps = ps * z + 1.0 / 6.0;
  s = x - x * z * ps;
  double pc = 1.0 / 6402373705728000.0;
  pc = pc * z - 1.0 / 20922789888000.0;
  pc = pc * z + 1.0 / 87178291200.0;
  pc = pc * z - 1.0 / 479001600.0;
  pc = pc * z + 1.0 / 3628800.0;
  pc = pc * z - 1.0 / 40320.0;
  pc = pc * z + 1.0 / 720.0;
  pc = pc * z - 1.0 / 24.0;
  pc = pc * z + 0.5;
  c = 1.0 - z * pc;
}

}  // namespace tavi::tm
