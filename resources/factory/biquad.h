#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi::factory {

// Second-order filter in transposed direct form II with the usual cookbook
// designs. Used to colour noise and metal partials in the factory instruments.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;

  enum class Kind { Lowpass, Highpass, Bandpass };

  /// Designs a filter of the given kind at `freq` Hz with quality `q`.
  static Biquad make(Kind kind, double rate, double freq, double q) {
    const double w = 2.0 * std::numbers::pi * std::min(freq, rate * 0.49) / rate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Biquad f;
    switch (kind) {
      case Kind::Lowpass:
        f.b0 = (1.0 - cw) * 0.5;
        f.b1 = 1.0 - cw;
        f.b2 = f.b0;
        break;
      case Kind::Highpass:
        f.b0 = (1.0 + cw) * 0.5;
        f.b1 = -(1.0 + cw);
        f.b2 = f.b0;
        break;
      case Kind::Bandpass:  // constant 0 dB peak gain
        f.b0 = alpha;
        f.b1 = 0.0;
        f.b2 = -alpha;
        break;
    }
    f.b0 /= a0;
    f.b1 /= a0;
    f.b2 /= a0;
    f.a1 = -2.0 * cw / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
  }

  /// Filters one sample.
  double process(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

}  // namespace tavi::factory
