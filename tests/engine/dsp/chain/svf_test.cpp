#include "engine/dsp/chain/svf.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

// At its cutoff every output of this filter has gain Q, and Q = reso x 9 + 0.5.
TEST(Svf, GainAtCutoffIsQForEveryMode) {
  struct Case {
    float reso;
    int mode;
    double q;
  };
  const Case cases[] = {{0.0f, 0, 0.5}, {0.0f, 1, 0.5}, {0.0f, 2, 0.5}, {1.0f, 0, 9.5}, {0.5f, 2, 5.0}, {0.5f, 7, 5.0}};
  for (const Case& c : cases) {
    Svf f;
    f.setCoefficients(1000.0f, c.reso, test::rate);
    const double gain = test::sineGain([&](float x) { return f.tick(x, c.mode); }, 1000.0, test::rate);
    EXPECT_NEAR(gain, c.q, c.q * 0.02) << "reso " << c.reso << " mode " << c.mode;
  }
}

TEST(Svf, ModesSeparateLowAndHighAway) {
  const auto gain = [](int mode, double hz) {
    Svf f;
    f.setCoefficients(1000.0f, 0.0f, test::rate);
    return test::sineGain([&](float x) { return f.tick(x, mode); }, hz, test::rate);
  };
  EXPECT_NEAR(gain(0, 100.0), 1.0, 0.02);
  EXPECT_LT(gain(0, 10000.0), 0.02);
  EXPECT_LT(gain(1, 100.0), 0.02);
  EXPECT_NEAR(gain(1, 10000.0), 1.0, 0.02);
  EXPECT_LT(gain(2, 100.0), 0.15);  // band-pass: a decade off the cutoff it is down 20 dB on its peak
  EXPECT_LT(gain(2, 10000.0), 0.15);
}

TEST(Svf, CutoffIsHeldBetween20HzAndBelowNyquist) {
  Svf high;
  high.setCoefficients(1e6f, 0.0f, test::rate);
  EXPECT_NEAR(high.g, std::tan(0.45f * 3.1415927f), 1e-4f);
  Svf low;
  low.setCoefficients(-5.0f, 0.0f, test::rate);
  EXPECT_FLOAT_EQ(low.g, std::tan(20.0f * 3.1415927f / 48000.0f));
}

TEST(Svf, RetuningMatchesAFreshFilter) {
  // The filter keeps the tuning it last worked out; every new cutoff,
  // resonance or rate must still give exactly what a fresh filter gives.
  struct Case {
    float cutoff, reso;
    double rate;
  };
  const Case steps[] = {{1000.0f, 0.2f, 48000.0}, {1000.0f, 0.2f, 48000.0}, {1000.0f, 0.7f, 48000.0},
                        {2500.0f, 0.7f, 48000.0}, {2500.0f, 0.7f, 44100.0}, {1e6f, 0.7f, 44100.0},
                        {1000.0f, 0.2f, 48000.0}};
  Svf kept;
  for (const Case& c : steps) {
    kept.setCoefficients(c.cutoff, c.reso, c.rate);
    Svf fresh;
    fresh.setCoefficients(c.cutoff, c.reso, c.rate);
    EXPECT_TRUE(kept.g == fresh.g && kept.k == fresh.k && kept.a1 == fresh.a1 && kept.a2 == fresh.a2 &&
                kept.a3 == fresh.a3)
        << c.cutoff << " Hz, reso " << c.reso << " at " << c.rate;
  }
}

}  // namespace
}  // namespace tavi::tm
