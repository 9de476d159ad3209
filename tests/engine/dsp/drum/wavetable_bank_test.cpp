#include "engine/dsp/drum/wavetable_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi::tm {
namespace {

// Sine coefficient of harmonic n of a single-cycle table.
double harmonic(const float* t, int n) {
  double sum = 0.0;
  for (int i = 0; i < WavetableBank::cycle; ++i)
    sum += t[i] * std::sin(2.0 * std::numbers::pi * n * i / WavetableBank::cycle);
  return sum * 2.0 / WavetableBank::cycle;
}

TEST(WavetableBank, EveryTableIsNormalisedAndWraps) {
  const WavetableBank& bank = wavetableBank();
  for (int b = 0; b < WavetableBank::banks; ++b) {
    for (int t = 0; t < WavetableBank::tables; ++t) {
      for (int level = 0; level < WavetableBank::levels; ++level) {
        const float* table = bank.table(b, t, level);
        float peak = 0.0f;
        for (int i = 0; i < WavetableBank::cycle; ++i) peak = std::max(peak, std::fabs(table[i]));
        EXPECT_NEAR(peak, 1.0f, 1e-6f) << b << t << level;
        EXPECT_EQ(table[WavetableBank::cycle], table[0]) << b << t << level;
      }
    }
  }
}

TEST(WavetableBank, SpectraFollowTheirRecipes) {
  struct Case {
    int bank, table, level;
    int n;         // harmonic compared with the fundamental
    double ratio;  // its amplitude over the fundamental's
  };
  const Case cases[] = {
      {0, 0, 0, 2, 0.0},         // sine
      {0, 1, 0, 3, -1.0 / 9.0},  // triangle: odd harmonics, the third inverted
      {0, 1, 0, 5, 1.0 / 25.0},
      {0, 2, 0, 7, 1.0 / 7.0},  // saw
      {0, 2, 8, 2, 0.5},        // level 8 keeps two harmonics...
      {0, 2, 8, 3, 0.0},        // ...and nothing above
      {0, 3, 0, 2, 0.0},        // square: odd only
      {0, 3, 0, 3, 1.0 / 3.0},
      {1, 1, 0, 3, 1.0 / 3.0},  // saw cut after 3 harmonics
      {1, 1, 0, 4, 0.0},
      {1, 3, 0, 20, 1.0 / 20.0},  // saw cut after 20 harmonics
      {1, 3, 0, 21, 0.0},
      {2, 0, 0, 5, std::sin(0.5 * std::numbers::pi) / 5.0 / std::sin(0.1 * std::numbers::pi)},  // 10 % pulse
      {2, 3, 0, 2, 0.0},  // 50 % pulse has no even harmonics
      {2, 3, 0, 3, 1.0 / 3.0},
  };
  const WavetableBank& bank = wavetableBank();
  for (const Case& c : cases) {
    const float* t = bank.table(c.bank, c.table, c.level);
    EXPECT_NEAR(harmonic(t, c.n) / harmonic(t, 1), c.ratio, 1e-4)
        << c.bank << "/" << c.table << "/" << c.level << " harmonic " << c.n;
  }
}

}  // namespace
}  // namespace tavi::tm
