/*
 * Checks the per-block level curves of a signal: its overall RMS, the RMS of its high band and
 * that band in decibels. The tests cover how many blocks come out, what the high band lets through
 * and what silence gives. The three curves must have the same length, so one block index serves
 * them all.
 */
#include "engine/samples/block_envelopes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace tavi::tm {
namespace {

constexpr double kRate = 44100.0;

std::vector<float> sine(double hz, int frames, float amplitude) {
  std::vector<float> x(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    x[static_cast<std::size_t>(i)] =
        amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / kRate));
  return x;
}

TEST(BlockEnvelopes, OneValuePerWholeBlock) {
  const std::vector<float> x(300, 0.25f);
  struct Case {
    const float* signal;
    int frames;
    double rate;
    std::size_t blocks;
  };
  // Blocks are 128 frames long: 300 frames give 300 / 128 = 2 values with 44 left over, and 127
  // frames give none. A null signal or a zero rate gives empty curves.
  const Case cases[] = {
      {x.data(), 300, kRate, 2},  // the trailing 44 frames are left out
      {x.data(), 128, kRate, 1},
      {x.data(), 127, kRate, 0},
      {nullptr, 300, kRate, 0},
      {x.data(), 300, 0.0, 0},
  };
  for (const Case& c : cases) {
    const BlockEnvelopes env = blockEnvelopes(c.signal, c.frames, c.rate);
    EXPECT_EQ(env.rms.size(), c.blocks) << c.frames;
    EXPECT_EQ(env.highRms.size(), c.blocks) << c.frames;
    EXPECT_EQ(env.highDb.size(), c.blocks) << c.frames;
  }
  // The RMS of a constant is the constant itself, which makes the expected value exact.
  EXPECT_FLOAT_EQ(blockEnvelopes(x.data(), 300, kRate).rms[1], 0.25f);
}

TEST(BlockEnvelopes, HighBandKeepsTheClickAndDropsTheBody) {
  struct Case {
    double hz;
    float minShare;  // of the signal's level that shows in the high band
    float maxShare;
  };
  // The filter runs on across blocks, so a low tone leaves no edges at block starts.
  const Case cases[] = {{5000.0, 0.7f, 1.0f}, {100.0, 0.0f, 0.01f}};
  for (const Case& c : cases) {
    // 128 * 40 is 5120 frames, or exactly 40 blocks.
    const std::vector<float> x = sine(c.hz, 128 * 40, 0.5f);
    const BlockEnvelopes env = blockEnvelopes(x.data(), static_cast<int>(x.size()), kRate);
    ASSERT_EQ(env.rms.size(), 40u);
    for (std::size_t k = 10; k < 40; ++k) {  // past the filter's settling
      // Dividing by the block's own RMS removes the signal's level, so the limits hold for a sine
      // of any loudness.
      const float share = env.highRms[k] / env.rms[k];
      EXPECT_GE(share, c.minShare) << c.hz << " Hz, block " << k;
      EXPECT_LE(share, c.maxShare) << c.hz << " Hz, block " << k;
      EXPECT_NEAR(env.highDb[k], 20.0f * std::log10(env.highRms[k]), 1e-3f);
    }
  }
}

TEST(BlockEnvelopes, SilenceReadsAsMinus180Db) {
  const std::vector<float> x(512, 0.0f);
  const BlockEnvelopes env = blockEnvelopes(x.data(), 512, kRate);
  for (std::size_t k = 0; k < env.highDb.size(); ++k) {
    EXPECT_EQ(env.rms[k], 0.0f);
    // The logarithm of zero is minus infinity, so silence needs a finite floor; -180 dB
    // corresponds to a level of 1e-9.
    EXPECT_EQ(env.highDb[k], -180.0f);
  }
}

}  // namespace
}  // namespace tavi::tm
