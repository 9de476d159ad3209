#pragma once

#include <array>
#include <cstring>

#include "engine/dsp/float_lanes.h"

namespace tavi::tm {

// Turns white noise pink (-3 dB per octave) with 14 first-order pole/zero
// sections, one per octave from 5 Hz up; each zero sits half an octave above
// its pole. The input gain puts 1 kHz at unity and keeps the loudness the same
// at every sample rate.
//
// The sections are run side by side, not in series: the cascade is expanded
// into partial fractions (one one-pole per section, each weighted by its
// residue, plus a direct path), so the 14 states update independently and
// four at a time. The response is the cascade's to within float rounding.
struct PinkFilter {
  static constexpr int sections = 14;
  static constexpr int lanes = 16;  // sections padded to whole groups of four

  alignas(16) std::array<float, lanes> poles{};
  alignas(16) std::array<float, lanes> residues{};  // the input gain folded in
  alignas(16) std::array<float, lanes> states{};
  float direct = 0.0f;  // the part of the input heard at once, the gain folded in

  // Works out the sections and the gain for `rate` and clears the states.
  void setUp(double rate) noexcept;
  // Clears the section states; the coefficients stay.
  void clearState() noexcept;
  // Filters one sample.
  float tick(float x) noexcept {
    float y;
    process(&x, &y, 1);
    return y;
  }

  // Filters `count` samples from `in` to `out` (which may be the same).
  void process(const float* in, float* out, int count) noexcept {
    FloatLanes p[groups], r[groups], s[groups];
    for (int g = 0; g < groups; ++g) {
      p[g] = lanesAt(poles, g);
      r[g] = lanesAt(residues, g);
      s[g] = lanesAt(states, g);
    }
    for (int n = 0; n < count; ++n) {
      const float x = in[n];
      FloatLanes w[groups];
      for (int g = 0; g < groups; ++g) {
        s[g] = x + p[g] * s[g];
        w[g] = r[g] * s[g];
      }
      // Fixed summation order (lane by lane across the groups, then the
      // lanes in pairs), so the result never depends on the loop layout.
      const FloatLanes partial = (w[0] + w[1]) + (w[2] + w[3]);
      out[n] = direct * x + ((partial[0] + partial[1]) + (partial[2] + partial[3]));
    }
    for (int g = 0; g < groups; ++g) {
      for (int k = 0; k < 4; ++k) states[g * 4 + k] = s[g][k];
    }
  }

 private:
  static constexpr int groups = lanes / 4;

  static FloatLanes lanesAt(const std::array<float, lanes>& a, int group) noexcept {
    FloatLanes v;
    std::memcpy(&v, a.data() + group * 4, sizeof v);
    return v;
  }
};

}  // namespace tavi::tm
