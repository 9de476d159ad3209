/*
 * Checks how a drum hit is cut into an attack half and a body half, first where the cut falls and
 * then how the samples are divided. The analysis tests feed it shaped noise whose decay is known,
 * so the expected frame can be worked out from times and limits. The crossfade tests take fixed
 * cuts and require the halves to add back up to the source. A cut is a split frame plus a fade
 * length, and the fade lies half on either side of the split.
 */
#include "engine/samples/hit_split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "engine/factory/embedded_assets.h"
#include "engine/samples/wav_codec.h"

namespace tavi::tm {
namespace {

constexpr double kHitRate = 44100.0;
// Tests on noise use this as their tolerance, since the final slide may move the cut by that much
// either way.
constexpr std::int32_t kSearchReach = 64;  // how far the cut may slide to a zero crossing

std::int32_t framesAt(double seconds) {
  // Rounds to the nearest frame, so 0.120 s becomes 5292 frames at 44100 Hz.
  return static_cast<std::int32_t>(std::lround(seconds * kHitRate));
}

// Deterministic white noise shaped by a level curve in dB over time in seconds.
std::vector<float> shapedNoise(double seconds, const std::function<double(double)>& levelDb) {
  // The fixed seed and an engine whose sequence the C++ standard defines give the same noise on
  // every run.
  std::minstd_rand rng(7);
  std::vector<float> x(static_cast<std::size_t>(framesAt(seconds)));
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Dividing by the engine's maximum gives 0 to 1, which is then stretched to -1 to 1.
    const double white = static_cast<double>(rng()) / std::minstd_rand::max() * 2.0 - 1.0;
    // Decibels become a factor on the amplitude: -20 dB gives 0.1.
    x[i] = static_cast<float>(white * std::pow(10.0, levelDb(i / kHitRate) / 20.0));
  }
  return x;
}

// A fall of `dbPerSecond` that stops at `flatAt` seconds and holds its level.
std::function<double(double)> decayThenFlat(double dbPerSecond, double flatAt) {
  // At -600 dB per second and flatAt 0.04 the level falls to -24 dB and stays there. The capture
  // is by value because the function outlives the parameters.
  return [=](double t) { return dbPerSecond * std::min(t, flatAt); };
}

HitSplit analyse(const std::vector<float>& x, double rate = kHitRate) {
  return analyseHitSplit(x.data(), static_cast<std::int32_t>(x.size()), rate, HitSplitSettings{});
}

TEST(HitSplitAnalysis, DegenerateAndShortInputs) {
  const std::vector<float> ones(600, 0.5f);
  struct Case {
    const char* what;
    const float* signal;
    std::int32_t frames;
    double rate;
    HitSplit expected;
  };
  // The short sounds from two frames up are cut at half their length, rounded down. For 101 frames
  // that is 50, and twice the shorter side limits the fade to 100. At 511 frames the usual 128
  // fits. At 96000 Hz the fade scales to 128 * 96000 / 44100, about 278.6, and becomes the even
  // 278, still below the limit of 300.
  const Case cases[] = {
      {"null signal", nullptr, 100, kHitRate, {0, 0}},
      {"no frames", ones.data(), 0, kHitRate, {0, 0}},
      {"zero rate", ones.data(), 100, 0.0, {0, 0}},
      {"negative rate", ones.data(), 100, -44100.0, {0, 0}},
      {"infinite rate", ones.data(), 600, std::numeric_limits<double>::infinity(), {0, 0}},
      {"one frame", ones.data(), 1, kHitRate, {1, 0}},
      {"two frames", ones.data(), 2, kHitRate, {1, 2}},
      // The fade may reach no further than the shorter side allows twice over.
      {"100 frames", ones.data(), 100, kHitRate, {50, 100}},
      {"101 frames: fade made even", ones.data(), 101, kHitRate, {50, 100}},
      {"511 frames", ones.data(), 511, kHitRate, {255, 128}},
      {"fade follows the rate", ones.data(), 300, 96000.0, {150, 278}},
  };
  for (const Case& c : cases) {
    const HitSplit got = analyseHitSplit(c.signal, c.frames, c.rate, HitSplitSettings{});
    EXPECT_EQ(got.split, c.expected.split) << c.what;
    EXPECT_EQ(got.fade, c.expected.fade) << c.what;
  }
}

TEST(HitSplitAnalysis, WithoutAClearDecayCutsFifteenMsAfterThePeak) {
  // Silence has no decay at all; a steady fall never flattens.
  const HitSplit silent = analyse(std::vector<float>(framesAt(1.0), 0.0f));
  // 15 ms is 661.5 frames, rounded to 662; silence counts as having its peak at frame 0.
  EXPECT_EQ(silent.split, 662);
  EXPECT_EQ(silent.fade, 128);

  const HitSplit falling = analyse(shapedNoise(0.25, [](double t) { return -400.0 * t; }));
  // Noise crosses zero often, so the cut may slide away from 662 here.
  EXPECT_NEAR(falling.split, 662, kSearchReach);
}

TEST(HitSplitAnalysis, CutsWhereTheDecayFlattens) {
  const double flatAt = 0.040;
  const HitSplit cut = analyse(shapedNoise(0.5, decayThenFlat(-600.0, flatAt)));
  // The bend lies at frame 1764, and the cut may miss it by 512 frames, about 11.6 ms.
  EXPECT_NEAR(cut.split, framesAt(flatAt), 4 * 128);
  EXPECT_EQ(cut.fade, 128);
}

TEST(HitSplitAnalysis, LateFlatteningIsHeldToTheLongestHit) {
  struct Case {
    const char* what;
    double seconds;
    double flatAt;
    std::int32_t expectedCut;
  };
  // Both sounds flatten later than the limit allows. The long one would do so at 300 ms and is
  // held to 5292 frames. For the short one 40 % of 8820 frames is 3528, the smaller limit, so that
  // one decides.
  const Case cases[] = {
      {"120 ms after the peak", 1.0, 0.3, framesAt(0.120)},
      {"40 % of a short sound", 0.2, 0.1, static_cast<std::int32_t>(0.4 * framesAt(0.2))},
  };
  for (const Case& c : cases) {
    const HitSplit cut = analyse(shapedNoise(c.seconds, decayThenFlat(-300.0, c.flatAt)));
    EXPECT_NEAR(cut.split, c.expectedCut, kSearchReach) << c.what;
  }
}

TEST(HitSplitAnalysis, SecondAttackAllowsALongerHit) {
  // A hit that settles after 40 ms, then a second one at 200 ms.
  const double second = 0.2;
  const auto level = [=](double t) {
    // The level has settled at -24 dB when the second hit jumps to -1 dB, just under the first
    // one's start, and falls again to -25 dB.
    return t < second ? -600.0 * std::min(t, 0.04) : -1.0 - 600.0 * std::min(t - second, 0.04);
  };
  const HitSplit cut = analyse(shapedNoise(1.0, level));
  // A cut beyond 120 ms plus the slide shows that the ordinary limit was lifted. The longer limit
  // checked below is 250 ms, or 11025 frames.
  EXPECT_GT(cut.split, framesAt(0.120) + kSearchReach);
  EXPECT_GE(cut.split, framesAt(second));
  EXPECT_LE(cut.split, framesAt(0.250) + kSearchReach);
}

TEST(HitSplitAnalysis, CutPastTheEndIsPulledBackToTheLastFrame) {
  // Silence, then one loud block at the very end: every bound lies past the sound.
  std::vector<float> x(1024, 0.0f);
  // The peak is at frame 896 or later, so 15 ms after it would be past frame 1500 in a sound of
  // 1024.
  std::fill(x.begin() + 896, x.end(), 1.0f);
  const HitSplit cut = analyse(x);
  EXPECT_EQ(cut.split, 1023);
  // One frame remains after the split, and twice that shorter side is 2.
  EXPECT_EQ(cut.fade, 2);
}

TEST(HitSplitAnalysis, CutSlidesToTheNearestZeroCrossing) {
  // A steady fall without zero crossings is cut 15 ms after the peak; one
  // sample turned negative near there adds crossings on both of its sides.
  std::vector<float> x = shapedNoise(0.25, [](double t) { return -400.0 * t; });
  // Without negative samples there is nothing to slide to, so the cut stays at its unshifted place
  // and serves as the base.
  for (float& v : x) v = std::fabs(v);
  const std::int32_t base = analyse(x).split;
  ASSERT_EQ(base, 662);

  struct Case {
    std::int32_t flipped;
    std::int32_t expected;
  };
  // A crossing counts at the first sample of the new sign. A negative sample at 642 makes
  // crossings at 642 and 643, and 643 is closer to 662. The last two rows show that a distance of
  // 64 is still in reach and 65 is not.
  const Case cases[] = {
      {base + 20, base + 20},
      {base - 20, base - 19},  // the crossing just after the flipped sample is nearer
      {base + kSearchReach, base + kSearchReach},
      {base + kSearchReach + 1, base},  // out of reach: the cut stays
  };
  for (const Case& c : cases) {
    std::vector<float> y = x;
    y[static_cast<std::size_t>(c.flipped)] = -y[static_cast<std::size_t>(c.flipped)];
    EXPECT_EQ(analyse(y).split, c.expected) << "negative sample at " << c.flipped;
  }
}

TEST(HitSplitAnalysis, FactoryHitIsCutAfterItsAttack) {
  const std::vector<std::uint8_t> bytes = findEmbeddedAsset("ac_snare_f.wav");
  WavData wav;
  ASSERT_TRUE(readWav(bytes.data(), bytes.size(), wav));
  const HitSplit cut =
      analyseHitSplit(wav.left.data(), wav.frames, wav.sampleRate, HitSplitSettings{});

  // Compares magnitudes, so a negative peak counts as much as a positive one.
  const auto loudest = std::max_element(wav.left.begin(), wav.left.end(),
                                        [](float a, float b) { return std::fabs(a) < std::fabs(b); });
  const auto peakFrame = static_cast<std::int32_t>(loudest - wav.left.begin());
  const auto ms = [&](double v) { return static_cast<std::int32_t>(v * 0.001 * wav.sampleRate); };
  // The body fades in from bodyStart, and the hit starts to fade out there, so a later peak would
  // be weakened in the hit.
  EXPECT_GE(cut.bodyStart(), peakFrame) << "the hit half must hold the whole peak";
  EXPECT_GE(cut.split, peakFrame + ms(3.0));
  EXPECT_LE(cut.split, peakFrame + ms(120.0) + kSearchReach);
  EXPECT_GT(cut.fade, 0);
}

// Lays the two halves back over each other.
std::vector<float> overlapAdd(const std::vector<float>& hit, const std::vector<float>& body,
                              std::int32_t bodyStart) {
  // The hit begins at frame 0 and the body at bodyStart. The sum is padded with zeros to the
  // longer end before the body is added, so the overlap holds both halves.
  std::vector<float> sum(hit);
  sum.resize(std::max(hit.size(), bodyStart + body.size()), 0.0f);
  for (std::size_t k = 0; k < body.size(); ++k) sum[bodyStart + k] += body[k];
  return sum;
}

TEST(SplitWithCrossfade, HalvesAddBackUpToTheSource) {
  std::vector<float> x(1000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.05f * static_cast<float>(i));

  struct Case {
    const char* what;
    HitSplit cut;
  };
  const Case cases[] = {
      {"no fade", {400, 0}},
      {"even fade", {400, 128}},
      {"odd fade, taken one shorter", {400, 5}},
      {"fade reaching both ends", {500, 1000}},
  };
  for (const Case& c : cases) {
    const std::int32_t n = static_cast<std::int32_t>(x.size());
    std::vector<float> hit(static_cast<std::size_t>(c.cut.hitLength()));
    std::vector<float> body(static_cast<std::size_t>(c.cut.bodyLength(n)));
    // The frames of the fade are in both halves and count twice. An odd fade of 5 becomes 5 / 2 *
    // 2 = 4, giving 1004 frames in total.
    EXPECT_EQ(hit.size() + body.size(), x.size() + c.cut.fade / 2 * 2) << c.what;
    splitWithCrossfade(x.data(), n, c.cut, hit.data(), body.data());

    const std::vector<float> sum = overlapAdd(hit, body, c.cut.bodyStart());
    ASSERT_EQ(sum.size(), x.size()) << c.what;
    // This holds only if the two fade gains add up to 1 at every frame, so a crossfade of equal
    // power would fail.
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(sum[i], x[i], 1e-6f) << c.what << " at " << i;
    // Without a fade the halves must be exact copies. The 4-frame fade is left out of the end
    // checks, as so few steps need not come near zero at the ends.
    if (c.cut.fade == 0) {
      EXPECT_TRUE(std::equal(hit.begin(), hit.end(), x.begin())) << c.what;
      EXPECT_TRUE(std::equal(body.begin(), body.end(), x.begin() + c.cut.split)) << c.what;
    } else if (c.cut.fade >= 128) {
      // The hit fades out and the body fades in.
      EXPECT_NEAR(hit.back(), 0.0f, 0.01f) << c.what;
      EXPECT_NEAR(body.front(), 0.0f, 0.01f) << c.what;
    }
  }
}

TEST(SplitWithCrossfade, LeavesBuffersAloneWhenTheCutDoesNotFit) {
  const std::vector<float> x(100, 1.0f);
  // In order: a split before the start, a fade reaching back to 10 - 20, a fade reaching on to 90
  // + 20, a split past the end and a negative fade.
  const HitSplit cuts[] = {{-1, 0}, {10, 40}, {90, 40}, {101, 0}, {50, -2}};
  for (const HitSplit& cut : cuts) {
    // The source is all ones, so any copied or faded sample would replace a 7. The buffers are
    // larger than the source to leave room for a stray write.
    std::vector<float> hit(200, 7.0f);
    std::vector<float> body(200, 7.0f);
    splitWithCrossfade(x.data(), 100, cut, hit.data(), body.data());
    EXPECT_EQ(std::count(hit.begin(), hit.end(), 7.0f), 200) << cut.split << "/" << cut.fade;
    EXPECT_EQ(std::count(body.begin(), body.end(), 7.0f), 200) << cut.split << "/" << cut.fade;
  }
  std::vector<float> hit(10, 7.0f);
  // The cut itself fits, but with no body buffer the hit is not written either.
  splitWithCrossfade(x.data(), 100, {5, 0}, hit.data(), nullptr);
  EXPECT_EQ(hit[0], 7.0f);
}

}  // namespace
}  // namespace tavi::tm
