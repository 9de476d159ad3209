#include "engine/dsp/voice/fade_ramp.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavi::tm {
namespace {

TEST(FadeRamp, FallsLinearlyAndSilencesTheRestOnceItRunsOut) {
  struct Case {
    float step;
    std::vector<float> expected;  // a block of ones after the ramp
    bool done;
  };
  const Case cases[] = {
      {0.25f, {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.0f}, true},  // runs out inside the block
      {0.2f, {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f}, true},     // runs out on the last sample
      {0.1f, {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f}, false},    // still fading at the block's end
  };
  for (const Case& c : cases) {
    FadeRamp ramp{1, 0, 1.0f, c.step};
    std::vector<float> left(c.expected.size(), 1.0f);
    std::vector<float> right(c.expected.size(), -2.0f);
    rampGain(ramp, left.data(), right.data(), static_cast<int>(left.size()));
    for (std::size_t i = 0; i < left.size(); ++i) {
      EXPECT_NEAR(left[i], c.expected[i], 1e-6f) << "step " << c.step << " sample " << i;
      EXPECT_NEAR(right[i], -2.0f * c.expected[i], 1e-6f) << "step " << c.step << " sample " << i;
    }
    EXPECT_EQ(ramp.done, c.done ? 1 : 0) << "step " << c.step;
    EXPECT_EQ(ramp.active, c.done ? 0 : 1) << "step " << c.step;
    if (c.done) {
      EXPECT_EQ(ramp.gain, 0.0f);
    }
  }
}

TEST(FadeRamp, ContinuesAcrossBlocksAndWorksWithoutASecondChannel) {
  FadeRamp ramp = fadeOver(48000.0, 0.003);  // 144 samples
  EXPECT_EQ(ramp.active, 1);
  std::vector<float> x(100, 1.0f);
  rampGain(ramp, x.data(), nullptr, 100);
  EXPECT_EQ(ramp.active, 1);
  EXPECT_NEAR(x[99], 1.0f - 99.0f / 144.0f, 1e-5f);
  std::vector<float> y(100, 1.0f);
  rampGain(ramp, y.data(), nullptr, 100);
  EXPECT_NEAR(y[0], 1.0f - 100.0f / 144.0f, 1e-5f);
  EXPECT_EQ(ramp.done, 1);
  EXPECT_EQ(y[46], 0.0f);  // everything from the 145th sample on
  EXPECT_EQ(y[99], 0.0f);
}

}  // namespace
}  // namespace tavi::tm
