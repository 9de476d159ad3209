#include "engine/dsp/maths/filter_tan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tavi::tm {
namespace {

// Over the whole tuning range (20 Hz up to 0.45 of any rate, and a little
// beyond) the fast tan stays within 1e-6 relative of the exact value.
TEST(FilterTan, CloseToTanOverTheTuningRange) {
  double worst = 0.0;
  for (int i = 1; i <= 200000; ++i) {
    const float x = static_cast<float>(i * (0.49 * std::numbers::pi / 200000.0));
    for (const float v : {x, -x}) {
      const double exact = std::tan(static_cast<double>(v));
      worst = std::max(worst, std::fabs(filterTan(v) - exact) / std::fabs(exact));
    }
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_EQ(filterTan(0.0f), 0.0f);
}

}  // namespace
}  // namespace tavi::tm
