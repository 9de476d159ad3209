/*
 * Checks notes that play backwards. startNote() decides from the live value of the chain's voice
 * reverse slot; renderReversed() then runs the note ahead, up to one second of it, and
 * mixReversed() plays the result from its end. The tests compare this with a forward voice, and
 * check which state the render ahead must leave alone and how a reversed note is cut, choked or
 * interrupted. reverseRequested, reversePlaying and reverseLength show how far a note has come.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/dsp/drum/drum_param.h"
#include "engine/dsp/voice/voice.h"
#include "tests/engine/dsp/voice/voice_test_support.h"

namespace tavi::tm {
namespace {

using test::chainSlot;
using test::largestJump;
using test::makeSteadyVa;
using test::makeVoice;
using test::renderVoice;
using test::voiceRate;

// This fade shapes the start of the forward note, which ends the reversed one. cutFade shapes the
// end of a note cut at one second, which begins the reversed one.
constexpr int onsetFade = 48;  // 1 ms at 48 kHz
constexpr int cutFade = 240;   // 5 ms

void setReverse(Voice& v, float value) {
  v.params.rows[0][chainSlot(v, chainVoiceRev)] = value;
  v.resetLiveParams();
}

// A VA note that dies away by itself after about `decay` x 9.2 seconds.
std::unique_ptr<Voice> makeShortVa(float decay, float reverse) {
  auto v = makeSteadyVa();
  // Written before setReverse(), whose resetLiveParams() then puts both base values into effect.
  v->params.rows[0][VaMachine::paramDecay] = decay;
  setReverse(*v, reverse);
  return v;
}

TEST(VoiceReverse, HalfOrMoreOfVoiceRevPlaysBackwardsPerNote) {
  struct Case {
    float base;
    float randomOffset;
    bool lfo;
    bool backwards;
  };
  // The rows are summed at the note start and compared with 0.5: 0.3 + 0.25 = 0.55 turns the note
  // round, 0.49 does not, and the square's +0.5 on a base of 0 just does.
  const Case cases[] = {
      {1.0f, 0.0f, false, true},  {0.5f, 0.0f, false, true},  {0.49f, 0.0f, false, false},
      {0.0f, 0.0f, false, false}, {0.3f, 0.25f, false, true}, {0.0f, 0.0f, true, true},
  };
  for (const Case& c : cases) {
    auto v = makeVoice(MachineKind::Va);
    setReverse(*v, c.base);
    const int slot = chainSlot(*v, chainVoiceRev);
    v->params.rows[4][slot] = c.randomOffset;
    if (c.lfo) {
      TrackLfo square;
      square.on = 1;
      square.dest = static_cast<std::uint8_t>(slot);
      square.shape = 4;
      square.trig = 1;
      square.depth = 1.0f;  // +0.5 at the note start
      v->setLfo(0, square);
    }
    v->startNote(60.0f, 1.0f);
    EXPECT_EQ(v->reverseRequested, c.backwards ? 1 : 0) << "base " << c.base << " offset " << c.randomOffset;
  }
}

TEST(VoiceReverse, BackwardsNoteIsTheForwardNoteReversed) {
  constexpr int frames = 24000;
  // This decay lasts about 0.03 x 9.2 = 0.276 s, or 13248 frames, so the note ends by itself
  // inside the 24000 and gets no cut fade.
  auto forward = makeShortVa(0.03f, 0.0f);
  auto backward = makeShortVa(0.03f, 1.0f);
  forward->startNote(60.0f, 0.7f);
  backward->startNote(60.0f, 0.7f);
  std::vector<float> fwd = renderVoice(*forward, frames);
  const std::vector<float> bwd = renderVoice(*backward, frames);

  const int length = static_cast<int>(backward->reverseLength);
  ASSERT_GT(length, static_cast<int>(voiceRate * 0.2));
  ASSERT_LT(length, static_cast<int>(voiceRate * 0.4)) << "the render stops when the note has ended";
  for (int i = length; i < frames; ++i) ASSERT_EQ(fwd[i], 0.0f) << "the forward note is over by then, frame " << i;
  // The reference gets the onset fade of the render ahead: frame 0 becomes 0 and frame 24 is
  // halved.
  for (int k = 0; k < onsetFade; ++k) fwd[k] *= static_cast<float>(k) / onsetFade;
  for (int i = 0; i < length; ++i) ASSERT_NEAR(bwd[i], fwd[length - 1 - i], 1e-6f) << "frame " << i;
  for (int i = length; i < frames; ++i) ASSERT_EQ(bwd[i], 0.0f) << "frame " << i;
  EXPECT_EQ(backward->reversePlaying, 0);
  EXPECT_EQ(backward->active, 0);
}

TEST(VoiceReverse, StereoBackwardsNoteIsTheStereoForwardNoteReversed) {
  constexpr int frames = 48000;
  std::vector<float> out[2][2];
  for (int reverse = 0; reverse < 2; ++reverse) {
    auto v = makeVoice(MachineKind::Drum);
    v->params.rows[0][drumExc1Width] = 1.0f;     // the exciter spreads across both sides
    v->params.rows[0][drumExc1Base + 3] = 1.0f;  // its level
    setReverse(*v, static_cast<float>(reverse));
    v->startNote(60.0f, 1.0f);
    out[reverse][0].assign(frames, 0.0f);
    out[reverse][1].assign(frames, 0.0f);
    for (int pos = 0; pos < frames; pos += 500)
      v->renderStereo(out[reverse][0].data() + pos, out[reverse][1].data() + pos, 500);
    if (reverse == 1) {
      ASSERT_EQ(v->reverseStereo, 1);
      const int length = static_cast<int>(v->reverseLength);
      ASSERT_GT(length, 0);
      bool differs = false;
      for (int ch = 0; ch < 2; ++ch) {
        std::vector<float>& fwd = out[0][ch];
        for (int k = 0; k < onsetFade; ++k) fwd[k] *= static_cast<float>(k) / onsetFade;
        // A length of all 48000 frames means the note was cut, so the reference needs the cut fade
        // too: 239/240 at frame 47760, down to 0 at the last frame.
        const bool cut = length == frames;
        for (int k = 1; cut && k <= cutFade; ++k)
          fwd[length - cutFade + k - 1] *= 1.0f - static_cast<float>(k) / cutFade;
        for (int i = 0; i < length; ++i)
          ASSERT_NEAR(out[1][ch][i], fwd[length - 1 - i], 1e-5f) << "channel " << ch << " frame " << i;
      }
      // With equal sides, the comparison above could not tell a stereo render from a mono one
      // played twice.
      for (int i = 0; i < length; ++i) differs = differs || out[1][0][i] != out[1][1][i];
      EXPECT_TRUE(differs) << "the two sides were rendered apart";
    }
  }
}

TEST(VoiceReverse, NoteLongerThanASecondIsCutAndFadesIn) {
  auto v = makeShortVa(4.0f, 1.0f);
  v->startNote(60.0f, 1.0f);
  const std::vector<float> out = renderVoice(*v, 60000);
  ASSERT_EQ(v->reverseLength, 48000u);
  float peak = 0.0f;
  for (int i = 0; i < 48000; ++i) peak = std::max(peak, std::fabs(out[i]));
  EXPECT_EQ(out[0], 0.0f);
  // Reversed frame i carries the fade factor i / 240, so it may not exceed that share of the peak.
  for (int i = 1; i < cutFade; ++i)
    ASSERT_LE(std::fabs(out[i]), peak * static_cast<float>(i) / cutFade + 1e-6f) << "frame " << i;
  EXPECT_EQ(out[47999], 0.0f) << "the note's first frame, faded in, ends the reversed note";
}

TEST(VoiceReverse, InterruptionsLeaveDecayingOffsetsInsteadOfClicks) {
  // A loud note (forwards or backwards) is cut by a backwards note, which is
  // itself cut 1 ms later, before the first offset has run out.
  for (float firstReverse : {0.0f, 1.0f}) {
    auto v = makeShortVa(4.0f, firstReverse);
    v->startNote(60.0f, 1.0f);
    std::vector<float> out = renderVoice(*v, 24000 + 37);
    // The tone's own largest step, measured past the onset, is the yardstick for a click. The
    // render has to end well away from zero, or a cut would make no step to hide.
    const float own = largestJump(out, 4800, out.size());
    ASSERT_GT(std::fabs(out.back()), 20.0f * own) << "a cut without the offset would click";

    setReverse(*v, 1.0f);
    const float last = v->reverseLastLeft;
    v->startNote(60.0f, 1.0f);
    if (firstReverse != 0.0f) {
      EXPECT_EQ(v->reverseDeclickLeft, last);
    }
    const std::size_t first = out.size();
    test::appendVoice(*v, out, 48);
    v->startNote(60.0f, 1.0f);
    test::appendVoice(*v, out, 4800);
    // The window opens four frames early to include the first cut, and it takes in the second one
    // as well.
    EXPECT_LE(largestJump(out, first - 4, out.size()), 2.0f * own) << "first note backwards: " << firstReverse;
    EXPECT_EQ(v->reverseDeclickLeft, 0.0f);
    EXPECT_EQ(v->reverseDeclickRight, 0.0f) << "the unheard side of a mono render runs out too";
  }
}

TEST(VoiceReverse, ChokeFadesTheReversedNoteOutInThreeMilliseconds) {
  auto v = makeShortVa(4.0f, 1.0f);
  v->startNote(60.0f, 1.0f);
  std::vector<float> out = renderVoice(*v, 24000);
  const float own = largestJump(out, 4800, out.size());
  v->startChoke();
  EXPECT_EQ(v->reverseFading, 1);
  const std::size_t cut = out.size();
  test::appendVoice(*v, out, 480);
  EXPECT_EQ(v->reversePlaying, 0);
  EXPECT_LE(largestJump(out, cut - 4, out.size()), 2.0f * own);
  // 3 ms are 144 frames at 48 kHz.
  for (std::size_t i = cut + 145; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  EXPECT_EQ(v->active, 0);
}

TEST(VoiceReverse, RenderAheadLeavesTheLiveModulationAsItWas) {
  auto v = makeShortVa(0.5f, 1.0f);
  TrackLfo lfo;
  lfo.on = 1;
  lfo.dest = VaMachine::paramCutoff;
  lfo.rate = 5.0f;
  lfo.depth = 0.2f;
  TrackModEnv env;
  env.on = 1;
  env.dest = VaMachine::paramTune;
  env.depth = 0.1f;
  env.decay = 0.3f;
  v->setLfo(0, lfo);
  v->setModEnv(0, env);
  float offsets[64] = {};
  offsets[VaMachine::paramReso] = 0.3f;
  v->setNoteOffsets(offsets, 4000);
  v->startNote(60.0f, 1.0f);
  v->params.rows[0][VaMachine::paramLevel] = 0.5f;
  v->updateLiveParams();  // a de-zipper offset is running too

  const Voice before = *v;
  v->renderReversed(false);
  // Longer than the 4000-sample glide, so the render ahead ran past the glide's end, and a glide
  // state that was not put back would show.
  ASSERT_GT(v->reverseLength, 4000u);
  EXPECT_EQ(v->lfos[0].phase, before.lfos[0].phase);
  EXPECT_EQ(v->modEnvs[0].counter, before.modEnvs[0].counter);
  EXPECT_EQ(v->modEnvs[0].running, before.modEnvs[0].running);
  EXPECT_EQ(v->glideRemaining, before.glideRemaining);
  EXPECT_EQ(v->glideActive, before.glideActive);
  EXPECT_EQ(v->smoothingActive, before.smoothingActive);
  for (int row = 0; row < 8; ++row)
    for (int p = 0; p < 64; ++p) ASSERT_EQ(v->params.rows[row][p], before.params.rows[row][p]) << row << "," << p;
  // The machine has spent its note in the render ahead; what is heard from here on comes from the
  // stored frames.
  EXPECT_EQ(v->machineDone, 1);
  EXPECT_EQ(v->reversePlaying, 1);
}

TEST(VoiceReverse, MonoNoteMixesIntoOneOrBothSides) {
  auto v = makeShortVa(4.0f, 1.0f);
  v->startNote(60.0f, 1.0f);
  v->renderReversed(false);
  std::vector<float> left(256, 0.0f);
  std::vector<float> right(256, 0.0f);
  v->mixReversed(left.data(), right.data(), 256);
  // Frame 255 lies past the 240 frames of fade-in.
  EXPECT_GT(std::fabs(left[255]), 0.0f);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(right[i], left[i]) << "a mono note plays on both sides";

  v->startNote(60.0f, 1.0f);  // leaves offsets on both sides
  v->renderReversed(false);
  // A note cut at one second begins at 0 when reversed, so a first frame other than 0 has to come
  // from the offset.
  std::vector<float> only(256, 0.0f);
  v->mixReversed(only.data(), nullptr, 256);  // no right buffer: only the left side is written
  EXPECT_NE(only[0], 0.0f) << "the offset of the interrupted note";
}

}  // namespace
}  // namespace tavi::tm
