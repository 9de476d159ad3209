#include "engine/dsp/drive_tanh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

}  // namespace
}  // namespace tavi::tm
