#include "engine/dsp/drum/drum_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

constexpr float undamped = std::numeric_limits<float>::infinity();

// A string excited by one cycle of a sine at its own pitch, which puts nearly
// all the energy into the fundamental, then left to ring.
std::vector<float> pluck(float hz, float damping, float decay, int frames) {
  DrumString s;
  s.prepare(test::rate);
  s.start(hz);
  const int cycle = static_cast<int>(test::rate / hz);
  std::vector<float> out(frames);
  for (int n = 0; n < frames; ++n) {
    const float x = n < cycle ? static_cast<float>(std::sin(2.0 * std::numbers::pi * n / cycle)) : 0.0f;
    out[n] = s.tick(x, damping, decay);
  }
  return out;
}

float peak(const std::vector<float>& x, int from, int to) {
  float p = 0.0f;
  for (int n = from; n < to; ++n) p = std::max(p, std::fabs(x[n]));
  return p;
}

TEST(DrumString, FundamentalTunedThroughTheDampingsDelay) {
  // The loop low-pass delays the fundamental by up to several samples; the
  // fractional tap must take that out again.
  struct Case {
    float hz;
    float tone;
  };
  for (const Case c : {Case{55.0f, 0.0f}, Case{220.0f, 0.0f}, Case{1234.5f, 0.5f}}) {
    const float damping = -std::log((1.0f - c.tone) * 0.85f) * 44100.0f / (2.0f * std::numbers::pi_v<float>);
    const std::vector<float> out = pluck(c.hz, damping, 4.0f, 24000);
    EXPECT_NEAR(test::measureFrequency(out, 480, 4800, test::rate), c.hz, c.hz * 0.0005) << c.hz;
  }
}

TEST(DrumString, FrequencyHeldBetweenTwentyHertzAndTheCeiling) {
  struct Case {
    float hz;
    double period;
  };
  for (const Case c : {Case{10.0f, 2400.0}, Case{30000.0f, 1.0 / 0.45}}) {
    DrumString s;
    s.prepare(test::rate);
    s.start(c.hz);
    EXPECT_NEAR(s.period, c.period, 1e-3) << c.hz;
    EXPECT_LE(s.length, s.line.size());
  }
}

TEST(DrumString, DecaysSixtyDecibelsInTheDecayTimeButNeverSlowerThanFourSeconds) {
  struct Case {
    float decay;
    double seconds;  // when the ring is 60 dB down
  };
  for (const Case c : {Case{0.5f, 0.5}, Case{100.0f, 4.0}}) {
    const std::vector<float> out = pluck(220.0f, undamped, c.decay, static_cast<int>(test::rate * (c.seconds + 0.2)));
    const int at = static_cast<int>(test::rate * c.seconds);
    const float start = peak(out, 480, 4800 + 480);
    const float end = peak(out, at, at + 4800);
    if (c.decay <= 4.0f) {
      EXPECT_NEAR(20.0 * std::log10(end / start), -60.0, 2.0) << c.decay;
    } else {
      EXPECT_LT(20.0 * std::log10(end / start), -59.0) << c.decay;
    }
  }
}

TEST(DrumString, SilentWithoutADelayLine) {
  DrumString s;  // never prepared
  s.start(100.0f);
  EXPECT_EQ(s.tick(1.0f, undamped, 1.0f), 0.0f);
}

}  // namespace
}  // namespace tavi::tm
