#pragma once

#include <array>
#include <cstring>

#include "engine/dsp/maths/float_lanes.h"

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
    // Each sample's four lane sums: (w0 + w1) + (w2 + w3) across the groups.
    const auto step = [&](float x) noexcept {
      FloatLanes w[groups];
      for (int g = 0; g < groups; ++g) {
        s[g] = x + p[g] * s[g];
        w[g] = r[g] * s[g];
      }
      return (w[0] + w[1]) + (w[2] + w[3]);
    };
    // The lanes of each sum are then added in pairs, in a fixed order so the
    // result never depends on the loop layout: four samples at a time, their
    // sums turned so that one vector addition serves all four.
    int n = 0;
    for (; n + 4 <= count; n += 4) {
      FloatLanes x;
      std::memcpy(&x, in + n, sizeof x);
      const FloatLanes a = step(x[0]);
      const FloatLanes b = step(x[1]);
      const FloatLanes c = step(x[2]);
      const FloatLanes d = step(x[3]);
      const FloatLanes ab01 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
      const FloatLanes ab23 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
      const FloatLanes cd01 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
      const FloatLanes cd23 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
      const FloatLanes lane0 = __builtin_shufflevector(ab01, cd01, 0, 1, 4, 5);
      const FloatLanes lane1 = __builtin_shufflevector(ab01, cd01, 2, 3, 6, 7);
      const FloatLanes lane2 = __builtin_shufflevector(ab23, cd23, 0, 1, 4, 5);
      const FloatLanes lane3 = __builtin_shufflevector(ab23, cd23, 2, 3, 6, 7);
      const FloatLanes y = direct * x + ((lane0 + lane1) + (lane2 + lane3));
      std::memcpy(out + n, &y, sizeof y);
    }
    for (; n < count; ++n) {
      const float x = in[n];
      const FloatLanes partial = step(x);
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
