/*
 * Plays single drum notes built from two exciter layers, a body, a distortion curve and a DC
 * blocker, and checks the sound and the state they leave behind. Most tests go through a rig that
 * owns the parameter rows and the machine: rows are set, the note is triggered, then blocks are
 * rendered, each adding into the caller's buffer. Several tests hold one path against a second
 * that must agree with it, such as a mix worked out by hand, a fresh set-up in every block, or one
 * render per block of a modulated span. Others push parameters to their limits or to non-finite
 * values. Sample data is lent by pointer, so it must outlive the rig that plays it.
 */
#include "engine/dsp/drum/drum_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/drum/drum_param.h"
#include "tests/allocation_counter.h"
#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

using Layer = DrumExciterLayer;

// A sine tone in slot 0 for the recorded hit and body.
struct ToneTable {
  // 4800 frames are a tenth of a second at 48 kHz. At 0.03 radians per frame one period is about
  // 209 frames, so the slot holds nearly 23 cycles.
  std::vector<float> tone = std::vector<float>(4800);
  SampleTable table;
  ToneTable() {
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.8f * static_cast<float>(std::sin(0.03 * i));
    // The slot points into this object's own vector, so the vector must not be resized while the
    // table is in use, and a copied ToneTable would still point at the tone of the one it was
    // copied from.
    table[0].left = tone.data();
    table[0].frames = static_cast<std::int32_t>(tone.size());
  }
};

// The machine is handed the parameters on each render call, so a row changed between two calls is
// first seen by the next block and needs no new trigger.
struct DrumRig {
  ParamLayers params;
  DrumMachine drum;

  DrumRig() {
    test::writeDefaults(params, drumParams, drumParamCount, 0);
    drum.prepare(test::rate);
  }
  void set(int p, float v) { params.rows[0][p] = v; }
  // Both layers lay out their rows alike, so a layer's base plus an offset finds the row. Type,
  // level and decay are all written, which means that leaving out the decay resets it to 0.05 and
  // does not keep an earlier value.
  void setLayer(int base, int type, float level, float decay = 0.05f) {
    set(base + Layer::offsetType, static_cast<float>(type));
    set(base + Layer::offsetLevel, level);
    set(base + Layer::offsetDecay, decay);
  }
  // Strikes a new note on every call and renders it in blocks of at most `block` frames, the last
  // one shorter when `frames` is no multiple of it. The buffer starts at zero because rendering
  // adds to what it finds there.
  std::vector<float> play(int frames, int block = 256) {
    drum.trigger(60.0f, 1.0f);
    std::vector<float> out(frames, 0.0f);
    for (int start = 0; start < frames; start += block)
      drum.render(out.data() + start, std::min(block, frames - start), params);
    return out;
  }
  // The length comes from `left` alone, so `right` must be at least as long. Neither buffer is
  // cleared, which lets a test see that the note is added to what was there.
  void playStereo(std::vector<float>& left, std::vector<float>& right, int block = 256) {
    drum.trigger(60.0f, 1.0f);
    const int frames = static_cast<int>(left.size());
    for (int start = 0; start < frames; start += block)
      drum.renderStereo(left.data() + start, right.data() + start, std::min(block, frames - start), params);
  }
};

TEST(DrumMachine, NothingToPlayEndsAtTheFirstSample) {
  DrumRig rig;
  rig.set(drumExc1Base + Layer::offsetType, 0.0f);
  rig.set(drumExc2Base + Layer::offsetType, 0.0f);
  rig.set(drumResType, 0.0f);
  rig.drum.trigger(60.0f, 1.0f);
  // The odd fill value shows whether the buffer was touched: a render that cleared it or wrote
  // silence over it would leave 0 where 7 is expected.
  std::vector<float> out(64, 7.0f);
  rig.drum.render(out.data(), 64, rig.params);
  EXPECT_FALSE(rig.drum.isActive());
  for (float x : out) EXPECT_EQ(x, 7.0f);
}

TEST(DrumMachine, AFreshSoundEndsWhenItsBodyHasDied) {
  // The default sound has a click layer at level 0: it plays nothing and must
  // not keep the note open after the body has decayed.
  DrumRig rig;
  rig.play(48000 * 4);
  EXPECT_FALSE(rig.drum.isActive());
}

TEST(DrumMachine, LayersDrawTheSharedNoiseInOrder) {
  DrumRig rig;
  rig.set(drumResType, 0.0f);
  rig.set(drumDistAmt, 0.0f);
  rig.set(drumLevel, 1.0f);
  rig.setLayer(drumExc1Base, Layer::typeClick, 0.7f);
  rig.setLayer(drumExc2Base, Layer::typeHiss, 0.4f);
  rig.set(drumExc2Base + Layer::offsetTone, 0.2f);
  // One block of 512 frames, because the copy worked out by hand below sets its layers up only
  // once. With the body off, no distortion and full level, all that is left is the sum of the two
  // layers through the DC blocker.
  const std::vector<float> out = rig.play(512, 512);

  // The same two layers by hand: layer 1 draws first, then layer 2, every sample.
  std::uint32_t a = DrumMachine::defaultSeed;
  std::uint32_t b = 1;
  std::array<Layer, 2> layers;
  DcBlocker dc;
  dc.setRate(test::rate);
  // Both layers get pointers to the same two noise states, so each draw moves the sequence on for
  // the other layer as well. Swapping the layers, or rendering one of them ahead of the other for
  // a whole block, would hand each of them different numbers.
  const Layer::Shared shared{test::rate, nullptr, &a, &b};
  for (int i = 0; i < 2; ++i) {
    layers[i].prepare(test::rate);
    layers[i].trigger();
    layers[i].type = i == 0 ? Layer::typeClick : Layer::typeHiss;
    layers[i].beginBlock(rig.params, i == 0 ? drumExc1Base : drumExc2Base, 0.0f, shared);
  }
  for (int n = 0; n < 512; ++n) {
    // The left operand of + is not guaranteed to be evaluated before the right one, but the
    // comparison only holds if layer 1 has drawn first.
    const float e = layers[0].sample(shared, nullptr, nullptr) + layers[1].sample(shared, nullptr, nullptr);
    ASSERT_FLOAT_EQ(out[n], dc.process(e)) << n;
  }
}

TEST(DrumMachine, EmptySlotsSilenceOnlyTheirOwnPart) {
  SampleTable empty;
  // A recorded hit on an empty slot plays as if the layer were off...
  DrumRig hit;
  DrumRig off;
  for (DrumRig* rig : {&hit, &off}) {
    rig->drum.sampleTable = &empty;
    rig->setLayer(drumExc2Base, Layer::typeClick, 1.0f);
  }
  hit.setLayer(drumExc1Base, Layer::typeRecordedHit, 1.0f);
  // The comparison is exact and covers the click on layer 2. It would break if the empty hit took
  // a different count of numbers from the shared noise than the silent default layer does, even
  // with nothing heard from the hit itself.
  EXPECT_EQ(hit.play(4800), off.play(4800));

  // ...and a recorded body on one ends at once while the exciters go on.
  DrumRig body;
  body.drum.sampleTable = &empty;
  body.set(drumResType, DrumBody::typeRecorded);
  body.setLayer(drumExc1Base, Layer::typeHiss, 1.0f, 0.1f);
  body.play(2400);
  EXPECT_TRUE(body.drum.isActive());
  // The envelope is read directly because the note as a whole is still open: the hiss keeps
  // isActive true while the body is already at exactly 0.
  EXPECT_EQ(body.drum.body.envelope, 0.0f);
  // The temporary vector lives until the end of the full expression, so its pointer is valid for
  // the whole call. One second is ample for a hiss with a decay of 0.1 to end, and with it the
  // note.
  body.drum.render(std::vector<float>(48000).data(), 48000, body.params);
  EXPECT_FALSE(body.drum.isActive());
}

TEST(DrumMachine, HitAndBodySlotsFromAux1AreClamped) {
  std::vector<float> tone(4800, 0.5f);
  SampleTable table;
  // Only the first and the last slot hold a sample. An aux1 of -3 has to land on slot 0 and one of
  // 5 on slot 63, since any other slot is empty and would leave the envelopes at 0.
  for (int slot : {0, 63}) {
    table[slot].left = tone.data();
    table[slot].frames = 4800;
  }
  for (float aux1 : {-3.0f, 5.0f}) {
    DrumRig rig;
    rig.drum.sampleTable = &table;
    rig.set(drumResType, DrumBody::typeRecorded);
    rig.set(drumResAux1, aux1);
    rig.setLayer(drumExc1Base, Layer::typeRecordedHit, 1.0f);
    rig.set(drumExc1Base + Layer::offsetAux1, aux1);
    // 256 frames are far fewer than the sample's 4800, so neither part can have run out of sample
    // when its envelope is read.
    rig.play(256);
    EXPECT_GT(rig.drum.body.envelope, 0.0f) << aux1;
    EXPECT_GT(rig.drum.layers[0].envelope, 0.0f) << aux1;
  }
}

TEST(DrumMachine, DistortionAtZeroDriveIsTheIdentity) {
  for (float x : {-1.5f, -0.3f, 0.0f, 0.25f, 2.0f}) {
    // The arguments after the sample are drive, bias and fold. Bias and fold are turned up here to
    // show that they do nothing without drive, and the next line shows that a negative drive
    // counts as none.
    EXPECT_EQ(drumDistort(x, 0.0f, 1.0f, 1.0f), x);
    EXPECT_EQ(drumDistort(x, -0.5f, 0.5f, 0.5f), x);
  }
  EXPECT_NEAR(drumDistort(1.0f, 1.0f, 0.0f, 0.0f), 1.0f, 1e-6f);  // full drive still peaks at full scale
  EXPECT_EQ(drumDistort(0.0f, 0.7f, 0.9f, 0.0f), 0.0f);           // the bias shifts the curve, not the silence
}

TEST(DrumMachine, DcBlockerRemovesAConstantOffset) {
  DcBlocker dc;
  dc.setRate(test::rate);
  // A corner of 5 Hz gives 2 pi 5 = 10 pi radians per second. Divided by 48000 that is about
  // 0.000654, so the pole sits near 0.999346.
  EXPECT_NEAR(dc.pole, 1.0 - 10.0 * 3.14159265 / test::rate, 1e-7);
  float y = 0.0f;
  for (int n = 0; n < 4800; ++n) y = dc.process(0.5f);
  EXPECT_NEAR(y, 0.5 * std::exp(-std::numbers::pi), 1e-3);  // time constant 1 / (10 pi) s
  // Two more seconds are about 63 time constants, which alone would leave some 1e-29. That is
  // still an ordinary float, so the exact zero comes from the filter's own flush and not from the
  // number range running out.
  for (int n = 0; n < 2 * 48000; ++n) y = dc.process(0.5f);
  EXPECT_EQ(y, 0.0f);  // settled exactly, not on denormals
  // A 5 Hz corner: 50 Hz passes nearly whole.
  DcBlocker pass;
  pass.setRate(test::rate);
  // A first-order high-pass at ten times its corner has a gain of 1 / sqrt(1 + 0.1 * 0.1), about
  // 0.995, which is inside the margin of 0.01.
  EXPECT_NEAR(test::sineGain([&](float x) { return pass.process(x); }, 50.0, test::rate), 1.0, 0.01);
}

TEST(DrumMachine, DcBlockerSettledOncePerBlockMatchesSettlingEverySample) {
  // Signals that die away into silence (where the settling matters) or sit
  // on an offset; the blocks the machine renders, from one frame up.
  const auto decaying = [](int n) { return 0.8f * std::exp(-n / 300.0f) * std::sin(0.05f * n); };
  const auto offset = [](int n) { return n < 2000 ? 0.5f : 0.25f; };
  const auto stops = [](int n) { return n < 500 ? std::sin(0.3f * n) : 0.0f; };
  const std::function<float(int)> inputs[] = {decaying, offset, stops};
  for (const auto& input : inputs) {
    for (const int block : {1, 8, 64, 512, 4096}) {
      // `each` uses process(), which settles on every sample, while `run` uses the bare step() and
      // settles only at block ends. Both get the same input, so any difference comes from when the
      // settling is done.
      DcBlocker each;
      DcBlocker run;
      each.setRate(test::rate);
      run.setRate(test::rate);
      double peak = 0.0;
      double worst = 0.0;
      for (int n = 0; n < 4 * 48000; ++n) {
        const float x = input(n);
        const float a = each.process(x);
        const float b = run.step(x);
        // True on the last frame of each block, and on every frame when the block is 1. Four
        // seconds are no multiple of 4096, so that run ends in an unsettled part block, but the
        // output has reached zero long before.
        if (n % block == block - 1) {
          run.settle();
          ASSERT_TRUE(run.previousOut == 0.0f || std::fabs(run.previousOut) >= DcBlocker::flushBelow) << n;
        }
        peak = std::max(peak, static_cast<double>(std::fabs(a)));
        worst = std::max(worst, static_cast<double>(std::fabs(a - b)));
      }
      // The error is measured against the loudest output of the run, so the bound means the same
      // for each of the three inputs.
      EXPECT_LE(worst, 1e-6 * peak) << "block " << block;
      EXPECT_EQ(run.previousOut, 0.0f) << "block " << block;  // settled exactly once silent
    }
  }
}

TEST(DrumMachine, WidthOnlyActsOnWideStereoBlocks) {
  const auto configure = [](DrumRig& rig, float width) {
    rig.setLayer(drumExc1Base, Layer::typeClick, 1.0f);
    rig.setLayer(drumExc2Base, Layer::typeNoiseBurst, 0.5f);
    rig.set(drumExc1Width, width);
    rig.set(drumExc2Width, width);
  };
  // Four separate machines, each striking its first note, so all of them start from the same noise
  // state and can be compared sample for sample.
  DrumRig narrowMono, wideMono, narrowStereo, wideStereo;
  configure(narrowMono, 0.0f);
  configure(wideMono, 1.0f);
  configure(narrowStereo, 0.0f);
  configure(wideStereo, 1.0f);
  const std::vector<float> mono = narrowMono.play(2048);
  EXPECT_EQ(wideMono.play(2048), mono);

  // The right buffer starts at 0.25 and not at 0, so that the check below can tell adding from
  // overwriting.
  std::vector<float> left(2048, 0.0f), right(2048, 0.25f);
  narrowStereo.playStereo(left, right);
  for (int n = 0; n < 2048; ++n) {
    ASSERT_EQ(left[n], mono[n]) << n;
    ASSERT_EQ(right[n], 0.25f + mono[n]) << n;
  }
  std::vector<float> wl(2048, 0.0f), wr(2048, 0.0f);
  wideStereo.playStereo(wl, wr);
  int differ = 0;
  // Counts the frames where the two sides disagree. The bar is about half of the 2048 frames, so
  // single frames may agree but the width has to be at work through much of the note.
  for (int n = 0; n < 2048; ++n) differ += wl[n] != wr[n];
  EXPECT_GT(differ, 1000);
}

TEST(DrumMachine, LevelJumpsAtTheStrikeAndGlidesPerControlBlock) {
  DrumRig rig;
  rig.set(drumLevel, 0.5f);
  // The stamp names a control block. The machine takes up a new level when the stamp has changed,
  // so a test that moves the level within a note must move the stamp too.
  rig.params.stamp = 1;
  rig.play(64);
  EXPECT_EQ(rig.drum.levelRamp.current, 0.5f);
  rig.set(drumLevel, 1.0f);
  float out[64] = {};
  rig.drum.render(out, 32, rig.params);  // same control block: no change
  EXPECT_EQ(rig.drum.levelRamp.current, 0.5f);
  rig.params.stamp = 2;
  // The ramp is twice as long as the render that follows, which stops it halfway: 0.5 + (1.0 -
  // 0.5) * 32 / 64 = 0.75.
  rig.params.rampLength = 64;
  rig.drum.render(out, 32, rig.params);
  EXPECT_FLOAT_EQ(rig.drum.levelRamp.current, 0.75f);
}

TEST(DrumMachine, SideNoiseIsNeverSeededWithZero) {
  // The seed whose spread equals the side constant would zero the side noise.
  std::uint32_t inverse = 1;
  // Each step doubles the number of correct low bits. The multiplier is odd, so 1 is right in at
  // least the lowest bit, and five steps give 2, 4, 8, 16 and then all 32. Unsigned wrap-around
  // does the reduction.
  for (int i = 0; i < 5; ++i) inverse *= 2u - 0x9e3779b1u * inverse;  // Newton: inverse mod 2^32
  // `a` and `b` are the two noise states expected after prepare. Seed 0 is replaced by a fixed one
  // for both, and seed 5 is used as it is. The third seed times the multiplier gives exactly the
  // side constant, so the XOR would be 0 and the constant itself is expected instead.
  struct Case {
    std::uint32_t seed, a, b;
  };
  const Case cases[] = {
      {0u, 0x9e3779b9u, (0x9e3779b9u * 0x9e3779b1u) ^ 0x6c8e9cf5u},
      {5u, 5u, (5u * 0x9e3779b1u) ^ 0x6c8e9cf5u},
      {0x6c8e9cf5u * inverse, 0x6c8e9cf5u * inverse, 0x6c8e9cf5u},
  };
  for (const Case& c : cases) {
    DrumMachine drum;
    // The seed has to be set before prepare, which is where the two noise states are derived from
    // it.
    drum.seed = c.seed;
    drum.prepare(test::rate);
    EXPECT_EQ(drum.noiseA, c.a);
    EXPECT_EQ(drum.noiseB, c.b);
  }
}

// Float state that must never sit on a denormal.
bool stateSettled(const DrumMachine& d) {
  // Gathers the values that feed back into themselves from sample to sample: envelopes, filter
  // memories and the blockers' last outputs. These are what shrink towards zero and could linger
  // as denormals, so a new state of that kind belongs in this list too.
  std::vector<float> v = {d.body.envelope,        d.body.pitchEnvelope,
                          d.body.recordedLowPass, d.body.string.lowPassState,
                          d.dcLeft.previousOut,   d.dcRight.previousOut};
  for (float e : d.body.modeEnvelopes) v.push_back(e);
  for (const DrumSvf& f : d.body.metalFilters) v.insert(v.end(), {f.ic1, f.ic2});
  for (const Layer& l : d.layers) {
    v.insert(v.end(), {l.envelope, l.pitchEnvelope, l.midLowPass, l.sideLowPass, l.midFilter.ic1, l.midFilter.ic2,
                       l.sideFilter.ic1, l.sideFilter.ic2});
  }
  return test::noSubnormals(v.data(), static_cast<int>(v.size()));
}

TEST(DrumMachine, EveryParameterAtItsLimitsStaysFiniteAndOffDenormals) {
  const ToneTable tones;
  std::vector<float> left(3 * 1024), right(3 * 1024);
  // Nine body types times seven exciter types, and within each pair one note for every parameter
  // at its minimum, maximum and default. Only one parameter is at a limit at a time.
  for (int body = 0; body <= 8; ++body) {
    for (int exc = 0; exc <= 6; ++exc) {
      for (int p = 0; p < drumParamCount; ++p) {
        const ParamInfo& info = drumParams[p];
        for (float value : {info.minValue, info.maxValue, info.defaultValue}) {
          DrumRig rig;
          rig.drum.sampleTable = &tones.table;
          rig.set(drumResType, static_cast<float>(body));
          rig.setLayer(drumExc1Base, exc, 1.0f, 0.02f);
          // Puts layer 2 three types further on, wrapping at 7, so the two layers never share a
          // type: exciter 5 goes with 1. Over the loop each type is also heard once as the second
          // layer.
          rig.setLayer(drumExc2Base, (exc + 3) % 7, 0.8f, 0.02f);
          rig.set(drumExc1Width, 0.5f);
          // Comes last so that it wins over the rows set above. When `p` is itself the body type,
          // a layer's type or the width, the limit value is the one played.
          rig.set(p, value);
          std::fill(left.begin(), left.end(), 0.0f);
          std::fill(right.begin(), right.end(), 0.0f);
          rig.playStereo(left, right, 1024);
          for (std::size_t n = 0; n < left.size(); ++n) {
            ASSERT_TRUE(std::isfinite(left[n]) && std::isfinite(right[n]))
                << "body " << body << " exciter " << exc << " " << info.id << " = " << value << " at " << n;
          }
          ASSERT_TRUE(test::noSubnormals(left.data(), 3 * 1024) && test::noSubnormals(right.data(), 3 * 1024))
              << "body " << body << " exciter " << exc << " " << info.id << " = " << value;
          ASSERT_TRUE(stateSettled(rig.drum))
              << "body " << body << " exciter " << exc << " " << info.id << " = " << value;
        }
      }
    }
  }
}

TEST(DrumMachine, RenderingAllocatesNothing) {
  const ToneTable tones;
  std::vector<float> left(512), right(512);
  for (int body = 0; body <= 8; ++body) {  // the first wavetable note builds the bank: still no heap
    DrumRig rig;
    rig.drum.sampleTable = &tones.table;
    rig.set(drumResType, static_cast<float>(body));
    rig.setLayer(drumExc1Base, Layer::typeHiss, 1.0f);
    rig.setLayer(drumExc2Base, Layer::typeRecordedHit, 1.0f);
    rig.set(drumExc1Width, 1.0f);
    // The buffers, the tone and the rig are all made outside the counted function, so only the
    // strike and the two kinds of render are measured.
    EXPECT_EQ(test::allocationsDuring([&] {
                rig.drum.trigger(60.0f, 1.0f);
                rig.drum.render(left.data(), 512, rig.params);
                rig.drum.renderStereo(left.data(), right.data(), 512, rig.params);
              }),
              0)
        << body;
  }
}

// Plays `sound` (rows over the defaults) in stereo blocks of 64 and sets `row`
// to `to` from block 20 on. With `afresh`, every block's set-up is worked out
// anew: "res_rev" and the layers' "rev" are among what the set-up is kept for,
// yet only the recorded hit and body hear them, so flipping them between 0
// and 0.25 each block defeats the cache without changing the sound.
std::vector<float> playWithChange(const std::vector<std::pair<int, float>>& sound, int row, float to, bool afresh) {
  constexpr int block = 64;
  constexpr int blocks = 60;
  constexpr int changeAt = 20;
  DrumRig rig;
  for (const auto& [p, v] : sound) rig.set(p, v);
  rig.drum.trigger(60.0f, 1.0f);
  std::vector<float> out(2 * block * blocks, 0.0f);
  for (int b = 0; b < blocks; ++b) {
    // From frame 20 * 64 = 1280 on. The change falls between two blocks, so the block that starts
    // there is the first that can hear it.
    if (b == changeAt) rig.set(row, to);
    if (afresh) {
      // Even and odd blocks get different values, so two neighbouring blocks never match and a
      // kept set-up is never reused. A sound played through here must not use the recorded hit or
      // body, which would hear the flips.
      const float flip = b % 2 == 0 ? 0.25f : 0.0f;
      for (int rev : {drumResRev, drumExc1Base + Layer::offsetRev, drumExc2Base + Layer::offsetRev}) rig.set(rev, flip);
    }
    // The result holds the whole left channel and then the whole right one. Left block b starts at
    // frame 64 * b and its right twin 60 blocks later.
    rig.drum.renderStereo(out.data() + b * block, out.data() + (blocks + b) * block, block, rig.params);
  }
  return out;
}

TEST(DrumMachine, BlockSetUpFollowsAChangeFromTheNextBlock) {
  struct Case {
    const char* what;
    int body, exciter;
    int row;
    float from, to;
    float tolerance;  // the modal body re-seeds its rotating sines from the phases on every fresh set-up
  };
  const Case cases[] = {
      {"sine tune", DrumBody::typeSine, Layer::typeClick, drumResTune, 100.0f, 150.0f, 0.0f},
      {"sine sweep", DrumBody::typeSine, Layer::typeClick, drumResAux1, 0.0f, 0.6f, 0.0f},
      {"sine decay", DrumBody::typeSine, Layer::typeClick, drumResDecay, 1.0f, 0.05f, 0.0f},
      {"sine to shell", DrumBody::typeSine, Layer::typeClick, drumResType, 1.0f, 2.0f, 0.0f},
      {"shell tone", DrumBody::typeShell, Layer::typeClick, drumResTone, 0.5f, 0.9f, 0.0f},
      {"modal tune", DrumBody::typeModal, Layer::typeClick, drumResTune, 100.0f, 150.0f, 1e-6f},
      {"modal stretch", DrumBody::typeModal, Layer::typeClick, drumResAux1, 0.0f, 0.5f, 1e-6f},
      {"metal tone", DrumBody::typeMetal, Layer::typeClick, drumResTone, 0.5f, 0.1f, 0.0f},
      {"string damping", DrumBody::typeString, Layer::typeNoiseBurst, drumResTone, 0.5f, 0.95f, 0.0f},
      {"fm index fall", DrumBody::typeFm, Layer::typeClick, drumResAux2, 0.114f, 0.0f, 0.0f},
      {"wavetable morph", DrumBody::typeWavetable, Layer::typeClick, drumResTone, 0.5f, 0.9f, 0.0f},
      {"click tone", DrumBody::typeNone, Layer::typeClick, drumExc1Base + Layer::offsetTone, 0.5f, 0.1f, 0.0f},
      {"click width", DrumBody::typeNone, Layer::typeClick, drumExc1Width, 0.5f, 1.0f, 0.0f},
      {"click to hiss", DrumBody::typeNone, Layer::typeClick, drumExc1Base + Layer::offsetType, 1.0f, 6.0f, 0.0f},
      {"knock decay", DrumBody::typeNone, Layer::typeKnock, drumExc1Base + Layer::offsetDecay, 0.2f, 0.01f, 0.0f},
      {"burst q", DrumBody::typeNone, Layer::typeNoiseBurst, drumExc1Base + Layer::offsetAux1, 0.0f, 1.0f, 0.0f},
      {"burst tone", DrumBody::typeNone, Layer::typeNoiseBurst, drumExc1Base + Layer::offsetTone, 0.5f, 0.9f, 0.0f},
      {"clap spacing", DrumBody::typeNone, Layer::typeClap, drumExc1Base + Layer::offsetAux1, 0.5f, 0.0f, 0.0f},
      {"hiss q", DrumBody::typeNone, Layer::typeHiss, drumExc1Base + Layer::offsetAux2, 0.0f, 1.0f, 0.0f},
      {"hiss level", DrumBody::typeNone, Layer::typeHiss, drumExc1Base + Layer::offsetLevel, 1.0f, 0.3f, 0.0f},
  };
  for (const Case& c : cases) {
    // Rows are applied in order, so the last entry, the case's own row at its starting value,
    // replaces any earlier entry for the same row.
    const std::vector<std::pair<int, float>> sound = {{drumResType, static_cast<float>(c.body)},
                                                      {drumResTone, 0.5f},
                                                      {drumResAux1, 0.0f},  // no sweep: the pitch is the tune
                                                      {drumResDecay, 1.0f},
                                                      {drumExc1Base + Layer::offsetType, static_cast<float>(c.exciter)},
                                                      {drumExc1Base + Layer::offsetLevel, 1.0f},
                                                      {drumExc1Base + Layer::offsetDecay, 0.2f},
                                                      {drumExc1Width, 0.5f},
                                                      {c.row, c.from}};
    // `kept` may reuse its set-up between blocks and `afresh` may not. A row that the machine
    // forgot to compare would go on sounding old in `kept` and show up as a difference.
    const std::vector<float> kept = playWithChange(sound, c.row, c.to, false);
    const std::vector<float> afresh = playWithChange(sound, c.row, c.to, true);
    const std::vector<float> unchanged = playWithChange(sound, c.row, c.from, false);
    // Without this check a row that has no effect on the chosen sound would pass, since both
    // renders would then agree for the wrong reason.
    ASSERT_NE(kept, unchanged) << c.what << ": the change must be heard";
    for (std::size_t n = 0; n < kept.size(); ++n) {
      if (c.tolerance == 0.0f) {
        ASSERT_EQ(kept[n], afresh[n]) << c.what << " at " << n;
      } else {
        ASSERT_NEAR(kept[n], afresh[n], c.tolerance) << c.what << " at " << n;
      }
    }
  }
  // And the retuned sine is heard at its new pitch from the change on.
  const std::vector<float> retuned =
      playWithChange({{drumResType, 1.0f}, {drumResAux1, 0.0f}, {drumResDecay, 1.0f}}, drumResTune, 150.0f, false);
  // The window runs from the change to the end of the left channel: 2560 frames, or exactly 8
  // periods of 150 Hz. Going further would run into the right channel stored behind it.
  EXPECT_NEAR(test::measureFrequency(retuned, 20 * 64, 60 * 64, test::rate), 150.0, 1.0);
}

// Moves rows of the modulation layer after every block, as a voice's LFO
// would: a triangle of `depth` on each row, eight blocks up and eight down.
struct Wobble final : SpanSteps {
  ParamLayers& params;
  std::vector<std::pair<int, float>> moves;
  int blocks = 0;
  Wobble(ParamLayers& p, std::vector<std::pair<int, float>> m) : params(p), moves(std::move(m)) {
    // The inherited mask announces which rows will move, one bit per row. A row must therefore be
    // below 64, the width of the shifted value.
    for (const auto& [row, depth] : moves) rows |= std::uint64_t{1} << row;
  }
  void afterBlock() noexcept override {
    ++blocks;
    // The triangle is centred, so a row swings from -depth / 2 to +depth / 2. After 4 blocks phase
    // is 0.5 and the offset 0, after 8 it is +depth / 2, and after 16 it is back at -depth / 2.
    // The rows are assigned and not added to, so nothing builds up. Before the first block has
    // ended no offset has been written.
    const float phase = static_cast<float>(blocks % 16) / 8.0f;
    const float triangle = phase < 1.0f ? phase : 2.0f - phase;
    for (const auto& [row, depth] : moves) params.rows[2][row] = depth * (triangle - 0.5f);
  }
};

struct SpanPlay {
  std::vector<float> left, right;
  std::vector<int> rendered;  // blocks per span, as returned
  int steps = 0;
};

// Plays `sound` in spans of 40 blocks of 8 frames with `moves` wobbling, by
// the drum machine's own span rendering or by the one render per block that
// it must equal.
SpanPlay playSpans(const std::vector<std::pair<int, float>>& sound, const std::vector<std::pair<int, float>>& moves,
                   bool own, const SampleTable* table) {
  // A span is 8 * 40 = 320 frames, about 6.7 ms, and thirty of them make 9600 frames or 0.2 s.
  // Frames after the end of the note stay at the zeros they were filled with, so they can be
  // compared too.
  constexpr int block = 8;
  constexpr int blocks = 40;
  constexpr int spans = 30;
  DrumRig rig;
  rig.drum.sampleTable = table;
  for (const auto& [p, v] : sound) rig.set(p, v);
  Wobble wobble(rig.params, moves);
  rig.drum.trigger(60.0f, 0.8f);
  SpanPlay play;
  play.left.assign(block * blocks * spans, 0.0f);
  play.right = play.left;
  for (int s = 0; s < spans && rig.drum.isActive(); ++s) {
    // The stamps lie 1000 apart, further than the 40 blocks of a span, so counting up once per
    // block within a span could not reach the stamp of the next.
    rig.params.stamp = static_cast<std::uint32_t>(1000 * s);
    rig.params.rampLength = block;
    float* l = play.left.data() + s * block * blocks;
    float* r = play.right.data() + s * block * blocks;
    // The qualified call goes straight to the base class version and past the drum machine's own
    // override, which makes it the reference to compare with.
    play.rendered.push_back(own ? rig.drum.renderModulatedStereo(l, r, blocks, block, rig.params, wobble)
                                : rig.drum.Machine::renderModulatedStereo(l, r, blocks, block, rig.params, wobble));
    // Whatever is done with the stamp inside a span, the caller must find its own value again
    // afterwards.
    EXPECT_EQ(rig.params.stamp, static_cast<std::uint32_t>(1000 * s));
  }
  play.steps = wobble.blocks;
  return play;
}

TEST(DrumMachine, ModulatedSpansEqualOneRenderPerBlock) {
  const ToneTable tone;
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> sound;
    std::vector<std::pair<int, float>> moves;
  };
  const int exc1 = drumExc1Base;
  const int exc2 = drumExc2Base;
  // The shared starting sound. Layer 2 is not touched, so with no body the first layer plays
  // alone, and `decay1` sets how soon it is spent.
  const auto drum = [&](int body, int e1, float width, float decay1 = 0.2f) {
    return std::vector<std::pair<int, float>>{{drumResType, static_cast<float>(body)},
                                              {drumResTone, 0.5f},
                                              {drumResDecay, 0.3f},
                                              {drumResAux1, 0.3f},
                                              {exc1 + Layer::offsetType, static_cast<float>(e1)},
                                              {exc1 + Layer::offsetLevel, 1.0f},
                                              {exc1 + Layer::offsetDecay, decay1},
                                              {drumExc1Width, width},
                                              {drumDistAmt, 0.2f}};
  };
  // The extra rows go at the end and are applied last, so they can replace a row of the base sound
  // as well as add one.
  const auto with = [](std::vector<std::pair<int, float>> sound, std::vector<std::pair<int, float>> more) {
    sound.insert(sound.end(), more.begin(), more.end());
    return sound;
  };
  // Each case pairs a sound with the rows that move during it, and its text names the situation.
  // Depths are chosen against the base value: a layer at level 1 moved by a depth of 2 swings from
  // 0 to 2, so it falls silent and comes back every 16 blocks.
  const Case cases[] = {
      {"lone burst, its tone", drum(DrumBody::typeNone, Layer::typeNoiseBurst, 0.0f), {{exc1 + Layer::offsetTone, 0.3f}}},
      {"modal body, its spread", drum(DrumBody::typeModal, Layer::typeClick, 0.0f, 0.01f), {{drumResAux1, 0.35f}}},
      {"lone burst, its q and boost", drum(DrumBody::typeNone, Layer::typeNoiseBurst, 0.0f),
       {{exc1 + Layer::offsetAux1, 0.4f}, {exc1 + Layer::offsetAux2, 0.5f}}},
      {"lone burst, its decay", drum(DrumBody::typeNone, Layer::typeNoiseBurst, 0.0f),
       {{exc1 + Layer::offsetDecay, 0.1f}}},
      {"lone burst and the bleed", drum(DrumBody::typeNone, Layer::typeNoiseBurst, 0.0f),
       {{exc1 + Layer::offsetTone, 0.3f}, {drumBleed, 0.3f}}},
      {"lone burst, the other layer waking", with(drum(DrumBody::typeNone, Layer::typeNoiseBurst, 0.0f),
                                                  {{exc2 + Layer::offsetType, 1.0f},
                                                   {exc2 + Layer::offsetDecay, 1.0f}}),
       {{exc1 + Layer::offsetTone, 0.3f}, {exc2 + Layer::offsetLevel, 0.4f}}},
      {"modal body, its tone (the weights)", drum(DrumBody::typeModal, Layer::typeClick, 0.0f, 0.01f),
       {{drumResTone, 0.4f}}},
      {"modal body, its decay", drum(DrumBody::typeModal, Layer::typeClick, 0.0f, 0.01f), {{drumResDecay, 0.2f}}},
      {"modal body, its spread and the bleed", drum(DrumBody::typeModal, Layer::typeClick, 0.0f, 0.01f),
       {{drumResAux1, 0.35f}, {drumBleed, 0.2f}}},
      {"sine body, its tune", drum(DrumBody::typeSine, Layer::typeClick, 0.0f), {{drumResTune, 20.0f}}},
      {"shell and burst, both", drum(DrumBody::typeShell, Layer::typeNoiseBurst, 0.0f),
       {{exc1 + Layer::offsetTone, 0.2f}, {drumResTone, 0.4f}}},
      {"wide hiss and burst", with(drum(DrumBody::typeFm, Layer::typeHiss, 0.7f), {{exc2 + Layer::offsetType, 3.0f},
                                                                                   {exc2 + Layer::offsetLevel, 0.6f},
                                                                                   {drumExc2Width, 0.4f}}),
       {{exc2 + Layer::offsetAux1, 0.5f}}},
      {"metal body (sample by sample)", drum(DrumBody::typeMetal, Layer::typeClick, 0.0f), {{drumResTone, 0.3f}}},
      {"string body", drum(DrumBody::typeString, Layer::typeNoiseBurst, 0.0f), {{drumResTone, 0.2f}}},
      {"recorded body", drum(DrumBody::typeRecorded, Layer::typeClick, 0.0f), {{drumResTone, 0.3f}}},
      {"recorded hit", with(drum(DrumBody::typeNone, Layer::typeRecordedHit, 0.0f), {{exc1 + Layer::offsetAux1, 0.0f}}),
       {{exc1 + Layer::offsetTone, 0.3f}}},
      {"the level (the ramps move)", drum(DrumBody::typeSine, Layer::typeNoiseBurst, 0.0f), {{drumLevel, 0.4f}}},
      {"the drive", drum(DrumBody::typeModal, Layer::typeClick, 0.0f), {{drumDistAmt, 0.3f}}},
      {"a layer's level to 0 and back", drum(DrumBody::typeSine, Layer::typeHiss, 0.0f),
       {{exc1 + Layer::offsetLevel, 2.0f}}},
      {"the bleed", drum(DrumBody::typeShell, Layer::typeNoiseBurst, 0.0f), {{drumBleed, 0.5f}}},
      {"a click spent beside a hiss", with(drum(DrumBody::typeSine, Layer::typeHiss, 0.0f),
                                          {{exc2 + Layer::offsetType, 1.0f},
                                           {exc2 + Layer::offsetLevel, 1.0f},
                                           {exc2 + Layer::offsetDecay, 0.002f}}),
       {{drumResTune, 10.0f}}},
      {"exciter spent while the body rings", drum(DrumBody::typeShell, Layer::typeClick, 0.0f, 0.001f),
       {{drumResTune, 10.0f}}},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Modal notes that end at different frames of their last block.
  for (const float decay : {0.010f, 0.011f, 0.012f, 0.013f, 0.014f, 0.015f, 0.016f, 0.017f}) {
    // The exciter's decay of 0.0005 has it gone long before the body, so it is the body that ends
    // the note, and its decay decides on which frame.
    all.push_back({"modal body ending within a span",
                   with(drum(DrumBody::typeModal, Layer::typeClick, 0.0f, 0.0005f), {{drumResDecay, decay}}),
                   {{drumResTune, 30.0f}}});
  }
  // Lone bursts that end at different frames of their last block.
  for (const float decay : {0.010f, 0.011f, 0.012f, 0.013f, 0.014f, 0.015f, 0.016f, 0.017f}) {
    all.push_back({"lone burst ending within a span", drum(DrumBody::typeNone, Layer::typeNoiseBurst, 0.0f, decay),
                   {{exc1 + Layer::offsetTone, 0.3f}}});
  }
  for (const Case& c : all) {
    const SpanPlay own = playSpans(c.sound, c.moves, true, &tone.table);
    const SpanPlay each = playSpans(c.sound, c.moves, false, &tone.table);
    // The block counts come first: if the two ways ended the note in different blocks, this says
    // so directly, before any sample is compared.
    ASSERT_EQ(own.rendered, each.rendered) << c.what;
    ASSERT_EQ(own.steps, each.steps) << c.what;
    // A note that ended within its first span would never test the state that is carried from one
    // span to the next.
    ASSERT_GT(own.rendered.size(), 1u) << c.what << ": the note must outlast a span";
    for (std::size_t n = 0; n < own.left.size(); ++n) {
      // The bit patterns are compared because == treats -0 and +0 as equal and a NaN as unequal to
      // itself.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(own.left[n]), std::bit_cast<std::uint32_t>(each.left[n]))
          << c.what << " left at " << n;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(own.right[n]), std::bit_cast<std::uint32_t>(each.right[n]))
          << c.what << " right at " << n;
    }
  }
}

TEST(DrumMachine, NonFiniteParametersRenderWithoutUndefinedBehaviour) {
  // Rows whose value reaches the sound as it is: the levels and the bleed scale
  // it, decays set envelope factors, the body's pitch and the noise burst's
  // attack gain are used unclamped, and drive, bias and fold enter the curve.
  // Every other row is clamped or rounded first and must leave the sound finite.
  const std::set<std::string> carried = {"exc1_decay", "exc1_level", "exc1_aux2", "exc2_decay", "exc2_level",
                                         "exc2_aux2",  "bleed",      "res_tune",  "res_decay",  "res_level",
                                         "dist_amt",   "dist_bias",  "dist_fold", "level"};
  const test::SlotTones tones(4800, false);  // the recorded hit and body read slot 0
  const std::vector<test::ParamCase> cases = test::nonFiniteCases(drumParams, drumParamCount);
  for (int body = 0; body <= 8; ++body) {
    for (int exc = 0; exc <= 6; ++exc) {
      // Every body under both layers, wide, so each type's own reads are reached.
      const std::vector<std::pair<int, float>> sound = {
          {drumResType, static_cast<float>(body)},
          {drumExc1Base + Layer::offsetType, static_cast<float>(exc)},
          {drumExc1Base + Layer::offsetLevel, 1.0f},
          {drumExc1Base + Layer::offsetDecay, 0.02f},
          {drumExc2Base + Layer::offsetType, static_cast<float>((exc + 3) % 7)},
          {drumExc2Base + Layer::offsetLevel, 0.8f},
          {drumExc2Base + Layer::offsetDecay, 0.02f},
          {drumExc1Width, 0.5f}};
      for (const test::ParamCase& c : cases) {
        test::ParamCase played{c.what, sound};
        // Each case carries one row with its non-finite value. It goes after the rows of the
        // sound, which may already name the same row.
        played.rows.push_back(c.rows[0]);
        DrumMachine drum;
        drum.sampleTable = &tones.table;
        // The carried rows are rendered as well and only their output goes unchecked, so a build
        // with a sanitizer still runs the code they reach.
        const std::vector<float> out = test::playCase(drum, played, true);
        if (carried.count(drumParams[c.rows[0].first].id) != 0) continue;
        ASSERT_TRUE(test::allFinite(out.data(), static_cast<int>(out.size())))
            << "body " << body << " exciter " << exc << " " << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace tavi::tm
