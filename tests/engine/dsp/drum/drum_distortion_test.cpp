#include "engine/dsp/drum/drum_distortion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <numbers>

namespace tavi::tm {
namespace {

// The curve worked out in double with the library's tanh and sin.
double reference(double x, double drive, double bias, double fold) {
  if (drive <= 0.0) return x;
  const double k = drive * 8.0 + 1.0;
  double y = (std::tanh(k * x + 2.0 * bias) - std::tanh(2.0 * bias)) / std::max(std::tanh(k), 0.000001);
  if (fold > 0.0) y += (std::sin((fold * 3.0 + 1.0) * y * std::numbers::pi / 2.0) - y) * fold;
  return y;
}

TEST(DrumDistortion, FollowsTheCurveAtEveryDriveBiasAndFold) {
  // The shaper works in float with a polynomial tanh (about 1e-6 relative to
  // the library's); outputs reach about 2.6 with a strong bias, and the fold
  // multiplies an error by its slope, up to 2 pi at fold 1. Measured: 5e-7.
  constexpr double tolerance = 2e-6;
  struct Case {
    float drive, bias, fold, x;
  };
  // Neighbouring rows share drive and bias, so the shaper's kept tanh terms
  // are reused as well as worked out afresh.
  const Case cases[] = {
      {0.05f, 0.0f, 0.0f, 0.3f},   {0.05f, 0.0f, 0.0f, -0.9f},  {0.05f, 0.0f, 0.5f, 0.7f},
      {0.5f, 0.25f, 0.0f, 0.0f},   {0.5f, 0.25f, 0.0f, 0.2f},   {0.5f, 0.25f, 0.0f, -0.2f},
      {0.5f, 0.25f, 0.25f, 0.6f},  {0.5f, 0.25f, 1.0f, -0.6f},  {1.0f, 0.0f, 0.0f, 1.0f},
      {1.0f, 0.0f, 0.0f, 0.01f},   {1.0f, 0.0f, 1.0f, 0.05f},   {1.0f, 1.0f, 0.0f, -0.5f},
      {1.0f, 1.0f, 0.0f, 0.001f},  {1.0f, 1.0f, 1.0f, -1.5f},   {0.2f, 0.6f, 0.7f, 0.15f},
      {0.2f, 0.6f, 0.7f, -3.0f},   {0.8f, 0.1f, 0.05f, 0.45f},  {0.8f, 0.1f, 0.05f, -0.07f},
  };
  DrumDistortion shaper;
  for (const Case& c : cases) {
    shaper.set(c.drive, c.bias, c.fold);
    const double want = reference(c.x, c.drive, c.bias, c.fold);
    EXPECT_NEAR(shaper.apply(c.x), want, tolerance)
        << "drive " << c.drive << " bias " << c.bias << " fold " << c.fold << " x " << c.x;
    EXPECT_EQ(shaper.apply(c.x), drumDistort(c.x, c.drive, c.bias, c.fold)) << "kept terms differ from fresh ones";
  }
}

// The kept apply(0) follows every change of drive, bias and fold, to the
// bit, the odd values included, whichever order the settings come in.
TEST(DrumDistortion, ShapedZeroIsApplyOfZeroAfterEverySetting) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f, -0.0f, 0.2f, 1.0f, -0.5f, inf, nan};
  DrumDistortion kept;
  for (const float drive : values) {
    for (const float bias : values) {
      for (const float fold : values) {
        kept.set(drive, bias, fold);
        const float got = kept.shapedZero();
        const float again = kept.shapedZero();
        const float want = drumDistort(0.0f, drive, bias, fold);
        const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        const bool same = std::isnan(want) ? std::isnan(got) && std::isnan(again)
                                           : bits(got) == bits(want) && bits(again) == bits(want);
        ASSERT_TRUE(same) << drive << " " << bias << " " << fold << ": " << got << " vs " << want;
      }
    }
  }
}

}  // namespace
}  // namespace tavi::tm
