/*
 * Checks how a ramp follows its target: update() takes a value on the first call, after restart()
 * or when layers.stamp has changed, and advance() then moves current one sample along, arriving
 * after layers.rampLength samples.
 */
#include "engine/dsp/core/param_ramp.h"

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

TEST(ParamRamp, JumpsOnFirstUpdateThenHoldsWhileTheStampStands) {
  ParamLayers layers;
  ParamRamp ramp;
  ramp.update(0.5f, layers);
  ramp.advance();
  EXPECT_EQ(ramp.current, 0.5f);
  for (int block = 0; block < 3; ++block) {  // new values without a new stamp are ignored
    ramp.update(0.9f, layers);
    ramp.advance();
  }
  EXPECT_EQ(ramp.current, 0.5f);
}

TEST(ParamRamp, ReachesANewStampsValueLinearlyInTheBlockLength) {
  ParamLayers layers;
  ParamRamp ramp;
  ramp.update(0.0f, layers);
  // Without a new stamp the update to 1.0 below would be ignored and current would stay at 0.
  layers.stamp = 1;
  layers.rampLength = 8;
  ramp.update(1.0f, layers);
  for (int n = 1; n <= 8; ++n) {
    ramp.advance();
    EXPECT_NEAR(ramp.current, n / 8.0f, 1e-6f);
  }
  EXPECT_EQ(ramp.current, 1.0f);  // lands exactly
  ramp.advance();
  EXPECT_EQ(ramp.current, 1.0f);
}

TEST(ParamRamp, ZeroLengthJumpsAtTheNextSampleAndRestartJumps) {
  ParamLayers layers;
  ParamRamp ramp;
  ramp.update(0.0f, layers);
  layers.stamp = 7;
  layers.rampLength = 0;
  ramp.update(2.0f, layers);
  ramp.advance();
  EXPECT_EQ(ramp.current, 2.0f);

  ramp.restart();
  ramp.update(-1.0f, layers);  // same stamp, but a restarted ramp jumps
  // No advance() comes before this check, so update() itself must set current after a restart.
  EXPECT_EQ(ramp.current, -1.0f);
}

}  // namespace
}  // namespace tavi::tm
