/*
 * Runs short signals through the per-voice effect chain and compares the result with exact
 * expected samples or with reference filters and rooms built alongside. Most tests use a Rig,
 * which owns the parameter layers and a prepared chain, change a few rows, and feed audio through
 * in blocks that are overwritten in place. Envelopes, fades and filter state carry over from one
 * block to the next, so tests that need a clean start build a new Rig. The final sweep instead
 * reuses one machine and one chain, resetting the chain and retriggering the machine for each
 * setting.
 */
#include "engine/dsp/chain/voice_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/machines/va_machine.h"
#include "engine/dsp/maths/crush_quantise.h"
#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

constexpr int base = vaParamCount;  // chain rows follow the VA machine's
constexpr int block = 256;

// A prepared chain (on the heap: the room is large) with every VA and chain
// parameter at its default.
struct Rig {
  // Layer 0 holds the base values that set writes. The shaper tests write modulation straight into
  // layer 2.
  ParamLayers layers;
  std::unique_ptr<VoiceChain> chain = std::make_unique<VoiceChain>();

  Rig() {
    test::writeDefaults(layers, vaParams, vaParamCount, 0);
    test::writeDefaults(layers, chainParams, chainParamCount(), base);
    chain->prepare(test::rate);
  }
  // The row counts from the first chain parameter, and base shifts it past the VA rows. The value
  // stays until it is overwritten, so a change between two calls reaches the chain with the next
  // block.
  void set(int row, float v) { layers.rows[0][base + row] = v; }
  // Processes `x` in place, block by block.
  void mono(std::vector<float>& x) {
    // The last block may be short: 4000 frames make 15 blocks of 256 and one of 160.
    for (int s = 0; s < int(x.size()); s += block)
      chain->processMono(x.data() + s, std::min<int>(block, x.size() - s), layers, base);
  }
  // Both sides must have the same length, because the block size is worked out from the left one
  // alone.
  void stereo(std::vector<float>& l, std::vector<float>& r) {
    for (int s = 0; s < int(l.size()); s += block) {
      const int n = std::min<int>(block, l.size() - s);
      chain->processStereo(l.data() + s, r.data() + s, n, layers, base);
    }
  }
};

// A fixed seed makes every run repeat the same samples. Tests give the two sides different seeds,
// so that swapped or mixed channels show up.
std::vector<float> noise(int frames, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
  std::vector<float> x(frames);
  for (float& v : x) v = dist(rng);
  return x;
}

std::vector<float> constant(int frames, float v) { return std::vector<float>(frames, v); }

TEST(VoiceChain, DefaultsPassAudioThroughUntouched) {
  Rig rig;
  const std::vector<float> in = noise(4000);
  std::vector<float> x = in;
  rig.mono(x);
  // The comparison is exact, so a stage that ran with neutral settings but rounded a sample would
  // fail here.
  EXPECT_EQ(x, in);
  std::vector<float> l = in;
  std::vector<float> r = noise(4000, 2);
  const std::vector<float> rIn = r;
  rig.stereo(l, r);
  EXPECT_EQ(l, in);
  EXPECT_EQ(r, rIn);
  EXPECT_EQ(rig.chain->hasTail, 0);
  EXPECT_EQ(rig.chain->fastEnvelope, 0.0f);  // detector frozen while the shaper is off
}

// The two halves push the shaper amounts far out of range in opposite directions, one at an onset
// and one after a drop in level, to reach the upper and lower gain limits.
TEST(VoiceChain, ShaperGainIsHeldBetween0And4) {
  {
    Rig rig;
    rig.layers.rows[2][base + chainTsAttack] = 9.0f;  // modulation pushes the amount far past 1
    std::vector<float> x = constant(2000, 0.0f);
    std::fill(x.begin() + 1000, x.end(), 0.1f);
    rig.mono(x);
    EXPECT_FLOAT_EQ(x[1000], 0.4f);  // the onset, boosted by the maximum of 4
  }
  {
    Rig rig;
    rig.layers.rows[2][base + chainTsSustain] = -9.0f;
    // At 48 kHz the drop comes at sample 12000, and the sample checked below is 2400 later, long
    // enough for the gain to have reached its lower limit of 0.
    std::vector<float> x = constant(24000, 0.1f);
    std::fill(x.begin() + 12000, x.end(), 0.05f);
    rig.mono(x);
    EXPECT_EQ(x[14400], 0.0f);  // 50 ms after the drop the sustain is cut to nothing
  }
}

TEST(VoiceChain, FreeEnvelopeHoldsThenDecays) {
  Rig rig;
  rig.set(chainAmpDecay, 7.9f);  // any decay below 8 turns the envelope on
  std::vector<float> x = constant(int(2.5 * test::rate), 1.0f);
  rig.mono(x);
  EXPECT_EQ(x[int(1.99 * test::rate)], 1.0f);
  // The signal is 2.5 s long and the default hold takes the first two, which leaves half a second
  // of decay with a time constant of 7.9 s: exp(-0.5 / 7.9) is about 0.939.
  EXPECT_NEAR(x.back(), std::exp(-0.5 / 7.9), 1e-3);
}

// Calls the chain directly, one block at a time, because the parameters have to change at known
// block borders. The 375-sample attack spans the first two blocks, so a wrongly updated attack
// would show as a break in the ramp during the second.
TEST(VoiceChain, AttackLatchesAtTheFirstBlockHoldAndDecayFollowLater) {
  Rig rig;
  rig.set(chainAmpAttack, 0.0078125f);  // exactly 375 samples
  std::vector<float> x = constant(block, 1.0f);
  rig.chain->processMono(x.data(), block, rig.layers, base);
  rig.set(chainAmpAttack, 1.0f);  // too late for this note
  rig.set(chainAmpHold, 0.0f);    // applies from the next block
  rig.set(chainAmpDecay, 0.0002f);
  std::vector<float> y = constant(block, 1.0f);
  rig.chain->processMono(y.data(), block, rig.layers, base);
  std::vector<float> z = constant(block, 1.0f);
  rig.chain->processMono(z.data(), block, rig.layers, base);
  // Sample n of the attack has the level n / 375, so the first block ends at 255 / 375 = 0.68.
  EXPECT_FLOAT_EQ(x[block - 1], (block - 1) / 375.0f);
  EXPECT_FLOAT_EQ(y[374 - block], 374.0f / 375.0f);
  EXPECT_LT(y[375 - block], 1.0f);  // no hold: the decay starts right after the attack
  // This is sample 512 of the note, 137 samples into a decay whose time constant is 0.0002 x 48000
  // = 9.6 samples, so almost nothing is left.
  EXPECT_LT(z[0], 1e-3f);
}

TEST(VoiceChain, SyncedEnvelopeLengthsFollowTheTempo) {
  struct Case {
    double tempo;
    float division;
    int attackSamples;
  };
  const Case cases[] = {
      {120.0, 7.0f, 24000},  // 1/4 at 120 bpm: half a second
      {0.0, 7.0f, 24000},    // no tempo counts as 120
      {60.0, 2.0f, 12000},   // 1/16 at 60 bpm
      {120.0, 9.7f, 96000},  // rounds to 10, held to the whole note
  };
  for (const Case& c : cases) {
    Rig rig;
    // The tempo and the division have to be in place before the first block, since the attack is
    // fixed there.
    rig.chain->tempo = c.tempo;
    rig.set(chainAmpSync, 1.0f);
    rig.set(chainAmpAtkDiv, c.division);
    // One sample more than the attack, so that both the last sample of the ramp and the first at
    // full level can be checked.
    std::vector<float> x = constant(c.attackSamples + 1, 1.0f);
    rig.mono(x);
    EXPECT_LT(x[c.attackSamples - 1], 1.0f) << c.tempo << " / " << c.division;
    EXPECT_EQ(x[c.attackSamples], 1.0f) << c.tempo << " / " << c.division;
  }
}

// Turning the drive back to 1 must not cut the stage off at once. The blend falls over many
// blocks, is still above zero after a quarter of a second, and only then snaps to exactly 0, which
// lets the stage be skipped again.
TEST(VoiceChain, DriveBlendFadesOutAndSwitchesOff) {
  Rig rig;
  rig.set(chainFxDrive, 1.25f);
  std::vector<float> x = noise(block);
  rig.mono(x);
  EXPECT_EQ(rig.chain->driveBlend, 1.0f);
  rig.set(chainFxDrive, 1.0f);
  std::vector<float> tail = noise(int(0.25 * test::rate));
  rig.mono(tail);
  EXPECT_GT(rig.chain->driveBlend, 0.0f);
  EXPECT_LT(rig.chain->driveBlend, 1e-5f);
  std::vector<float> rest = noise(int(0.05 * test::rate));
  rig.mono(rest);
  EXPECT_EQ(rig.chain->driveBlend, 0.0f);
  // The ramp has to be cleared along with the blend.
  EXPECT_EQ(rig.chain->driveRamp.started, 0);
  const std::vector<float> in = noise(block, 9);
  std::vector<float> passed = in;
  rig.mono(passed);
  EXPECT_EQ(passed, in);  // the stage is off again
}

// The input 0.3 with a drive of 4 gives about 1.0 for the clipped cubic, 0.834 for the normalised
// tanh and 0.951 for the sine fold, far enough apart to tell which curve ran.
TEST(VoiceChain, DriveShapes) {
  const float d = 4.0f;
  const float y = 0.3f;
  const float cubic = 1.5f * 1.0f - 0.5f;  // d x y = 1.2 is clipped to 1
  const float tanhShape = std::tanh(d * y) / std::tanh(d);
  const float fold = std::sin(d * 1.5707964f * y);
  struct Case {
    float shape;
    float expected;
  };
  // Shapes are rounded to the nearest choice, so 1.6 selects the fold, and values outside 0 to 2
  // fall back to the cubic.
  const Case cases[] = {{0.0f, cubic}, {1.0f, tanhShape}, {1.6f, fold}, {2.0f, fold}, {3.0f, cubic}, {-1.0f, cubic}};
  for (const Case& c : cases) {
    Rig rig;
    rig.set(chainFxDrive, d);
    rig.set(chainFxShape, c.shape);
    std::vector<float> x = constant(16, y);
    rig.mono(x);
    EXPECT_NEAR(x[15], c.expected, 1e-6f) << "shape " << c.shape;
  }
}

TEST(VoiceChain, CrushQuantisesTheLevelNormalisedSignal) {
  Rig rig;
  // Setting current and target to the same value keeps the level from gliding, so one divisor
  // holds for the whole run.
  rig.chain->levelCurrent = rig.chain->levelTarget = 0.5f;
  rig.set(chainFxCrush, 15.0f);
  const std::vector<float> in = noise(512);
  std::vector<float> x = in;
  rig.mono(x);
  // The signal is divided by the note level before quantising and multiplied back afterwards: 0.3
  // is quantised as 0.6 and then halved.
  for (int n = 0; n < 512; ++n) ASSERT_EQ(x[n], crushQuantise(in[n] / 0.5f, 15.0f) * 0.5f) << n;
}

// A note level of 0 would make the normalising division 0 / 0. The resulting NaN is not equal to
// 0, so the comparison would catch it.
TEST(VoiceChain, SilentNoteLevelStaysSilentThroughDriveAndCrush) {
  Rig rig;
  rig.chain->levelCurrent = rig.chain->levelTarget = 0.0f;
  rig.set(chainFxDrive, 8.0f);
  rig.set(chainFxCrush, 4.0f);
  std::vector<float> x = constant(512, 0.0f);
  rig.mono(x);
  for (float v : x) ASSERT_EQ(v, 0.0f);
}

TEST(VoiceChain, RateReducerHoldsFractionalLengths) {
  Rig rig;
  rig.set(chainFxSrr, 0.5f);  // holds 25.5 samples on average
  std::vector<float> x(5100);
  for (int n = 0; n < 5100; ++n) x[n] = n * 1e-4f;
  rig.mono(x);
  int changes = 0;
  for (int n = 1; n < 5100; ++n) changes += x[n] != x[n - 1];
  // The ramp differs at every sample, so each hold yields its own value and 5100 / 25.5 = 200
  // holds show 199 changes. Whole holds of 25 samples would give 204.
  EXPECT_EQ(changes + 1, 200);
}

// The chain has to remember the last level even while the filter is bypassed. A low-pass at 200 Hz
// that started from empty state would begin near zero and jump away from the 0.8 heard just
// before.
TEST(VoiceChain, FilterSwitchesOnFromTheLastLevelWithoutAClick) {
  Rig rig;
  std::vector<float> x = constant(block, 0.8f);
  rig.mono(x);  // bypassed
  rig.set(chainFltCutoff, 200.0f);
  std::vector<float> y = constant(block, 0.8f);
  rig.mono(y);
  EXPECT_NEAR(y[0], 0.8f, 1e-4f);
  EXPECT_EQ(rig.chain->hasTail, 1);
}

TEST(VoiceChain, FilterBypassThresholdAndModes) {
  const auto run = [](float cutoff, float type, const std::vector<float>& in) {
    Rig rig;
    rig.set(chainFlt2Cutoff, cutoff);
    rig.set(chainFlt2Type, type);
    std::vector<float> x = in;
    rig.mono(x);
    return x;
  };
  const std::vector<float> dc = constant(9600, 1.0f);
  EXPECT_EQ(run(19999.0f, 0.0f, dc), dc);  // exactly 19999 bypasses
  // High-pass is used here because it removes a constant signal, whereas a low-pass this high
  // would barely change it and the switch would be hard to see.
  EXPECT_NE(run(19998.9f, 1.0f, dc), dc);

  struct Case {
    float type;
    bool passesDc;
    bool passesHighs;
  };
  // The last type lies past the final choice and must still behave as the band-pass.
  const Case cases[] = {{0.0f, true, false}, {1.0f, false, true}, {2.0f, false, false}, {2.6f, false, false}};
  std::vector<float> highs(9600);
  // Alternating signs give the highest frequency the rate can carry, half of it.
  for (int n = 0; n < 9600; ++n) highs[n] = (n & 1) ? 0.5f : -0.5f;
  for (const Case& c : cases) {
    EXPECT_EQ(std::fabs(run(1000.0f, c.type, dc).back()) > 0.5f, c.passesDc) << "type " << c.type;
    EXPECT_EQ(std::fabs(run(1000.0f, c.type, highs).back()) > 0.25f, c.passesHighs) << "type " << c.type;
  }
}

// Both filters on: the chain's output is, to the bit, one plain filter after
// the other, for every pair of modes, in mono and stereo, and for blocks as
// short as one frame.
TEST(VoiceChain, TwoFiltersMatchOneAfterTheOther) {
  const std::vector<float> left = noise(700, 5);
  const std::vector<float> right = noise(700, 6);
  // The lengths add up to 326, so the list runs twice to frame 652, then gives 1, 2, 3 and 5, and
  // the last block is cut from 64 to the 37 frames that remain.
  const int lengths[] = {1, 2, 3, 5, 64, 1, 250};  // block lengths in turn, around the 700 frames
  for (int mode1 = 0; mode1 < 3; ++mode1) {
    for (int mode2 = 0; mode2 < 3; ++mode2) {
      Rig rig;
      Rig monoRig;
      for (Rig* each : {&rig, &monoRig}) {
        each->set(chainFltCutoff, 1500.0f);
        each->set(chainFltReso, 0.7f);
        each->set(chainFltType, static_cast<float>(mode1));
        each->set(chainFlt2Cutoff, 5000.0f);
        each->set(chainFlt2Reso, 0.2f);
        each->set(chainFlt2Type, static_cast<float>(mode2));
      }
      // Index 0 filters the left side and index 1 the right. Each side needs its own pair, because
      // a filter's state depends on every sample it has seen.
      Svf first[2];
      Svf second[2];
      for (Svf* f : {&first[0], &first[1]}) f->setCoefficients(1500.0f, 0.7f, test::rate);
      for (Svf* f : {&second[0], &second[1]}) f->setCoefficients(5000.0f, 0.2f, test::rate);
      std::vector<float> l = left;
      std::vector<float> r = right;
      std::vector<float> mono = left;
      for (int start = 0, k = 0; start < 700; ++k) {
        const int n = std::min<int>(lengths[k % std::size(lengths)], 700 - start);
        rig.chain->processStereo(&l[start], &r[start], n, rig.layers, base);
        monoRig.chain->processMono(&mono[start], n, monoRig.layers, base);
        start += n;
      }
      for (int n = 0; n < 700; ++n) {
        const float wantLeft = second[0].tick(first[0].tick(left[n], mode1), mode2);
        const float wantRight = second[1].tick(first[1].tick(right[n], mode1), mode2);
        ASSERT_EQ(l[n], wantLeft) << "modes " << mode1 << mode2 << " frame " << n;
        ASSERT_EQ(r[n], wantRight) << "modes " << mode1 << mode2 << " frame " << n;
        ASSERT_EQ(mono[n], wantLeft) << "modes " << mode1 << mode2 << " frame " << n;
      }
    }
  }
}

// The room takes the mono sum in stereo and returns its two sides; in mono it
// folds them back to one with a 0.5 factor.
TEST(VoiceChain, SpaceMonoAndStereoWiring) {
  for (const bool stereo : {false, true}) {
    Rig rig;
    rig.set(chainSpaceMix, 0.6f);
    rig.set(chainSpaceSize, 0.7f);
    auto ref = std::make_unique<SpaceRoom>();
    ref->prepare(test::rate);
    // Only mix and size are set on the rig, so the 0.5 given here as damping has to equal the
    // chain's default. The room's own gain and the mix multiply into one wet factor.
    const float wet = ref->setFromParams(0.7f, 0.5f) * 0.6f;

    const int frames = 3000;
    std::vector<float> l = noise(frames, 3);
    std::vector<float> r = noise(frames, 4);
    std::vector<float> in(frames);
    std::vector<float> outL(frames);
    std::vector<float> outR(frames);
    for (int n = 0; n < frames; ++n) in[n] = stereo ? (l[n] + r[n]) * 0.5f : l[n];
    for (int s = 0; s < frames; s += 64) {
      // The reference room runs in pieces of 64 frames while the rig hands over up to 256, and the
      // last piece has 56.
      const int count = std::min(64, frames - s);
      ref->process(in.data() + s, outL.data() + s, outR.data() + s, count);
    }
    // Kept because the chain overwrites its input, and the dry part is needed for the expected
    // sum.
    const std::vector<float> lIn = l;
    const std::vector<float> rIn = r;
    if (stereo) {
      rig.stereo(l, r);
    } else {
      rig.mono(l);
    }
    for (int n = 0; n < frames; ++n) {
      if (stereo) {
        ASSERT_FLOAT_EQ(l[n], lIn[n] + wet * outL[n]) << n;
        ASSERT_FLOAT_EQ(r[n], rIn[n] + wet * outR[n]) << n;
      } else {
        ASSERT_FLOAT_EQ(l[n], lIn[n] + (outL[n] + outR[n]) * 0.5f * wet) << n;
      }
    }
  }
}

// The right side is exactly half of the left, so the left drives the detector and both sides must
// get the gain of the mono run. Halving a float of this size is exact, which is why plain equality
// works.
TEST(VoiceChain, StereoDetectorFollowsTheLouderSideAndShapesBothAlike) {
  Rig monoRig;
  Rig stereoRig;
  for (Rig* rig : {&monoRig, &stereoRig}) rig->set(chainTsAttack, 1.0f);
  std::vector<float> burst = constant(4000, 0.0f);
  for (int n = 1000; n < 4000; ++n) burst[n] = 0.4f * std::sin(n * 0.05f);
  std::vector<float> mono = burst;
  monoRig.mono(mono);
  std::vector<float> l = burst;
  std::vector<float> r(4000);
  for (int n = 0; n < 4000; ++n) r[n] = burst[n] * 0.5f;
  stereoRig.stereo(l, r);
  for (int n = 0; n < 4000; ++n) {
    ASSERT_EQ(l[n], mono[n]) << n;
    ASSERT_EQ(r[n], mono[n] * 0.5f) << n;
  }
}

// Without the shaper and the room nothing links the two sides, so each side
// of a stereo run must come out exactly as a mono run of it does: for every
// drive curve, with the other per-sample stages on or off, through a note
// level that glides and a drive that is turned down and fades out.
TEST(VoiceChain, StereoSidesMatchMonoRunsForEveryStageSet) {
  struct Stages {
    bool envelope;
    bool crush;
    bool srr;
  };
  const Stages stageSets[] = {{false, false, false}, {true, false, false}, {false, true, false},
                              {false, false, true},  {true, true, true}};
  const std::vector<float> left = noise(3000, 3);
  const std::vector<float> right = noise(3000, 4);
  for (const float shape : {0.0f, 1.0f, 2.0f}) {
    for (const Stages& s : stageSets) {
      Rig rigs[3];  // stereo, mono left, mono right
      for (Rig& rig : rigs) {
        rig.set(chainFxDrive, 3.0f);
        rig.set(chainFxShape, shape);
        if (s.envelope) rig.set(chainAmpDecay, 0.02f);
        if (s.crush) rig.set(chainFxCrush, 6.0f);
        if (s.srr) rig.set(chainFxSrr, 0.1f);
        // The unequal start and target make the level glide, so each side must see the same level
        // at the same frame.
        rig.chain->levelCurrent = 0.2f;
        rig.chain->levelTarget = 0.7f;
      }
      std::vector<float> l = left;
      std::vector<float> r = right;
      std::vector<float> monoLeft = left;
      std::vector<float> monoRight = right;
      const auto run = [&](int from, int to) {
        for (int start = from; start < to; start += block) {
          const int n = std::min(block, to - start);
          // All three rigs get the same stamp, raised once for each block, so the runs differ only
          // in how the audio is passed.
          ++rigs[0].layers.stamp;
          rigs[1].layers.stamp = rigs[2].layers.stamp = rigs[0].layers.stamp;
          rigs[0].chain->processStereo(&l[start], &r[start], n, rigs[0].layers, base);
          rigs[1].chain->processMono(&monoLeft[start], n, rigs[1].layers, base);
          rigs[2].chain->processMono(&monoRight[start], n, rigs[2].layers, base);
        }
      };
      run(0, 1024);
      for (Rig& rig : rigs) rig.set(chainFxDrive, 1.0f);  // the wet blend now fades out
      run(1024, 3000);
      ASSERT_GT(rigs[0].chain->driveBlend, 0.0f) << "the fade should still be running";
      for (int n = 0; n < 3000; ++n) {
        ASSERT_EQ(l[n], monoLeft[n]) << "shape " << shape << " frame " << n;
        ASSERT_EQ(r[n], monoRight[n]) << "shape " << shape << " frame " << n;
      }
    }
  }
}

// A cutoff of 19000 is just low enough to switch the filter on, and so high that its own ringing
// is short. updateTail follows each processed block, since it judges the block that has just run.
TEST(VoiceChain, TailRingsForTheHoldoffAfterThePeakFalls) {
  Rig rig;
  rig.set(chainFltCutoff, 19000.0f);
  std::vector<float> x = constant(8, 0.5f);
  rig.chain->processMono(x.data(), 8, rig.layers, base);
  rig.chain->updateTail();
  EXPECT_EQ(rig.chain->ringing, 1);
  int silentBlocks = 0;
  // The count limit ends the loop if ringing never clears, so the test fails instead of hanging.
  while (rig.chain->ringing == 1 && silentBlocks < 1000) {
    std::vector<float> z = constant(8, 0.0f);
    rig.chain->processMono(z.data(), 8, rig.layers, base);
    rig.chain->updateTail();
    ++silentBlocks;
  }
  // 72 samples (1.5 ms) of silence after the filter's short ring.
  EXPECT_GE(silentBlocks * 8, rig.chain->holdoff);
  // With a holdoff of 72 samples and blocks of 8, ringing has to stop after 9 to 16 silent blocks.
  EXPECT_LT(silentBlocks * 8, rig.chain->holdoff + 64);

  // A block of zero frames is allowed and must be recorded as empty.
  rig.chain->processMono(x.data(), 0, rig.layers, base);
  EXPECT_EQ(rig.chain->blockSamples, 0u);
}

// Every VA and chain parameter at its minimum, maximum and default, alone and
// in combination, through a whole note: the output stays finite and no state
// sinks into denormals.
TEST(VoiceChainSweep, ExtremesStayFiniteAndDenormalFree) {
  struct Row {
    int index;
    const ParamInfo* info;
  };
  std::vector<Row> rows;
  for (int i = 0; i < vaParamCount; ++i) rows.push_back({i, &vaParams[i]});
  for (int j = 0; j < chainParamCount(); ++j) rows.push_back({base + j, &chainParams[j]});
  const auto pick = [](const ParamInfo& p, int which) {
    return which == 0 ? p.minValue : (which == 1 ? p.maxValue : p.defaultValue);
  };

  std::vector<std::vector<float>> settings;
  for (const Row& row : rows) {
    for (int which = 0; which < 3; ++which) {
      std::vector<float> s;
      for (const Row& r : rows) s.push_back(r.info->defaultValue);
      // The reference points into the vector, so subtracting its start gives the row's index.
      // Looping over copies would break this.
      s[&row - rows.data()] = pick(*row.info, which);
      settings.push_back(s);
    }
  }
  std::mt19937 rng(7);
  for (int combo = 0; combo < 40; ++combo) {
    std::vector<float> s;
    // The first three combinations set every row to its minimum, maximum or default, and the rest
    // pick at random for each row from a fixed seed.
    for (const Row& r : rows) s.push_back(pick(*r.info, combo < 3 ? combo : int(rng() % 3)));
    settings.push_back(s);
  }

  auto va = std::make_unique<VaMachine>();
  auto chain = std::make_unique<VoiceChain>();
  va->prepare(test::rate);
  chain->prepare(test::rate);
  ParamLayers layers;
  float left[block];
  float right[block];
  for (size_t k = 0; k < settings.size(); ++k) {
    // Every row is rewritten, so nothing is left over from the previous setting.
    for (size_t i = 0; i < rows.size(); ++i) layers.rows[0][rows[i].index] = settings[k][i];
    // Settings alternate between mono and stereo. Three settings per row is an odd number, so the
    // minimum of one row runs in mono and that of the next in stereo.
    const bool stereo = k % 2 == 1;
    chain->reset();
    chain->resetLevels();
    va->trigger(72.0f, 1.0f);
    for (int s = 0; s < int(1.5 * test::rate); s += block) {
      // Clearing both sides leaves the right one at zero in a mono run, so the checks below can
      // cover both every time.
      std::fill(left, left + block, 0.0f);
      std::fill(right, right + block, 0.0f);
      if (stereo) {
        va->renderStereo(left, right, block, layers);
        chain->processStereo(left, right, block, layers, base);
      } else {
        va->render(left, block, layers);
        chain->processMono(left, block, layers, base);
      }
      chain->updateTail();
      for (int n = 0; n < block; ++n) {
        ASSERT_TRUE(std::isfinite(left[n]) && std::isfinite(right[n])) << "setting " << k << " sample " << s + n;
      }
      ASSERT_TRUE(test::noSubnormals(left, block) && test::noSubnormals(right, block)) << "setting " << k;
      // Filter and envelope state can sink into subnormal numbers while the output still looks
      // normal, so it is checked directly after each block.
      const float states[] = {chain->fastEnvelope,
                              chain->slowEnvelope,
                              chain->ampLevel,
                              chain->driveBlend,
                              chain->filter1Left.ic1,
                              chain->filter1Left.ic2,
                              chain->filter2Right.ic1,
                              chain->filter2Right.ic2,
                              chain->room.lines[3].lowpass,
                              va->envelope,
                              va->pitchEnvelope,
                              va->filter.ic1,
                              va->filter.ic2};
      ASSERT_TRUE(test::noSubnormals(states, int(std::size(states)))) << "setting " << k << " at " << s;
    }
  }
}

}  // namespace
}  // namespace tavi::tm
