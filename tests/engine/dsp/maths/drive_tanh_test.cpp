#include "engine/dsp/maths/drive_tanh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavi::tm {
namespace {

// Across the drive's whole input range (up to 16 x a loud sample) and around
// the split between its two halves, within 1e-6 of the exact value.
TEST(DriveTanh, CloseToTanh) {
  double worst = 0.0;
  for (int i = -400000; i <= 400000; ++i) {
    const float x = i * 1e-4f;
    const double exact = std::tanh(static_cast<double>(x));
    const double err = std::fabs(driveTanh(x) - exact) / std::max(std::fabs(exact), 1e-30);
    worst = std::max(worst, x == 0.0f ? 0.0 : err);
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_EQ(driveTanh(0.0f), 0.0f);
  EXPECT_EQ(driveTanh(100.0f), 1.0f);
  EXPECT_EQ(driveTanh(-1e30f), -1.0f);
}

// The curve as it first shipped, with the library's exp.
float libraryExpTanh(float x) {
  const float a = std::fabs(x);
  const float z = x * x;
  const float near =
      ((((-5.70498872745e-3f * z + 2.06390887954e-2f) * z - 5.37397155531e-2f) * z + 1.33314422036e-1f) * z -
       3.33332819422e-1f) * z * x + x;
  const float far = std::copysign(1.0f - 2.0f / (std::exp(2.0f * a) + 1.0f), x);
  return a < 0.625f ? near : far;
}

TEST(DriveTanh, OwnExpKeepsTheCurveOfTheLibraryOne) {
  double worstCurve = 0.0;
  double worstExp = 0.0;
  for (int i = -400000; i <= 400000; ++i) {
    const float x = i * 1e-4f;
    const double before = libraryExpTanh(x);
    worstCurve = std::max(worstCurve, std::fabs(driveTanh(x) - before) / std::max(std::fabs(before), 1e-30));
    const float t = std::fabs(x);
    worstExp = std::max(worstExp, std::fabs(boundedExp(t) - std::exp(static_cast<double>(t))) / std::exp(t));
  }
  EXPECT_LT(worstCurve, 1e-6);
  EXPECT_LT(worstExp, 2.5e-7);
  EXPECT_TRUE(std::isnan(driveTanh(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(driveTanh(std::numeric_limits<float>::infinity()), 1.0f);
  EXPECT_EQ(boundedExp(1000.0f), boundedExp(40.0f));
}

}  // namespace
}  // namespace tavi::tm
