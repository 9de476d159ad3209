/*
 * Measures the filter's three outputs with a sine at the cutoff, then checks that its two states
 * die away completely.
 */
#include "engine/dsp/maths/drum_svf.h"

#include <gtest/gtest.h>

#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

TEST(DrumSvf, AllThreeOutputsHaveGainQAtCutoff) {
  for (float q : {0.5f, 2.0f, 10.0f}) {
    for (int out = 0; out < 3; ++out) {
      DrumSvf f;
      f.set(2000.0f, q, test::rate);
      const double gain = test::sineGain(
          [&](float x) {
            const DrumSvf::Out y = f.tick(x);
            return out == 0 ? y.lp : (out == 1 ? y.bp : y.hp);
          },
          2000.0, test::rate);
      // The band-pass is not normalised to unity: at Q 10 each output must lie within 9.8 to 10.2.
      EXPECT_NEAR(gain, q, q * 0.02) << "Q " << q << " output " << out;
    }
  }
}

TEST(DrumSvf, DecayedStatesFlushToZero) {
  DrumSvf f;
  f.set(5000.0f, 0.7f, test::rate);
  f.tick(1.0f);
  // The states must reach exactly zero, not merely a tiny remainder.
  for (int n = 0; n < 20000; ++n) f.tick(0.0f);
  EXPECT_EQ(f.ic1, 0.0f);
  EXPECT_EQ(f.ic2, 0.0f);
}

}  // namespace
}  // namespace tavi::tm
