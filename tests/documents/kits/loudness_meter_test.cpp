#include "tests/loudness_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <vector>

namespace tavi::testing {
namespace {

// A sine of `peakDbfs` for `seconds`, appended to `out`, its phase running on.
void appendTone(std::vector<float>& out, double rate, double hz, double peakDbfs, double seconds) {
  const double amplitude = std::pow(10.0, peakDbfs / 20.0);
  const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(start + i) / rate;
    out.push_back(static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * t)));
  }
}

double measure(double rate, const std::vector<float>& left, const std::vector<float>* right) {
  LoudnessMeter meter(rate);
  meter.add(left.data(), right != nullptr ? right->data() : nullptr, static_cast<std::int64_t>(left.size()));
  return meter.integratedLufs();
}

// Tones of peak -20 dBFS. A 1 kHz tone in both channels reads its own level,
// in one channel 3 LU less; other frequencies move by the K-curve's gain
// relative to 1 kHz, at every rate the filters are designed for.
TEST(LoudnessMeter, TonesReadTheirLevelThroughTheKCurve) {
  struct Case {
    double rate;
    double hz;
    bool stereo;
    double expected;
  };
  constexpr double kGain100 = -1.133, kGain1k = 0.698, kGain10k = 4.042;  // the curve's published response, dB
  const Case cases[] = {
      {48000, 1000, true, -20.0},
      {48000, 1000, false, -23.0},
      {48000, 100, true, -20.0 + kGain100 - kGain1k},
      {48000, 10000, true, -20.0 + kGain10k - kGain1k},
      {44100, 1000, true, -20.0},
      {44100, 100, false, -23.0 + kGain100 - kGain1k},
      {44100, 10000, true, -20.0 + kGain10k - kGain1k},
      {96000, 100, true, -20.0 + kGain100 - kGain1k},
      {96000, 10000, true, -20.0 + kGain10k - kGain1k},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hz << " Hz at " << c.rate << (c.stereo ? " stereo" : " mono"));
    std::vector<float> tone;
    appendTone(tone, c.rate, c.hz, -20.0, 3.0);
    EXPECT_NEAR(measure(c.rate, tone, c.stereo ? &tone : nullptr), c.expected, 0.1);
  }
}

// The classic gating check: a loud programme between quieter stretches and
// near-silence reads the loud part alone: the -36 dBFS stretches fall under
// the relative gate, and so would the -72 dBFS ones under the absolute gate.
TEST(LoudnessMeter, GatesLeaveOutQuietStretches) {
  constexpr double kRate = 48000.0;
  std::vector<float> signal;
  for (const auto& [level, seconds] : {std::pair{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0},
                                      {-72.0, 10.0}}) {
    appendTone(signal, kRate, 1000.0, level, seconds);
  }
  EXPECT_NEAR(measure(kRate, signal, &signal), -23.0, 0.1);

  // A whole programme under the absolute gate reads as silence.
  std::vector<float> faint;
  appendTone(faint, kRate, 1000.0, -75.0, 2.0);
  EXPECT_EQ(measure(kRate, faint, &faint), LoudnessMeter::kSilence);

  const std::vector<float> silence(static_cast<std::size_t>(kRate), 0.0f);
  EXPECT_EQ(measure(kRate, silence, &silence), LoudnessMeter::kSilence);
  std::vector<float> tooShort;
  appendTone(tooShort, kRate, 1000.0, -20.0, 0.39);  // shorter than one block
  EXPECT_EQ(measure(kRate, tooShort, &tooShort), LoudnessMeter::kSilence);
}

TEST(LoudnessMeter, SamplePeakAndNonFiniteSamples) {
  constexpr double kRate = 48000.0;
  std::vector<float> left, right(static_cast<std::size_t>(kRate), 0.0f);
  appendTone(left, kRate, 1000.0, -6.0, 1.0);
  right[100] = -0.75f;  // the peak may sit in either channel
  LoudnessMeter meter(kRate);
  meter.add(left.data(), right.data(), static_cast<std::int64_t>(left.size()));
  EXPECT_NEAR(meter.peakDbfs(), 20.0 * std::log10(0.75), 1e-4);
  EXPECT_EQ(meter.nonFiniteSamples(), 0);

  const float bad[] = {0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.2f};
  meter.add(bad, nullptr, 4);
  EXPECT_EQ(meter.nonFiniteSamples(), 2);
  EXPECT_TRUE(std::isfinite(meter.integratedLufs()));
}

}  // namespace
}  // namespace tavi::testing
