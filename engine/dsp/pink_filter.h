#pragma once

#include <array>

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
    // Fixed summation order (four partial sums, then pairs), so the result
    // does not depend on how the compiler lays the loops out.
    alignas(16) std::array<float, lanes> weighted;
    for (int k = 0; k < lanes; ++k) {
      states[k] = x + poles[k] * states[k];
      weighted[k] = residues[k] * states[k];
    }
    std::array<float, 4> partial;
    for (int k = 0; k < 4; ++k) partial[k] = (weighted[k] + weighted[k + 4]) + (weighted[k + 8] + weighted[k + 12]);
    return direct * x + ((partial[0] + partial[1]) + (partial[2] + partial[3]));
  }
};

}  // namespace tavi::tm
