/*
 * Checks how a float parameter value becomes an integer choice, including values no int can hold.
 */
#include "engine/dsp/core/param_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavi::tm {
namespace {

TEST(ChoiceIndex, RoundsHalfUpAndTruncatesTowardZero) {
  struct Case {
    float value;
    int expected;
  };
  // Adding one half and then truncating gives these results: -0.6 becomes -0.1 and so 0, -1.6
  // becomes -1.1 and so -1.
  const Case cases[] = {{0.0f, 0}, {1.49f, 1}, {1.5f, 2}, {-0.4f, 0}, {-0.6f, 0}, {-1.6f, -1}, {9.7f, 10}};
  for (const Case& c : cases) EXPECT_EQ(choiceIndex(c.value), c.expected) << c.value;
}

TEST(ChoiceIndex, StaysDefinedForRunawaySums) {
  EXPECT_GT(choiceIndex(1e30f), 1000);
  EXPECT_LT(choiceIndex(-1e30f), -1000);
  EXPECT_LE(choiceIndex(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace tavi::tm
