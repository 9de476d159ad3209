/*
 * Checks the finishing and splitting of rendered sounds on a synthetic decaying tone whose level
 * at any moment can be worked out. Finishing must scale the peak, trim the tail and cope with
 * silence; splitting must give two layers that add up to the source again.
 */
#include "resources/factory/sound_buffer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavi::factory {
namespace {

// A decaying 220 Hz tone: the shape of any struck sound.
SoundBuffer decayingTone(double seconds, bool stereo) {
  SoundBuffer s = SoundBuffer::silence(seconds, stereo);
  for (std::size_t i = 0; i < s.frames(); ++i) {
    const double t = static_cast<double>(i) / s.rate;
    const float v = static_cast<float>(std::exp(-8.0 * t) * std::sin(2.0 * 3.14159265 * 220.0 * t));
    s.left[i] = v;
    // Inverted, so the two channels differ and mixing them would cancel to silence.
    if (stereo) s.right[i] = -v;
  }
  return s;
}

TEST(SoundBuffer, FinishScalesToTargetPeakAndCutsTheSilentTail) {
  SoundBuffer s = decayingTone(3.0, false);
  finishSound(s, 0.5f);
  EXPECT_NEAR(peakOf(s), 0.5f, 0.01f);
  // exp(-8 t) falls 60 dB at about 0.86 s: the tail after that is cut.
  EXPECT_LT(s.frames(), static_cast<std::size_t>(1.0 * s.rate));
  // At 0.7 s the tone is still only about 49 dB down, so a cut before that would remove too much.
  EXPECT_GT(s.frames(), static_cast<std::size_t>(0.7 * s.rate));
  EXPECT_FLOAT_EQ(s.left.back(), 0.0f);
}

TEST(SoundBuffer, FinishLeavesSilenceAlone) {
  // With a peak of 0 there is no factor that reaches the target; the samples must stay 0 and not
  // become NaN.
  SoundBuffer s = SoundBuffer::silence(0.1);
  finishSound(s, 0.8f);
  EXPECT_EQ(peakOf(s), 0.0f);
}

TEST(SoundBuffer, SplitLayersOverlapByTheFadeAndSumBackToTheSource) {
  for (bool stereo : {false, true}) {
    SCOPED_TRACE(stereo ? "stereo" : "mono");
    const SoundBuffer src = decayingTone(0.5, stereo);
    const SplitLayers layers = splitSound(src, 0.05, 0.004);
    const std::size_t fade = static_cast<std::size_t>(0.004 * src.rate);
    EXPECT_EQ(layers.hit.frames() + layers.body.frames(), src.frames() + fade);
    EXPECT_EQ(layers.hit.stereo(), stereo);
    EXPECT_EQ(layers.body.stereo(), stereo);

    // The body ends with the source, so its start follows from its length. From there to the end
    // of the hit both layers contribute to the sum.
    const std::size_t bodyStart = src.frames() - layers.body.frames();
    for (std::size_t i = 0; i < src.frames(); ++i) {
      float sum = 0.0f;
      if (i < layers.hit.frames()) sum += layers.hit.left[i];
      if (i >= bodyStart) sum += layers.body.left[i - bodyStart];
      ASSERT_NEAR(sum, src.left[i], 1e-6f) << "frame " << i;
    }
  }
}

TEST(SoundBuffer, SplitPointIsKeptInsideTheSound) {
  const SoundBuffer src = decayingTone(0.05, false);
  const SplitLayers layers = splitSound(src, 10.0, 0.004);  // past the end
  EXPECT_GT(layers.hit.frames(), 0u);
  EXPECT_GT(layers.body.frames(), 0u);
}

}  // namespace
}  // namespace tavi::factory
