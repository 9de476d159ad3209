#include "engine/dsp/maths/crush_quantise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace tavi::tm {
namespace {

TEST(CrushQuantise, StepsOfTwoToOneMinusBits) {
  struct Case {
    float x;
    float bits;
    float expected;
  };
  const Case cases[] = {
      {0.3f, 1.0f, 0.0f},  // 1 bit: steps of 1
      {0.5f, 1.0f, 1.0f},  // halves round away from zero
      {-0.5f, 1.0f, -1.0f},
      {0.3f, 0.0f, 0.0f},  // below 1 bit acts as 1
      {0.3f, 2.0f, 0.5f},  // steps of 1/2
      {0.3f, 15.0f, 4915.0f / 16384.0f},
      {0.3f, 16.0f, 9830.0f / 32768.0f},
      {0.3f, 40.0f, 9830.0f / 32768.0f},  // above 16 acts as 16
  };
  for (const Case& c : cases) EXPECT_EQ(crushQuantise(c.x, c.bits), c.expected) << c.x << " @ " << c.bits;
}

// The crusher's inline rounding must agree with std::round everywhere,
// including halves, the largest non-whole floats, signed zeros and NaN.
TEST(CrushQuantise, InlineRoundingMatchesStdRound) {
  const float values[] = {0.0f,       -0.0f,       0.49999997f, 0.5f, -0.5f,  1.5f,   -2.5f,  -0.3f,
                          8388607.5f, -8388607.5f, 8388608.0f,  3e9f, -1e20f, 1e-40f, -1e-40f};
  for (float v : values) {
    const float ours = roundHalfAway(v);
    EXPECT_EQ(ours, std::round(v)) << v;
    EXPECT_EQ(std::signbit(ours), std::signbit(std::round(v))) << v;
  }
  EXPECT_TRUE(std::isnan(roundHalfAway(std::nanf(""))));
  // A sweep over float bit patterns from the smallest up to 2^24, both signs.
  int wrong = 0;
  for (std::uint32_t bits = 0; bits < 0x4b800000u; bits += 331) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      const float v = std::bit_cast<float>(bits | sign);
      if (std::bit_cast<std::uint32_t>(roundHalfAway(v)) != std::bit_cast<std::uint32_t>(std::round(v))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tavi::tm
