#pragma once

#include <array>

namespace tavi::tm {

// Turns white noise pink (-3 dB per octave) with 14 first-order pole/zero
// sections, one per octave from 5 Hz up; each zero sits half an octave above
// its pole. The input gain puts 1 kHz at unity and keeps the loudness the same
// at every sample rate.
struct PinkFilter {
  static constexpr int sections = 14;

  std::array<float, sections> poles{};
  std::array<float, sections> zeros{};
  std::array<float, sections> previousIn{};
  std::array<float, sections> previousOut{};
  float gain = 1.0f;

  // Works out the sections and the gain for `rate` and clears the states.
  void setUp(double rate) noexcept;
  // Clears the section states; the coefficients stay.
  void clearState() noexcept;
  // Filters one sample.
  float tick(float x) noexcept {
    float v = x * gain;
    for (int k = 0; k < sections; ++k) {
      // The two state terms are summed first: they do not wait for this
      // sample's input, so the cascade costs one addition per section, not two.
      const float y = v + (poles[k] * previousOut[k] - zeros[k] * previousIn[k]);
      previousIn[k] = v;
      previousOut[k] = y;
      v = y;
    }
    return v;
  }
};

}  // namespace tavi::tm
