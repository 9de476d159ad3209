/*
 * Checks the minimum and maximum lookup over spans of samples, which reads precomputed levels
 * where it can. The first level holds one entry for 16 samples and the next joins entries in
 * pairs, with incomplete blocks and pairs left out. A lookup therefore has to combine levels with
 * raw samples at the edges, and the cases compare its answers with known values or with a plain
 * scan.
 */
#include "ui/widgets/waveform_peaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tavi::ui {
namespace {

// Seeded, so a failing span can be repeated. Values reach 1.5 either way, beyond full scale.
std::vector<float> noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-1.5f, 1.5f);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// The reference for range: the end is exclusive and limited to the sample count, and an empty or
// reversed span gives zeros.
MinMax bruteForce(const std::vector<float>& s, std::size_t begin, std::size_t end) {
  end = std::min(end, s.size());
  if (begin >= end) return {};
  auto [lo, hi] = std::minmax_element(s.begin() + begin, s.begin() + end);
  return {*lo, *hi};
}

TEST(WaveformPeaks, DefaultIsEmptyAndAnswersZero) {
  WaveformPeaks empty;
  EXPECT_TRUE(empty.samples.empty());
  EXPECT_TRUE(empty.levels.empty());
  MinMax m = empty.range(0, 100);
  EXPECT_EQ(m.min, 0.0f);
  EXPECT_EQ(m.max, 0.0f);
}

TEST(WaveformPeaks, ShortBufferHasAnEmptyFirstLevelAndUsesTheSamples) {
  std::vector<float> s = {0.1f, -0.7f, 0.3f, 0.9f, -0.2f};
  WaveformPeaks p(s, 48000.0);
  ASSERT_EQ(p.levels.size(), 1u);
  EXPECT_TRUE(p.levels[0].empty());
  // Five samples do not fill a block, so the answer comes from samples 1 to 3 themselves.
  MinMax m = p.range(1, 4);
  EXPECT_EQ(m.min, -0.7f);
  EXPECT_EQ(m.max, 0.9f);
}

TEST(WaveformPeaks, OddEntriesStayOnTheirLevel) {
  std::vector<float> s(48, 0.0f);
  s[3] = -2.0f;  // block 0
  s[20] = 1.0f;  // block 1
  s[40] = 3.0f;  // block 2, left out of level 1
  WaveformPeaks p(s, 48000.0);
  ASSERT_EQ(p.levels.size(), 2u);
  ASSERT_EQ(p.levels[0].size(), 3u);
  ASSERT_EQ(p.levels[1].size(), 1u);
  EXPECT_EQ(p.levels[1][0].min, -2.0f);
  EXPECT_EQ(p.levels[1][0].max, 1.0f);
  // Level 1 covers only samples 0 to 31, so the peak of 3 at sample 40 is found only if the lookup
  // goes back to level 0 for the last block.
  MinMax all = p.range(0, 48);
  EXPECT_EQ(all.min, -2.0f);
  EXPECT_EQ(all.max, 3.0f);
}

TEST(WaveformPeaks, EmptyAndOutOfRangeSpansGiveZero) {
  std::vector<float> s = noise(100, 1);
  WaveformPeaks p(s, 48000.0);
  // In turn: no length, reversed, starting exactly at the count, and wholly past it.
  for (auto [b, e] : {std::pair<std::size_t, std::size_t>{10, 10}, {50, 20}, {100, 200}, {500, 600}}) {
    MinMax m = p.range(b, e);
    EXPECT_EQ(m.min, 0.0f) << b << ".." << e;
    EXPECT_EQ(m.max, 0.0f) << b << ".." << e;
  }
  MinMax tail = p.range(90, 1000);  // the end is limited to the count
  EXPECT_EQ(tail.min, bruteForce(s, 90, 100).min);
}

TEST(WaveformPeaks, AnySpanMatchesABruteForceScan) {
  std::mt19937 rng(7);
  // The lengths sit on and around the block size of 16 and just above 4096 and 65536, where
  // partial blocks and unpaired entries occur.
  for (std::size_t n : {1u, 15u, 16u, 17u, 31u, 48u, 1000u, 4099u, 65543u}) {
    std::vector<float> s = noise(n, static_cast<unsigned>(n));
    WaveformPeaks p(s, 44100.0);
    // Spans at every zoom, from a few samples to the whole buffer.
    for (std::size_t width = 1; width <= n * 2; width *= 3) {
      std::uniform_int_distribution<std::size_t> start(0, n);
      for (int k = 0; k < 60; ++k) {
        // The start may equal n and the end may pass it, so empty and cut spans are drawn too.
        // Both sides pick an existing sample, which allows an exact comparison.
        std::size_t b = start(rng), e = b + width;
        MinMax want = bruteForce(s, b, e), got = p.range(b, e);
        ASSERT_EQ(got.min, want.min) << "n " << n << " span " << b << ".." << e;
        ASSERT_EQ(got.max, want.max) << "n " << n << " span " << b << ".." << e;
      }
    }
  }
}

TEST(WaveformPeaks, CopiesAnswerLikeTheOriginal) {
  std::vector<float> s = noise(5000, 3);
  WaveformPeaks original(s, 48000.0);
  WaveformPeaks copy = original;
  WaveformPeaks assigned;
  assigned = copy;
  // Both ends lie one sample past a block boundary, so blocks and single samples both count.
  MinMax a = original.range(17, 4321), b = assigned.range(17, 4321);
  EXPECT_EQ(a.min, b.min);
  EXPECT_EQ(a.max, b.max);
  EXPECT_EQ(assigned.sampleRate, 48000.0);
}

}  // namespace
}  // namespace tavi::ui
