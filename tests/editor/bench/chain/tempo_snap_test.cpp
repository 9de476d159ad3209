#include "editor/bench/chain/tempo_snap.h"

#include <gtest/gtest.h>

namespace tavi {
namespace {

TEST(SnapToDivision, PicksTheNearestDivisionWithTiesToTheLowerIndex) {
  struct Case {
    float seconds;
    double bpm;
    int division;
  };
  const Case cases[] = {
      {0.1f, 120.0, 1},    // "1/16T", 0.0833 s
      {0.15f, 120.0, 4},   // "1/8T", 0.1667 s
      {0.5f, 120.0, 7},    // "1/4"
      {0.0625f, 120.0, 0}, // "1/32"
      {0.1f, 0.0, 1},      // no tempo: 120 bpm
      {0.1f, -30.0, 1},
      {1.5f, 60.0, 7},     // halfway between "1/4" (1 s) and "1/2" (2 s)
      {3.0f, 60.0, 8},     // halfway between "1/2" and "1/1"
      {60.0f, 120.0, 9},
      {-1.0f, 120.0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(snapToDivision(c.seconds, c.bpm), c.division) << c.seconds << " s at " << c.bpm << " bpm";
}

}  // namespace
}  // namespace tavi
