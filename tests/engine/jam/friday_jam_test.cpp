/*
 * Exercises a generated four-voice groove: voices 0 and 1 play the lead, 2 the bass and 3 the
 * arpeggio. Some tests render frames and follow the step clock, while others call
 * `chooseStepNotes` with a chosen step and read the pitches back from the voices' base parameters.
 * Steps are counted across bars of 16, and the chord changes with the bar: A minor, F, C, then G.
 * A `FridayJam` has to be prepared before it renders any sound.
 */
#include "engine/jam/friday_jam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace tavi::tm {
namespace {

// The lead is tuned an octave below the usual note numbering: 81 gives 440 Hz here, where the bass
// and arpeggio reach 440 Hz at 69.
double leadNoteFrequency(int note) { return 440.0 * std::exp2((note - 81) / 12.0); }
double noteFrequency(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// MIDI note that a lead frequency was made from.
int leadNoteOf(double frequency) { return static_cast<int>(std::lround(81.0 + 12.0 * std::log2(frequency / 440.0))); }

// Reads the base row only, which is where the jam writes its settings and pitches.
float param(const Voice& v, int p) { return v.params.rows[0][p]; }

std::unique_ptr<FridayJam> preparedJam(double rate, int blockSize = 512) {
  auto jam = std::make_unique<FridayJam>();
  jam->prepare(rate, blockSize);
  return jam;
}

// Renders `frames` with the gate open, in blocks of `block`.
void play(FridayJam& jam, int frames, int block, double bpm) {
  // The audio is thrown away; callers look only at the state the jam is left in. The last block is
  // cut short so that exactly `frames` frames are rendered: 1653 frames in blocks of 512 end with
  // one of 117.
  std::vector<float> left(static_cast<std::size_t>(block)), right(static_cast<std::size_t>(block));
  for (int done = 0; done < frames; done += block) {
    jam.render(left.data(), right.data(), std::min(block, frames - done), bpm, true);
  }
}

TEST(FridayJam, PrepareSetsUpTheBandAndTheLeadScale) {
  auto jam = preparedJam(48000.0);
  // These are the notes of A minor from 74 to 89, in rising order. The chord tones expected in the
  // later tests are all drawn from this list.
  EXPECT_EQ(jam->leadScale, (std::vector<std::int32_t>{74, 76, 77, 79, 81, 83, 84, 86, 88, 89}));
  struct Row {
    float wave;
    float cutoff;
    float reso;
    float envAmt;
    float level;
  };
  // The rows follow voice order. The first two are equal because both lead voices share one sound
  // and differ only in detune.
  const Row rows[] = {{1, 9000, 0.15f, 0.2f, 0.6f},
                      {1, 9000, 0.15f, 0.2f, 0.6f},
                      {0, 1400, 0.25f, 0.4f, 0.8f},
                      {2, 4000, 0.1f, 0.3f /* the table's default */, 0.6f}};
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    const Voice& voice = jam->voices[static_cast<std::size_t>(v)];
    EXPECT_EQ(voice.kind, static_cast<std::uint8_t>(MachineKind::Va));
    EXPECT_EQ(param(voice, VaMachine::paramWave1), rows[v].wave);
    EXPECT_EQ(param(voice, VaMachine::paramWave2), rows[v].wave);
    EXPECT_FLOAT_EQ(param(voice, VaMachine::paramCutoff), rows[v].cutoff);
    EXPECT_FLOAT_EQ(param(voice, VaMachine::paramReso), rows[v].reso);
    EXPECT_FLOAT_EQ(param(voice, VaMachine::paramEnvAmt), rows[v].envAmt);
    EXPECT_FLOAT_EQ(param(voice, VaMachine::paramLevel), rows[v].level);
    EXPECT_FLOAT_EQ(voice.sampleRate, 48000.0);
  }
}

TEST(FridayJam, StepLengthFollowsTempoAndRate) {
  struct Case {
    double rate;
    double bpm;
    double samplesPerStep;
  };
  // A step is a quarter of a beat: 48000 x 60 / 120 / 4 = 6000 frames. At 44.1 kHz and 400 bpm the
  // result has a fraction, which must be kept. NaN and infinity fall back to 120 bpm, as 10 does.
  const Case cases[] = {
      {48000.0, 120.0, 6000.0},
      {44100.0, 400.0, 1653.75},
      {48000.0, 10.0, 6000.0},  // too slow to play: 120
      {48000.0, std::numeric_limits<double>::quiet_NaN(), 6000.0},
      {48000.0, std::numeric_limits<double>::infinity(), 6000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpm);
    auto jam = preparedJam(c.rate);
    // One frame is enough, since the first step starts on frame 0 and takes the tempo with it.
    play(*jam, 1, 1, c.bpm);
    EXPECT_DOUBLE_EQ(jam->samplesPerStep, c.samplesPerStep);
    EXPECT_EQ(jam->stepIndex, 1u);
  }
}

TEST(FridayJam, FirstStepPlaysBassArpeggioAndAChordToneWithTempoScaledDecays) {
  auto jam = preparedJam(48000.0);
  play(*jam, 1, 1, 120.0);
  const Voice& bass = jam->voices[2];
  const Voice& arp = jam->voices[3];
  // Bar 0 is A minor: the bass plays note 45 (110 Hz) and the arpeggio opens on note 69 (440 Hz).
  EXPECT_FLOAT_EQ(param(bass, VaMachine::paramTune), 110.0f);
  EXPECT_FLOAT_EQ(param(bass, VaMachine::paramDecay), 0.75f);
  EXPECT_FLOAT_EQ(param(arp, VaMachine::paramTune), 440.0f);
  EXPECT_FLOAT_EQ(param(arp, VaMachine::paramDecay), 0.5f);
  EXPECT_FLOAT_EQ(param(jam->voices[0], VaMachine::paramDecay), 0.2f);
  EXPECT_FLOAT_EQ(param(jam->voices[1], VaMachine::paramDecay), 0.2f);

  // The first generator value from the fixed seed picks among A minor's tones in the lead's range.
  std::uint32_t x = 0x01234567u;
  // The same three xorshift steps as the jam's generator, repeated here so the expected note is
  // worked out independently. The seed becomes 0x587DA5A0, whose remainder by 4 is 0, so the lead
  // is note 76, about 329.6 Hz.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  const int chordTones[] = {76, 81, 84, 88};
  const int expected = chordTones[x % 4];
  EXPECT_DOUBLE_EQ(jam->leadFrequency, leadNoteFrequency(expected));
  // The lead starts at its chorus detune (the vibrato has not moved yet on a fresh note).
  EXPECT_NEAR(param(jam->voices[0], VaMachine::paramTune), leadNoteFrequency(expected) * 0.994, 1e-3);
  // The two lead voices sit 0.6% below and above the chosen pitch, here about 327.7 and 331.6 Hz.
  // The tolerance allows for the parameters being stored as floats.
  EXPECT_NEAR(param(jam->voices[1], VaMachine::paramTune), leadNoteFrequency(expected) * 1.006, 1e-3);
  for (int v = 0; v < 4; ++v) EXPECT_TRUE(jam->voices[static_cast<std::size_t>(v)].va.isActive()) << v;
}

TEST(FridayJam, LeadChoosesFromTheStepsCandidates) {
  struct Case {
    std::uint32_t step;
    std::set<int> candidates;  // empty: no lead note on this step
  };
  // Steps 24 and 48 are steps 8 and 0 of their bars and take chord tones only. Steps 2 and 50 are
  // both step 2 of a bar and may take any scale note. Steps 4 and 12 fall on beats too, but have
  // no lead.
  const Case cases[] = {
      {24, {77, 81, 84, 89}},                         // a beat of F major
      {2, {74, 76, 77, 79, 81, 83, 84, 86, 88, 89}},  // off the beat: the whole scale
      {50, {74, 76, 77, 79, 81, 83, 84, 86, 88, 89}},
      {48, {74, 79, 83, 86}},  // a beat of G major
      {4, {}},
      {12, {}},
      {17, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    auto jam = preparedJam(48000.0);
    std::set<int> seen;
    for (std::uint32_t draw = 0; draw < 400; ++draw) {
      // A step without a lead leaves the frequency as it was, so it is zeroed before each draw to
      // tell "no note" from a note left by the last one.
      jam->leadFrequency = 0.0;
      // The multiplier is odd, so all 400 starting states differ, and the sequence is the same on
      // every run. With ten candidates at most, that is plenty for each to turn up.
      jam->rngState = 0x9E3779B9u + draw * 2654435761u;
      jam->chooseStepNotes(c.step);
      if (jam->leadFrequency > 0.0) seen.insert(leadNoteOf(jam->leadFrequency));
    }
    // Comparing whole sets fails both on a note that should not appear and on a candidate that is
    // never drawn.
    EXPECT_EQ(seen, c.candidates);
  }
}

TEST(FridayJam, LeadWithAnEmptyScalePlaysA) {
  auto jam = preparedJam(48000.0);
  jam->leadScale.clear();
  // Step 0 is one that does choose a lead, so the empty list is really reached and the fallback
  // pitch has to be used.
  jam->chooseStepNotes(0);
  EXPECT_DOUBLE_EQ(jam->leadFrequency, 440.0);
}

TEST(FridayJam, ArpeggioAndBassFollowTheBars) {
  auto jam = preparedJam(48000.0);
  // Step 8 of bar 1 (F major): bass 41, arpeggio note (8/2) mod 3 = 1, that is 69.
  jam->chooseStepNotes(24);
  EXPECT_NEAR(param(jam->voices[2], VaMachine::paramTune), noteFrequency(41), 1e-3);
  EXPECT_NEAR(param(jam->voices[3], VaMachine::paramTune), noteFrequency(69), 1e-3);
  // Step 6 of bar 2 (C major): no bass, arpeggio note 0, that is 60.
  jam->chooseStepNotes(38);
  // The bass pitch is still the one set by the call for step 24. These two calls must stay in this
  // order on the same jam.
  EXPECT_NEAR(param(jam->voices[2], VaMachine::paramTune), noteFrequency(41), 1e-3);
  EXPECT_NEAR(param(jam->voices[3], VaMachine::paramTune), noteFrequency(60), 1e-3);
}

TEST(FridayJam, StepsStartWithinAFrameAcrossAnyBlockSize) {
  // At 400 bpm and 44.1 kHz a step lasts 1653.75 frames: step k starts at frame floor(k x 1653.75).
  struct Case {
    int frames;
    std::uint32_t steps;
  };
  // The pairs sit on either side of a step start. Step 1 starts at frame 1653, so 1653 frames have
  // played one step and 1654 have played two. The last pair catches drift: 40 steps are exactly
  // 66150 frames, but would be 66160 if each were rounded to 1654.
  const Case cases[] = {{1, 1},    {1653, 1}, {1654, 2}, {3307, 2},   {3308, 3},  {4961, 3},
                        {4962, 4}, {6615, 4}, {6616, 5}, {66150, 40}, {66151, 41}};
  // Small blocks spread one step over many calls, while large ones put its start in the middle of
  // a block; the count must not depend on which.
  for (const int block : {1, 7, 48, 512}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "block " << block << " frames " << c.frames);
      auto jam = preparedJam(44100.0);
      play(*jam, c.frames, block, 400.0);
      EXPECT_EQ(jam->stepIndex, c.steps);
    }
  }
}

TEST(FridayJam, PlaysAudibleCentredAudioBelowFullScale) {
  auto jam = preparedJam(48000.0);
  const int frames = 48000 * 4;  // two bars at 120 bpm
  std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
  for (int done = 0; done < frames; done += 512) {
    jam->render(left.data() + done, right.data() + done, std::min(512, frames - done), 120.0, true);
  }
  double energy = 0.0;
  float peak = 0.0f;
  for (int i = 0; i < frames; ++i) {
    ASSERT_TRUE(std::isfinite(left[static_cast<std::size_t>(i)]));
    // Exact equality holds only if all four voices, the detuned lead pair included, reach both
    // channels alike.
    ASSERT_EQ(left[static_cast<std::size_t>(i)], right[static_cast<std::size_t>(i)]);
    energy += left[static_cast<std::size_t>(i)] * left[static_cast<std::size_t>(i)];
    peak = std::max(peak, std::fabs(left[static_cast<std::size_t>(i)]));
  }
  // This is the RMS level over both bars, so a single click in near silence would not pass as
  // playing.
  EXPECT_GT(std::sqrt(energy / frames), 0.01);
  EXPECT_LT(peak, 1.0f);
}

TEST(FridayJam, ClosedGateAddsNothingAndReopeningRestartsThePattern) {
  auto jam = preparedJam(48000.0);
  play(*jam, 1, 1, 120.0);
  const double firstLead = jam->leadFrequency;
  play(*jam, 40000, 512, 120.0);
  // Steps start every 6000 frames, so 40001 frames have started seven, well away from the count of
  // 1 expected after reopening.
  ASSERT_GT(jam->stepIndex, 6u);

  // A non-zero fill tells buffers left alone from buffers that were cleared.
  std::vector<float> left(512, 0.25f), right(512, 0.25f);
  jam->render(left.data(), right.data(), 512, 120.0, false);
  EXPECT_EQ(jam->running, 0);
  for (std::size_t i = 0; i < 512; ++i) ASSERT_TRUE(left[i] == 0.25f && right[i] == 0.25f);

  // Cleared so that the last check can pass only if reopening chooses a lead again. Getting the
  // first note back needs the random state to restart along with the step count.
  jam->leadFrequency = 0.0;
  play(*jam, 1, 1, 120.0);
  EXPECT_EQ(jam->running, 1);
  EXPECT_EQ(jam->stepIndex, 1u);
  EXPECT_DOUBLE_EQ(jam->leadFrequency, firstLead);
}

TEST(FridayJam, UnpreparedOrTinyBlocksRenderSafely) {
  // Never prepared: nothing to play with, and nothing is touched.
  auto idle = std::make_unique<FridayJam>();
  std::vector<float> left(512, 0.0f), right(512, 0.0f);
  idle->render(left.data(), right.data(), 512, 120.0, true);
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(left[i], 0.0f);

  // Prepared for 1-frame blocks but handed 512: the scratch is never overrun.
  auto tiny = preparedJam(48000.0, 1);
  tiny->render(left.data(), right.data(), 512, 120.0, true);
  float peak = 0.0f;
  for (std::size_t i = 0; i < 512; ++i) peak = std::max(peak, std::fabs(left[i]));
  // Only asks that some sound came out of the oversized call; the level is not checked.
  EXPECT_GT(peak, 0.0f);
}

}  // namespace
}  // namespace tavi::tm
