/*
 * Checks the modulation sources of a voice: LFOs, modulation envelopes, note glides, random
 * offsets and velocity routes. They write to separate rows of params.rows: glides to row 1, LFOs
 * to 2, random offsets to 4, envelopes to 5 and velocity to 6, on top of the base values in row 0.
 * A typical test sets up a source, often overrides its per-sample rate for round numbers, advances
 * the voice by hand and reads the row back. The last two tests cut the same stretch of time into
 * different blocks and demand identical results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/dsp/drum/drum_param.h"
#include "engine/dsp/voice/voice.h"
#include "tests/engine/dsp/voice/voice_test_support.h"

namespace tavi::tm {
namespace {

using test::makeVoice;
using test::voiceRate;

constexpr int vaTune = VaMachine::paramTune;      // range 1980
constexpr int vaCutoff = VaMachine::paramCutoff;  // range 17980

// Depth is a fraction of the destination's range. Rate and sync keep their TrackLfo defaults, so a
// test that counts samples overwrites lfos[i].rate after setLfo().
TrackLfo lfoTo(int dest, float depth, std::uint8_t shape, std::uint8_t trig = 0) {
  TrackLfo t;
  t.on = 1;
  t.dest = static_cast<std::uint8_t>(dest);
  t.depth = depth;
  t.shape = shape;
  t.trig = trig;
  return t;
}

// Times are in seconds, and decay is a time constant: 0.2 takes about 1.84 s to run out.
TrackModEnv envTo(int dest, float depth, float attack, float hold, float decay) {
  TrackModEnv t;
  t.on = 1;
  t.dest = static_cast<std::uint8_t>(dest);
  t.depth = depth;
  t.attack = attack;
  t.hold = hold;
  t.decay = decay;
  return t;
}

TEST(VoiceModulation, LfoShapes) {
  struct Case {
    std::uint8_t shape;
    double phase;
    float expected;
  };
  // The third argument of lfoShape() is the held random value, which shape 5 returns unchanged.
  // The saw (2) gives 2 x 0.75 - 1 = 0.5, the square (4) has already flipped at exactly 0.5, and
  // an unknown shape such as 9 gives 0.
  const Case cases[] = {
      {0, 0.25, 1.0f}, {0, 0.75, -1.0f}, {1, 0.0, -1.0f}, {1, 0.5, 1.0f},  {1, 0.75, 0.0f},  {2, 0.0, -1.0f},
      {2, 0.75, 0.5f}, {3, 0.25, 0.5f},  {4, 0.49, 1.0f}, {4, 0.5, -1.0f}, {5, 0.3, 0.125f}, {9, 0.3, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(lfoShape(c.shape, c.phase, 0.125f), c.expected, 1e-6f) << "shape " << int(c.shape) << " at " << c.phase;
}

TEST(VoiceModulation, SineShapeIsTheLibrarySineToTheBit) {
  // The added 0 to 6e-9 moves phases off the even grid of 2^-20. The last phase lies 4e-9 past a
  // full cycle, so the match has to hold just beyond 1 too.
  for (int i = 0; i <= 1 << 20; ++i) {
    const double phase = i / static_cast<double>(1 << 20) + 1e-9 * (i % 7);
    ASSERT_EQ(lfoShape(0, phase, 0.0f), static_cast<float>(std::sin(2.0 * std::numbers::pi * phase))) << phase;
  }
  EXPECT_TRUE(std::isnan(lfoShape(0, std::nan(""), 0.0f)));
}

TEST(VoiceModulation, DepthsScaleByTheDestinationRange) {
  auto v = makeVoice(MachineKind::Va);
  // The depth is scaled on setting: 0.5 x 1980 x 0.5 = 495 here, against 0.5 x 17980 = 8990 for
  // the envelope below.
  v->setLfo(0, lfoTo(vaTune, 0.5f, 0));
  v->setModEnv(0, envTo(vaCutoff, 0.5f, 0, 0, 0.2f));
  v->setModEnv(1, envTo(70, 0.5f, 0, 0, 0.2f));
  EXPECT_FLOAT_EQ(v->lfos[0].depth, 0.5f * 1980.0f * 0.5f) << "an LFO swings half the range each way";
  EXPECT_FLOAT_EQ(v->modEnvs[0].depth, 0.5f * 17980.0f) << "an envelope moves the full range";
  EXPECT_FLOAT_EQ(v->modEnvs[1].depth, 0.5f) << "a slot past the chain has range 1";
  // Chain parameters follow the machine's own in one slot numbering.
  const int chainCutoff = vaParamCount + chainFltCutoff;
  v->setLfo(1, lfoTo(chainCutoff, 1.0f, 0));
  EXPECT_FLOAT_EQ(v->lfos[1].depth, 19980.0f * 0.5f);
}

TEST(VoiceModulation, SineLfoAdvancesInPhasePerSample) {
  auto v = makeVoice(MachineKind::Va);
  v->setLfo(0, lfoTo(vaTune, 1.0f, 0));
  // The stored rate is in cycles per sample: one sample at 0.25 reaches the sine's crest, two more
  // its trough. It is written after setLfo(), which sets a rate of its own.
  v->lfos[0].rate = 0.25;
  v->advanceLfos(1);
  EXPECT_FLOAT_EQ(v->params.rows[2][vaTune], v->lfos[0].depth);
  v->advanceLfos(2);
  EXPECT_NEAR(v->params.rows[2][vaTune], -v->lfos[0].depth, 1e-3f);
  EXPECT_NEAR(v->lfos[0].phase, 0.75, 1e-12);
}

TEST(VoiceModulation, LfoOnAnOutOfRangeSlotContributesNothing) {
  auto v = makeVoice(MachineKind::Va);
  // Slot 70 lies past the 64 read below. The square is +1 or -1 at every phase, so a stray write
  // could not hide behind a zero crossing.
  v->setLfo(0, lfoTo(70, 1.0f, 4));
  v->advanceLfos(10);
  for (int p = 0; p < 64; ++p) EXPECT_EQ(v->params.rows[2][p], 0.0f) << p;
}

TEST(VoiceModulation, RandomLfoHoldsEachDrawForACycle) {
  auto v = makeVoice(MachineKind::Va);
  v->setLfo(0, lfoTo(vaTune, 1.0f, 5));
  v->setLfo(1, lfoTo(vaCutoff, 1.0f, 5));
  // Ten samples make a cycle. The first five stop at phase 0.5, so each later advance by ten
  // crosses one boundary and ends far from it, where rounding in the summed phase does no harm.
  v->lfos[0].rate = v->lfos[1].rate = 0.1;
  v->advanceLfos(5);
  EXPECT_EQ(v->params.rows[2][vaTune], 0.0f) << "nothing until the first cycle boundary";
  std::vector<float> draws;
  for (int cycle = 0; cycle < 6; ++cycle) {
    v->advanceLfos(10);
    draws.push_back(v->lfos[0].randomValue);
    EXPECT_GE(draws.back(), -1.0f);
    EXPECT_LT(draws.back(), 1.0f);
    EXPECT_EQ(v->lfos[1].randomValue, draws.back()) << "both LFOs start from the same state";
  }
  for (std::size_t i = 1; i < draws.size(); ++i) EXPECT_NE(draws[i], draws[i - 1]);
  const float held = v->lfos[0].randomValue;
  v->advanceLfos(3);  // no boundary crossed
  EXPECT_EQ(v->lfos[0].randomValue, held);
}

TEST(VoiceModulation, TriggerModes) {
  struct Case {
    std::uint8_t shape;
    std::uint8_t trig;
    float endValue;  // in units of depth, after a long time
    bool running;
  };
  // Trigger 3 stops after one cycle, where the saw stands at +1, and trigger 4 after half a cycle,
  // where the triangle does. After a whole cycle the triangle would be back at -1.
  const Case oneShots[] = {{2, 3, 1.0f, false}, {1, 4, 1.0f, false}};
  for (const Case& c : oneShots) {
    auto v = makeVoice(MachineKind::Va);
    v->setLfo(0, lfoTo(vaTune, 1.0f, c.shape, c.trig));
    v->lfos[0].rate = 0.01;
    v->lfos[0].phase = 0.3;
    v->startNote(60.0f, 1.0f);
    EXPECT_EQ(v->lfos[0].phase, 0.0) << "a one shot restarts at the note";
    // 320 samples at 0.01 are 3.2 cycles, far past either stop.
    for (int block = 0; block < 40; ++block) v->advanceModulation(8);
    EXPECT_EQ(v->lfos[0].running, c.running ? 1 : 0);
    EXPECT_FLOAT_EQ(v->params.rows[2][vaTune], c.endValue * v->lfos[0].depth) << "trig " << int(c.trig);
  }

  // Hold: the value reached at the note start stays for the note while the phase runs on.
  auto v = makeVoice(MachineKind::Va);
  v->setLfo(0, lfoTo(vaTune, 1.0f, 0, 2));
  v->lfos[0].rate = 0.01;
  // 25 samples reach phase 0.25, the sine's crest, so the held value equals the full depth. At
  // phase 0.55 a sine that was not held would be negative.
  v->advanceLfos(25);
  v->startNote(60.0f, 1.0f);
  const float held = v->params.rows[2][vaTune];
  EXPECT_FLOAT_EQ(held, v->lfos[0].depth);
  v->advanceLfos(30);
  EXPECT_NEAR(v->lfos[0].phase, 0.55, 1e-9);
  EXPECT_EQ(v->params.rows[2][vaTune], held);

  // Free: a note start leaves the phase alone.
  auto f = makeVoice(MachineKind::Va);
  f->setLfo(0, lfoTo(vaTune, 1.0f, 0, 0));
  f->lfos[0].rate = 0.01;
  f->advanceLfos(25);
  f->startNote(60.0f, 1.0f);
  EXPECT_NEAR(f->lfos[0].phase, 0.25, 1e-9);
}

TEST(VoiceModulation, SyncedLfoFollowsTheTempo) {
  struct Case {
    double tempo;
    std::uint8_t division;
    double hz;
  };
  // Division 7 is one cycle per beat, 120 / 60 = 2 Hz; division 5 is two per beat, 90 / 60 x 2 = 3
  // Hz; division 12 is one in four beats. A tempo of 0 counts as 120.
  const Case cases[] = {{120.0, 7, 2.0}, {0.0, 7, 2.0}, {90.0, 5, 3.0}, {120.0, 12, 0.5}};
  for (const Case& c : cases) {
    auto v = makeVoice(MachineKind::Va);
    v->tempo = c.tempo;
    TrackLfo t = lfoTo(vaTune, 1.0f, 0);
    t.sync = 1;
    t.rateDiv = c.division;
    // A free rate that must be ignored while sync is on.
    t.rate = 7.0f;
    v->setLfo(0, t);
    EXPECT_NEAR(v->lfos[0].rate * voiceRate, c.hz, 1e-9) << "tempo " << c.tempo << " division " << int(c.division);
  }
  auto v = makeVoice(MachineKind::Va);
  TrackLfo t = lfoTo(vaTune, 1.0f, 0);
  t.sync = 1;
  t.rateDiv = 7;
  v->setLfo(0, t);
  // Writing the tempo field does not touch a rate already computed, so syncLfoRatesToTempo() has
  // to follow.
  v->tempo = 60.0;
  v->syncLfoRatesToTempo();
  EXPECT_NEAR(v->lfos[0].rate * voiceRate, 1.0, 1e-9);
}

TEST(VoiceModulation, EnvelopeShapesAndEnds) {
  // Attack 0, hold 0, decay 0.2 s: full depth at once, gone after 9.2 time constants.
  auto v = makeVoice(MachineKind::Va);
  v->setModEnv(0, envTo(vaCutoff, 1.0f, 0.0f, 0.0f, 0.2f));
  v->startNote(60.0f, 1.0f);
  EXPECT_FLOAT_EQ(v->params.rows[5][vaCutoff], 17980.0f);
  int samples = 0;
  // The bound keeps an envelope that never ends from hanging the test. e^-9.2 is about 0.0001, so
  // the envelope stops near a ten-thousandth of its depth, and the row then reads exactly 0.
  while (v->modEnvs[0].running != 0 && samples < 480000) {
    v->advanceModulation(8);
    samples += 8;
  }
  EXPECT_NEAR(samples / voiceRate, 1.84, 0.01);
  EXPECT_EQ(v->params.rows[5][vaCutoff], 0.0f);

  // Attack and hold of 1/64 s (750 samples each): linear rise, full depth, then the decay.
  auto w = makeVoice(MachineKind::Va);
  w->setModEnv(1, envTo(vaTune, 0.5f, 0.015625f, 0.015625f, 0.125f));
  w->startNote(60.0f, 1.0f);
  EXPECT_EQ(w->params.rows[5][vaTune], 0.0f);
  // Halfway up the attack. The next advance ends at sample 1125, in the middle of the hold, and
  // the last at 7500, which is 1500 + 0.125 s x 48000.
  w->advanceModulation(375);
  EXPECT_NEAR(w->params.rows[5][vaTune], 0.5f * 990.0f, 1e-2f);
  w->advanceModulation(750);
  EXPECT_NEAR(w->params.rows[5][vaTune], 990.0f, 1e-2f);
  w->advanceModulation(6375);  // one decay time constant past the hold
  EXPECT_NEAR(w->params.rows[5][vaTune], 990.0f * std::exp(-1.0f), 1e-2f);
}

TEST(VoiceModulation, GlideReachesItsTargetOnTime) {
  auto v = makeVoice(MachineKind::Va);
  float target[64] = {};
  target[vaTune] = 100.0f;
  v->setNoteOffsets(target, 100);
  // Twelve blocks are 96 of the 100 samples. A 13th full step would overshoot to 104, so the glide
  // has to land on the target itself and switch off.
  for (int block = 1; block <= 12; ++block) {
    v->advanceModulation(8);
    EXPECT_NEAR(v->params.rows[1][vaTune], 100.0f * block * 8 / 100.0f, 1e-3f) << "block " << block;
    EXPECT_EQ(v->glideActive, 1);
  }
  v->advanceModulation(8);
  EXPECT_EQ(v->params.rows[1][vaTune], 100.0f) << "exactly, at the 13th block";
  EXPECT_EQ(v->glideActive, 0);

  target[vaTune] = -3.0f;
  v->setNoteOffsets(target, 1);
  EXPECT_EQ(v->params.rows[1][vaTune], -3.0f) << "a glide of one sample jumps";
}

TEST(VoiceModulation, RandomOffsetsFollowTheSeedAndTheStepWins) {
  auto v = makeVoice(MachineKind::Va);
  const ParamRand track[] = {{vaTune, 1.0f}, {vaCutoff, 0.5f}, {70, 1.0f}, {VaMachine::paramReso, 0.0f}};
  const ParamRand step[] = {{vaCutoff, 0.1f}};
  v->applyRandomOffsets(step, 1, 42, track, 4);
  const float tune = v->params.rows[4][vaTune];
  const float cutoff = v->params.rows[4][vaCutoff];
  EXPECT_NE(tune, 0.0f);
  // An offset spans half the scaled range each way, 990 for the tune. With the step's 0.1 the
  // cutoff stays within 899, where the track's 0.5 would allow 4495.
  EXPECT_LE(std::fabs(tune), 1980.0f * 0.5f);
  EXPECT_LE(std::fabs(cutoff), 17980.0f * 0.1f * 0.5f) << "the step's depth replaces the track's";
  EXPECT_EQ(v->params.rows[4][VaMachine::paramReso], 0.0f) << "depth 0 adds nothing";

  v->applyRandomOffsets(nullptr, 0, 42, track, 1);
  EXPECT_EQ(v->params.rows[4][vaTune], tune) << "same id and seed, same offset";
  EXPECT_EQ(v->params.rows[4][vaCutoff], 0.0f) << "the row is rebuilt";

  int differing = 0;
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    v->applyRandomOffsets(nullptr, 0, seed, track, 2);
    // Dividing by the largest possible offset brings both to -1..1. If the draw depended on the
    // seed alone, the two quotients would be equal.
    const float t = v->params.rows[4][vaTune] / (1980.0f * 0.5f);
    const float c = v->params.rows[4][vaCutoff] / (17980.0f * 0.25f);
    if (std::fabs(t - c) > 1e-3f) ++differing;
  }
  EXPECT_EQ(differing, 20) << "two parameters of a note vary independently";
}

TEST(VoiceModulation, VelocityRoutesScaleByVelocityAndRange) {
  auto v = makeVoice(MachineKind::Va);
  // Replacing gives 0.8 x -0.25 x 17980 = -3596; adding up both cutoff routes would give +3596.
  const VelocityDest routes[] = {{vaCutoff, 0.5f}, {vaTune, 0.0f}, {vaCutoff, -0.25f}, {200, 1.0f}};
  v->params.rows[6][vaTune] = 9.0f;
  v->applyVelocityRoutes(0.8f, routes, 4);
  EXPECT_FLOAT_EQ(v->params.rows[6][vaCutoff], 0.8f * -0.25f * 17980.0f) << "a later route replaces";
  EXPECT_EQ(v->params.rows[6][vaTune], 0.0f);
  v->applyVelocityRoutes(0.8f, routes, 0);
  EXPECT_EQ(v->params.rows[6][vaCutoff], 0.0f);
}

TEST(VoiceModulation, ModulationKeepsItsTimingThroughRenderingAndNoteStarts) {
  // Rendered in control blocks or flushed at a note start, a free LFO's phase
  // is the time it has run.
  auto v = makeVoice(MachineKind::Va);
  v->setLfo(0, lfoTo(vaTune, 1.0f, 0));
  v->lfos[0].rate = 1.0 / 4800.0;
  // Rendering may leave samples that the modulation has not yet been advanced by, counted in
  // pendingSamples. startNote() has to settle them first, or the phase would lag behind the time
  // rendered.
  test::renderVoice(*v, 1000, 64);
  v->startNote(60.0f, 1.0f);
  EXPECT_NEAR(v->lfos[0].phase, 1000.0 / 4800.0, 1e-9);
  EXPECT_EQ(v->pendingSamples, 0u);
  test::renderVoice(*v, 3800, 100);
  v->startNote(60.0f, 1.0f);
  // Rounding may leave the phase just below 1 or just above 0, so the distance to the nearer end
  // is measured.
  EXPECT_NEAR(std::min(v->lfos[0].phase, 1.0 - v->lfos[0].phase), 0.0, 1e-9) << "one whole cycle";
}

// Audio blocks long enough to hold several control blocks let a modulated
// voice run its chain over them at once; played eight frames at a time it
// goes block by block. Both must give the same samples: modulation on the
// machine's rows (the tune, the decay that ends the note inside a long
// block, ramped rows, envelopes), on a chain row, and on a VA voice.
TEST(VoiceModulation, LongAudioBlocksPlayModulatedNotesAsControlBlocksDo) {
  struct Case {
    const char* what;
    MachineKind kind;
    TrackLfo lfo;
    TrackModEnv env;
  };
  TrackLfo endsTheNote = lfoTo(drumResDecay, -1.0f, 4, 1);  // a square at full depth: decay 0 half the time
  endsTheNote.rate = 37.0f;
  TrackLfo fast = lfoTo(drumResTune, 0.2f, 0);
  fast.rate = 9.0f;
  const Case cases[] = {
      {"drum tune", MachineKind::Drum, fast, TrackModEnv{}},
      {"drum decay", MachineKind::Drum, endsTheNote, envTo(drumResTone, 0.5f, 0.01f, 0.0f, 0.05f)},
      {"drum drive", MachineKind::Drum, lfoTo(drumDistAmt, 0.5f, 1), envTo(drumLevel, -0.5f, 0.0f, 0.0f, 0.1f)},
      {"drum chain cutoff", MachineKind::Drum, lfoTo(drumParamCount + chainFltCutoff, -0.3f, 1), TrackModEnv{}},
      {"va cutoff", MachineKind::Va, lfoTo(vaCutoff, 0.3f, 2, 1), envTo(vaTune, 0.1f, 0.0f, 0.0f, 0.1f)},
  };
  for (const Case& c : cases) {
    const auto play = [&](int block) {
      auto v = makeVoice(c.kind);
      if (c.kind == MachineKind::Drum) v->params.rows[0][drumResDecay] = 0.3f;
      v->resetLiveParams();
      v->setLfo(0, c.lfo);
      v->setModEnv(0, c.env);
      std::vector<float> left(24000), right(24000);
      for (int note = 0; note < 2; ++note) {
        v->startNote(60.0f, 0.9f);
        const int from = note * 12000;
        for (int pos = from; pos < from + 12000; pos += block) {
          // The last block of a note is shortened, to 224 frames at a size of 512, so the second
          // note starts at frame 12000 for every block size.
          const int n = std::min(block, from + 12000 - pos);
          v->renderStereo(left.data() + pos, right.data() + pos, n);
        }
      }
      left.insert(left.end(), right.begin(), right.end());
      return left;
    };
    const std::vector<float> whole = play(512);
    EXPECT_EQ(whole, play(8)) << c.what;
    // 333 is not a multiple of 8, so audio blocks also begin and end inside control blocks.
    EXPECT_EQ(whole, play(333)) << c.what;
    EXPECT_GT(*std::max_element(whole.begin(), whole.end()), 0.01f) << c.what << ": the note must sound";
  }
}

// An idle voice steps its LFOs block by block and rebuilds their row once
// at the end: phases, random steps and the row come out as when every block
// rebuilds it, for every shape and trigger mode, one shots ending midway too.
TEST(VoiceModulation, SteppingLfosAndApplyingOnceMatchesAdvancingEachBlock) {
  for (std::uint8_t shape = 0; shape <= 5; ++shape) {
    for (std::uint8_t trig = 0; trig <= 4; ++trig) {
      auto each = makeVoice(MachineKind::Va);
      auto once = makeVoice(MachineKind::Va);
      for (auto* v : {each.get(), once.get()}) {
        v->setLfo(0, lfoTo(vaTune, 0.7f, shape, trig));
        v->setLfo(1, lfoTo(vaCutoff, 0.3f, static_cast<std::uint8_t>((shape + 2) % 6)));
        // Over the 397 samples below this makes about 1.5 cycles, so one shots of a half and of a
        // whole cycle both end on the way.
        v->lfos[0].rate = 0.0037;
        v->lfos[1].rate = 0.011;
        v->startNote(60.0f, 1.0f);
      }
      auto batched = makeVoice(MachineKind::Va);
      // The batched voice starts no note itself; it takes over the LFOs as they stand after the
      // note start and before the first step.
      batched->lfos = once->lfos;
      bool moved = false;
      for (int block = 0; block < 50; ++block) {
        const int samples = block == 0 ? 5 : 8;  // the first block part gone already
        each->advanceModulation(samples);
        // The false leaves the row unbuilt until applyLfos(). The call stands left of || so that
        // it runs in every block; on the right it would be skipped once moved is true.
        moved = once->advanceModulation(samples, false) || moved;
      }
      ASSERT_TRUE(moved);
      once->applyLfos();
      // All fifty steps in one call, as an idle voice takes them.
      batched->stepLfosOver(5, 8, 50);
      batched->applyLfos();
      for (const auto* v : {once.get(), batched.get()}) {
        for (int i = 0; i < 2; ++i) {
          // Compared exactly: the phase is a rounded sum, so a single jump of 397 samples could
          // differ in the last bits from fifty small steps.
          ASSERT_EQ(v->lfos[i].phase, each->lfos[i].phase) << int(shape) << " " << int(trig);
          ASSERT_EQ(v->lfos[i].randomValue, each->lfos[i].randomValue);
          ASSERT_EQ(v->lfos[i].running, each->lfos[i].running);
        }
        for (int p = 0; p < ParamLayers::slotCount; ++p) {
          ASSERT_EQ(v->params.rows[2][p], each->params.rows[2][p]) << int(shape) << " " << int(trig) << " slot " << p;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavi::tm
