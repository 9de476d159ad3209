/*
 * Plays short known samples through the sample machine and compares the output, the note length
 * and the machine's own fields with values worked out by hand. The rig fills slot 0, removes the
 * attack and sets full level, but leaves the trigger to its play helpers or the test, so
 * parameters and table entries can be changed first. At note 60 and the default tuning one frame
 * is consumed per output sample, which lets sample counts stand for frame counts. The first output
 * sample is silent because the envelope starts at 0, so level checks begin at the second.
 */
#include "engine/dsp/machines/sample_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tests/allocation_counter.h"
#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

using SM = SampleMachine;

// Slot 0 holds `data` (exactly its size, so a read past it is caught) at 48 kHz.
struct SampleRig {
  // The table holds raw pointers into this vector and into the slices, and the machine holds one
  // to the table, so the rig must stay in place while it is used.
  std::vector<float> data;
  std::vector<float> slices;
  SampleTable table;
  ParamLayers params;
  SM machine;

  explicit SampleRig(std::vector<float> frames) : data(std::move(frames)) {
    table[0].left = data.data();
    table[0].frames = static_cast<std::int32_t>(data.size());
    table[0].sampleRate = test::rate;
    test::writeDefaults(params, sampleParams, sampleParamCount, 0);
    set(SM::paramAttack, 0.0f);
    set(SM::paramLevel, 1.0f);
    machine.prepare(test::rate);
    machine.sampleTable = &table;
  }
  void set(int p, float v) { params.rows[0][p] = v; }
  // Keeps its own copy of the positions, because the table stores only a pointer and a count and
  // the caller's vector may be gone by the time a note plays.
  void setSlices(std::vector<float> positions) {
    slices = std::move(positions);
    table[0].slices = slices.data();
    table[0].sliceCount = static_cast<std::uint32_t>(slices.size());
  }
  std::vector<float> play(int frames) {
    machine.trigger(60.0f, 1.0f);
    std::vector<float> out(frames, 0.0f);
    machine.render(out.data(), frames, params);
    return out;
  }
  // Samples rendered before the note ended.
  int lengthOfNote(int limit) {
    // Rendering one sample per call finds the exact sample in which the note ends. A note still
    // running after limit samples returns limit, so callers pass more than the length they expect.
    machine.trigger(60.0f, 1.0f);
    for (int n = 0; n < limit; ++n) {
      float x = 0.0f;
      machine.render(&x, 1, params);
      if (!machine.isActive()) return n + 1;
    }
    return limit;
  }
};

// Runs from 1 / frames up to 1.0 and never touches 0, so each value identifies its frame and
// silence cannot be mistaken for data.
std::vector<float> ramp(int frames) {
  std::vector<float> v(frames);
  for (int i = 0; i < frames; ++i) v[i] = static_cast<float>(i + 1) / frames;
  return v;
}

TEST(SampleMachine, RegionFromTheWindowOrTheSliceTable) {
  struct Case {
    const char* what;
    float start, end;
    std::vector<float> slices;  // empty: start/end window
    float slice;
    int first, last;  // played frames [first, last)
  };
  // Positions are fractions of 1000 frames. A window is put in order and keeps at least one frame,
  // so 0.5 to 0.5 plays 500 to 501 and a start at 1 is pulled back to 999. A slice runs to the
  // next position or to the end of the sample, and index 7 of three slices falls back to the last
  // one, 500 to 1000.
  const Case cases[] = {
      {"swapped window", 0.8f, 0.2f, {}, 0.0f, 200, 800},
      {"empty window", 0.5f, 0.5f, {}, 0.0f, 500, 501},
      {"start and end at 1", 1.0f, 1.0f, {}, 0.0f, 999, 1000},
      {"middle slice", 0.0f, 1.0f, {0.0f, 0.25f, 0.5f}, 1.0f, 250, 500},
      {"slice past the last", 0.0f, 1.0f, {0.0f, 0.25f, 0.5f}, 7.0f, 500, 1000},
      {"last slice at 1", 0.0f, 1.0f, {0.5f, 1.0f}, 1.0f, 999, 1000},
  };
  for (const Case& c : cases) {
    SampleRig rig(ramp(1000));
    rig.set(SM::paramStart, c.start);
    rig.set(SM::paramEnd, c.end);
    if (!c.slices.empty()) {
      rig.set(SM::paramWindowMode, 1.0f);
      rig.set(SM::paramSlice, c.slice);
      rig.setSlices(c.slices);
    }
    EXPECT_EQ(rig.lengthOfNote(5000), c.last - c.first) << c.what;
    // The region can still be read here because the end of the note leaves both fields as they
    // were.
    EXPECT_EQ(rig.machine.startFrame, c.first) << c.what;
    EXPECT_EQ(rig.machine.endFrame, c.last) << c.what;
  }
  // Slice mode on a sample without slice positions plays all of it.
  SampleRig whole(ramp(1000));
  whole.set(SM::paramWindowMode, 1.0f);
  whole.set(SM::paramSlice, 3.0f);
  EXPECT_EQ(whole.lengthOfNote(5000), 1000);
}

TEST(SampleMachine, ReverseOneShotStartsAtTheLastFrame) {
  SampleRig rig(ramp(100));
  rig.set(SM::paramReverse, 1.0f);
  // Twice as many samples as frames are requested, so the note must also end by itself when it
  // walks off the front.
  const std::vector<float> out = rig.play(200);
  EXPECT_EQ(out[0], 0.0f);                // the first sample plays at envelope 0
  EXPECT_FLOAT_EQ(out[1], rig.data[98]);  // full level from the second, walking down
  EXPECT_FALSE(rig.machine.isActive());
  EXPECT_EQ(rig.lengthOfNote(200), 100);
}

TEST(SampleMachine, LoopSeamIsBridgedWithoutAClick) {
  SampleRig rig(ramp(100));  // jumps from 1.0 back to 0.01 at the seam
  rig.set(SM::paramLoop, 1.0f);
  // The seam falls at sample 100. Stopping after 199 samples leaves 99 samples of decay and stays
  // clear of the second seam at 200, which would start a new correction.
  const std::vector<float> out = rig.play(199);
  // The bare jump would be 0.99. The machine adds that difference back at the seam and lets it
  // fade, so the output continues from the old level.
  EXPECT_LT(std::fabs(out[100] - out[99]), 0.02f);
  // The correction halves in about 2 ms (a 3 ms time constant).
  EXPECT_NEAR(rig.machine.offsetLeft, 0.99f * std::exp(-99.0f / 144.0f), 0.01f);
  EXPECT_TRUE(rig.machine.isActive());
}

TEST(SampleMachine, GainNormalisationCrushAndRateReduction) {
  std::vector<float> sine(4800);
  for (int i = 0; i < 4800; ++i) sine[i] = 0.5f * static_cast<float>(std::sin(0.01 * i));
  SampleRig plain(sine);
  // The peak is set here too, which shows that it has no effect while normalisation is at its
  // default.
  plain.table[0].peak = 0.5f;
  const std::vector<float> ref = plain.play(2000);

  SampleRig normalised(sine);
  normalised.table[0].peak = 0.5f;
  normalised.set(SM::paramNormalize, 1.0f);
  const std::vector<float> loud = normalised.play(2000);
  // A stored peak of 0.5 gives a gain of 1 / 0.5 = 2.
  for (int n = 0; n < 2000; ++n) ASSERT_FLOAT_EQ(loud[n], 2.0f * ref[n]) << n;

  for (float bits : {16.0f, 24.0f}) {  // at 16 bits and above the crusher is out of the way
    SampleRig crushed(sine);
    crushed.set(SM::paramCrush, bits);
    // The comparison is exact, so the bypass must leave each sample bit for bit the same.
    EXPECT_EQ(crushed.play(2000), ref) << bits;
  }

  SampleRig held(sine);
  held.set(SM::paramSrr, 1.0f);
  const std::vector<float> steps = held.play(2000);
  // Every value is held for 50 samples (the envelope's slow decay aside).
  for (int n = 51; n < 100; ++n) ASSERT_NEAR(steps[n], steps[50], 1e-4f) << n;
  // Over the 50 samples between two holds the sine moves by about 0.18, far above the threshold.
  EXPECT_GT(std::fabs(steps[100] - steps[99]), 1e-3f);
}

TEST(SampleMachine, ZeroAttackReachesFullLevelOnTheSecondSample) {
  SampleRig rig(std::vector<float>(100, 0.5f));
  const std::vector<float> out = rig.play(3);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.5f);
}

TEST(SampleMachine, UnusableSlotEndsTheNoteUntouched) {
  struct Case {
    const char* what;
    float slot;
    bool table;
    int frames;
    bool data;
  };
  const Case cases[] = {
      {"no table", 0.0f, false, 100, true}, {"slot 64", 64.0f, true, 100, true},
      {"slot -2", -2.0f, true, 100, true},  // -1 rounds to slot 0
      {"empty slot", 0.0f, true, 0, true},  {"no data", 0.0f, true, 100, false},
  };
  for (const Case& c : cases) {
    SampleRig rig(std::vector<float>(100, 0.5f));
    if (!c.table) rig.machine.sampleTable = nullptr;
    rig.table[0].frames = c.frames;
    if (!c.data) rig.table[0].left = nullptr;
    rig.set(SM::paramSlot, c.slot);
    rig.machine.trigger(60.0f, 1.0f);
    // The buffers start at 7 rather than 0, so clearing them would be noticed as well as adding to
    // them.
    std::vector<float> left(64, 7.0f), right(64, 7.0f);
    rig.machine.renderStereo(left.data(), right.data(), 64, rig.params);
    EXPECT_FALSE(rig.machine.isActive()) << c.what;
    for (int n = 0; n < 64; ++n) ASSERT_TRUE(left[n] == 7.0f && right[n] == 7.0f) << c.what;
  }
}

TEST(SampleMachine, StereoReadsBothChannelsAndSpreadsMono) {
  SampleRig rig(std::vector<float>(100, 0.5f));
  std::vector<float> rightChannel(100, -0.25f);
  rig.set(SM::paramDecay, 8.0f);
  for (bool stereo : {false, true}) {
    rig.table[0].right = stereo ? rightChannel.data() : nullptr;
    // Each pass needs a fresh trigger so that sample 1 is again the first at full level.
    rig.machine.trigger(60.0f, 1.0f);
    float left[4] = {}, right[4] = {};
    rig.machine.renderStereo(left, right, 4, rig.params);
    EXPECT_EQ(left[1], 0.5f);
    // Without right-channel data the left channel goes to both sides at full level, with no pan
    // loss.
    EXPECT_EQ(right[1], stereo ? -0.25f : 0.5f);
  }
}

TEST(SampleMachine, EveryParameterAtItsLimitsStaysFiniteAndOffDenormals) {
  // The listed fields are the ones that carry over between samples. They are checked separately
  // because a denormal can linger in them while the output looks normal.
  test::expectLimitsFiniteAndOffDenormals<SM>(sampleParams, sampleParamCount, 2000, [](const SM& m) {
    return std::vector<float>{m.envelope,   m.lowPassLeft,  m.lowPassRight,  m.offsetLeft, m.offsetRight,
                              m.heldLeft,   m.heldRight,    m.previousLeft,  m.previousRight};
  });
}

TEST(SampleMachine, NonFiniteParametersStayInsideTheSample) {
  // Rows whose value reaches the sound as it is: level and gain scale it, the
  // decay sets the envelope's factor and the cutoff the low-pass coefficient.
  // Every other row is clamped, compared or rounded before it is used.
  test::expectNonFiniteRowsContained<SM>(sampleParams, sampleParamCount, 2000, {"level", "gain", "decay", "lp"});
}

TEST(SampleMachine, RenderingAllocatesNothing) {
  SampleRig rig(ramp(1000));
  rig.set(SM::paramLoop, 1.0f);
  rig.set(SM::paramLp, 1000.0f);
  std::vector<float> left(512), right(512);
  // The loop keeps the note alive past frame 1000, so the seam falls inside the 1024 rendered
  // samples, in the stereo call. The trigger is measured too, while the rig and buffers are built
  // beforehand.
  EXPECT_EQ(test::allocationsDuring([&] {
              rig.machine.trigger(60.0f, 1.0f);
              rig.machine.render(left.data(), 512, rig.params);
              rig.machine.renderStereo(left.data(), right.data(), 512, rig.params);
            }),
            0);
}

}  // namespace
}  // namespace tavi::tm
