/*
 * Measures the pink filter's gain with sines, checking its level at 1 kHz and its slope on either
 * side.
 */
#include "engine/dsp/pink_filter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

double gainAt(double hz, double rate) {
  PinkFilter pink;
  pink.setUp(rate);
  return test::sineGain([&](float x) { return pink.tick(x); }, hz, rate);
}

TEST(PinkFilter, UnityAtOneKilohertzScaledForTheRate) {
  // sqrt(rate / 44100) keeps white noise fed through it equally loud at every rate.
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    // At 96 kHz the expected gain is sqrt(2.177), about 1.475.
    EXPECT_NEAR(gainAt(1000.0, rate), std::sqrt(rate / 44100.0), 0.01) << rate;
  }
}

TEST(PinkFilter, FallsThreeDecibelsPerOctave) {
  const double at1k = gainAt(1000.0, test::rate);
  for (double hz : {125.0, 250.0, 4000.0, 8000.0}) {
    const double octaves = std::log2(hz / 1000.0);
    // Dividing by the 1 kHz gain removes the rate scaling. 125 Hz lies three octaves below, so
    // about +9.03 dB is expected there.
    const double db = 20.0 * std::log10(gainAt(hz, test::rate) / at1k);
    EXPECT_NEAR(db, -3.0103 * octaves, 0.6) << hz;
  }
}

}  // namespace
}  // namespace tavi::tm
