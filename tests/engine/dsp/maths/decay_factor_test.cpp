#include "engine/dsp/maths/decay_factor.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavi::tm {
namespace {

// True when `count` steps with and without the settling give the same bits.
bool sameWithoutSettling(float value, double factor, int count) {
  float settled = value;
  float plain = value;
  for (int n = 0; n < count; ++n) {
    settled = decayedIf<true>(settled, factor);
    plain = decayedIf<false>(plain, factor);
    if (std::bit_cast<std::uint32_t>(settled) != std::bit_cast<std::uint32_t>(plain)) return false;
  }
  return true;
}

TEST(DecayFactor, NeverSettlesOnlyWhereTheSettlingWouldNotFire) {
  // A sweep of start values and decay times around the settling floor: each
  // yes must hold step for step, and the values well clear of the floor say yes.
  int yes = 0;
  for (int e = -20; e <= 0; ++e) {
    for (const double seconds : {0.00001, 0.0001, 0.001, 0.03, 1.0, 30.0}) {
      const double factor = decayFactor(seconds, 48000.0);
      for (const int count : {1, 8, 64}) {
        for (const float scale : {1.0f, 1.3f, 7.9f}) {
          const float value = scale * std::pow(10.0f, static_cast<float>(e));
          if (!neverSettles(value, factor, count)) continue;
          ++yes;
          EXPECT_TRUE(sameWithoutSettling(value, factor, count)) << value << " " << seconds << " " << count;
        }
      }
    }
  }
  EXPECT_GT(yes, 500);
  EXPECT_TRUE(neverSettles(1.0f, decayFactor(0.03, 48000.0), 64));
  EXPECT_TRUE(neverSettles(2e-15f, decayFactor(30.0, 48000.0), 64));
}

TEST(DecayFactor, NeverSettlesRefusesWhatItCannotVouchFor) {
  const double slow = decayFactor(1.0, 48000.0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    double factor;
    int count;
    bool expected;
  };
  const Case cases[] = {
      {0.0f, slow, 64, true},           // +0 stays +0
      {-0.0f, slow, 64, false},         // settles to +0
      {-0.5f, slow, 64, false},         // envelopes are not negative
      {nan, slow, 64, false},
      {1.0f, 1.0, 64, false},           // no decay
      {1.0f, -0.5, 64, false},
      {1.0f, nan, 64, false},
      {1.1e-15f, 0.5, 1, false},        // the first step lands below the floor
      {1e-12f, decayFactor(0.0001, 48000.0), 64, false},  // below the floor within the run
  };
  for (const Case& c : cases) {
    EXPECT_EQ(neverSettles(c.value, c.factor, c.count), c.expected) << c.value << " " << c.factor;
  }
}

}  // namespace
}  // namespace tavi::tm
