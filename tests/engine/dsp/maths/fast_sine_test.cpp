#include "engine/dsp/maths/fast_sine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <limits>
#include <numbers>

namespace tavi::tm {
namespace {

// Over the arguments the oscillators feed it (phases, phase modulation of up
// to a few turns either way, and far-out phases), the float sample made from
// it never moves by more than a few parts in a hundred billion.
TEST(FastSine, CloseToSin) {
  struct Range {
    double from;
    double to;
  };
  const Range ranges[] = {{-0.001, 0.001}, {0.0, 2.0 * std::numbers::pi}, {-40.0, 40.0}, {1.0e5, 1.0e5 + 20.0}};
  for (const Range& range : ranges) {
    double worst = 0.0;
    constexpr int points = 200001;
    for (int i = 0; i < points; ++i) {
      const double x = range.from + (range.to - range.from) * i / (points - 1);
      worst = std::max(worst, std::fabs(fastSine(x) - std::sin(x)));
    }
    EXPECT_LT(worst, 2e-11) << range.from << " to " << range.to;
  }
}

TEST(FastSine, ExactPointsAndNonFiniteArguments) {
  EXPECT_EQ(fastSine(0.0), 0.0);
  EXPECT_NEAR(fastSine(std::numbers::pi / 2.0), 1.0, 1e-11);
  EXPECT_NEAR(fastSine(-std::numbers::pi / 2.0), -1.0, 1e-11);
  EXPECT_LE(fastSine(std::numbers::pi / 2.0), 1.0);  // a full-scale sine never overshoots
  EXPECT_TRUE(std::isnan(fastSine(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(fastSine(std::numeric_limits<double>::infinity())));
  EXPECT_NEAR(fastSine(1.0e15), std::sin(1.0e15), 1e-12);  // handed to the library
}

// A run gives what one call at a time gives, with values out of the
// polynomial's range (NaN, infinity, huge) inside the run or not.
TEST(FastSine, RunMatchesOneAtATime) {
  std::vector<double> in;
  for (int i = 0; i < 61; ++i) in.push_back(-40.0 + 1.37 * i);
  for (bool farOnes : {false, true}) {
    std::vector<double> values = in;
    if (farOnes) {
      values[3] = std::numeric_limits<double>::quiet_NaN();
      values[17] = std::numeric_limits<double>::infinity();
      values[40] = 1e15;
    }
    std::vector<double> run = values;
    fastSineRun(run.data(), static_cast<int>(run.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double one = fastSine(values[i]);
      EXPECT_TRUE(run[i] == one || (std::isnan(run[i]) && std::isnan(one))) << values[i];
    }
  }
}

}  // namespace
}  // namespace tavi::tm
