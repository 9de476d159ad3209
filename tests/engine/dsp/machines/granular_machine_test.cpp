/*
 * Drives the granular machine through its render calls and then inspects its grain pool and random
 * state. The rig fills one slot, prepares the machine and triggers a note straight away, so tests
 * set their parameters between construction and the first rendered sample. Timing tests render one
 * sample at a time, because a new grain can only be told from older ones while its age is 1. The
 * limit, non-finite and allocation tests render whole blocks instead.
 */
#include "engine/dsp/machines/granular_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/dsp/machines/grain_window.h"
#include "engine/dsp/maths/xorshift32.h"
#include "tests/allocation_counter.h"
#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

using M = GranularMachine;

// Slot 0 holds `frames` frames of a slow sine.
struct CloudRig {
  // The table points into this vector and the machine points at the table, so a rig must not be
  // copied or moved, nor the data resized.
  std::vector<float> data;
  SampleTable table;
  ParamLayers params;
  M machine;

  explicit CloudRig(int frames, double rate = test::rate) : data(frames) {
    // Values stay between 0.1 and 0.9, so a silent result cannot come from silent data.
    for (int i = 0; i < frames; ++i) data[i] = 0.5f + 0.4f * static_cast<float>(std::sin(0.001 * i));
    table[0].left = data.data();
    table[0].frames = frames;
    table[0].sampleRate = rate;
    test::writeDefaults(params, granularParams, granularParamCount, 0);
    set(M::paramDecay, 8.0f);
    machine.prepare(rate);
    machine.sampleTable = &table;
    machine.trigger(60.0f, 1.0f);
  }
  void set(int p, float v) { params.rows[0][p] = v; }
  // Renders one sample; returns how many grains started in it.
  int step(float* out = nullptr) {
    float x = 0.0f;
    machine.render(out != nullptr ? out : &x, 1, params);
    int started = 0;
    // A grain started in this call has been rendered exactly once, hence age 1.
    for (const Grain& g : machine.grains) started += g.active != 0 && g.age == 1;
    return started;
  }
  int busy() const {
    int n = 0;
    for (const Grain& g : machine.grains) n += g.active;
    return n;
  }
};

TEST(GranularMachine, GrainsStartAtTheDensity) {
  struct Case {
    float density;
    int interval;
  };
  // At 48 kHz, 20 grains a second gives 48000 / 20 = 2400 samples. A density of 0.5 would give
  // 96000, but the expected 48000 shows it held at one per second.
  for (const Case c : {Case{20.0f, 2400}, Case{0.5f, 48000}}) {
    CloudRig rig(200000);
    rig.set(M::paramDensity, c.density);
    rig.set(M::paramSize, 5.0f);
    std::vector<int> starts;
    for (int n = 0; n < 2 * c.interval + 1; ++n)
      if (rig.step() > 0) starts.push_back(n);
    // The countdown is spent before the first check, so only the first gap is a sample short.
    EXPECT_EQ(starts, (std::vector<int>{0, c.interval - 1, 2 * c.interval - 1})) << c.density;
  }
}

TEST(GranularMachine, GrainLengthFromTheSize) {
  struct Case {
    float size;
    int length;
  };
  // At 44.1 kHz, 50 ms is 0.05 * 44100 = 2205 samples; size 0 still yields a grain of 2.
  for (const Case c : {Case{50.0f, 2205}, Case{0.0f, 2}, Case{200.0f, 8820}}) {
    CloudRig rig(100000, 44100.0);
    rig.set(M::paramSize, c.size);
    rig.step();
    EXPECT_EQ(rig.machine.grains[0].length, c.length) << c.size;
  }
}

TEST(GranularMachine, TwentyFourGrainsAtMostAndSkippedStartsDrawNothing) {
  struct Case {
    float size;
    int most;
  };
  // Density 100 starts a grain every 480 samples. Grains of 200 ms last 9600, so 20 overlap; 400
  // ms would overlap 40 and runs into the limit of 24.
  for (const Case c : {Case{200.0f, 20}, Case{400.0f, 24}}) {
    CloudRig rig(400000);
    rig.set(M::paramDensity, 100.0f);
    rig.set(M::paramSize, c.size);
    int most = 0;
    int started = 0;
    for (int n = 0; n < 48000; ++n) {
      started += rig.step();
      most = std::max(most, rig.busy());
    }
    EXPECT_EQ(most, c.most) << c.size;
    std::uint32_t state = M::defaultRandomState;
    for (int i = 0; i < 2 * started; ++i) xorshift32(state);
    EXPECT_EQ(rig.machine.randomState, state) << "two draws per started grain, none per skipped start";
  }
}

TEST(GranularMachine, NoSprayNoSpreadStartsEveryGrainAtThePosition) {
  CloudRig rig(10000);
  rig.set(M::paramPosition, 0.25f);
  rig.set(M::paramDensity, 100.0f);
  rig.set(M::paramTune, 12.0f);
  for (int n = 0; n < 5000; ++n) {
    if (rig.step() == 0) continue;
    for (const Grain& g : rig.machine.grains) {
      if (g.active == 0 || g.age != 1) continue;
      EXPECT_DOUBLE_EQ(g.step, 2.0);
      // One sample has already advanced the grain: 0.25 * 10000 = 2500, plus a step of 2 for an
      // octave up.
      EXPECT_DOUBLE_EQ(g.position, 2500.0 + g.step);
    }
  }
  // The random draws happen even when they do not move the grain.
  EXPECT_NE(rig.machine.randomState, M::defaultRandomState);
}

TEST(GranularMachine, PositionOneAddsNothing) {
  CloudRig rig(1000);
  rig.set(M::paramPosition, 1.0f);
  std::vector<float> out(4800, 0.0f);
  for (float& x : out) rig.step(&x);
  EXPECT_TRUE(rig.machine.isActive());
  for (float x : out) ASSERT_EQ(x, 0.0f);
}

TEST(GranularMachine, OneFrameIsNotEnough) {
  for (int frames : {1, 2}) {
    CloudRig rig(frames);
    float out[8] = {};
    rig.machine.render(out, 8, rig.params);
    EXPECT_EQ(rig.machine.isActive(), frames == 2) << frames;
  }
}

TEST(GranularMachine, WindowIsAClosedRaisedCosine) {
  const float* w = grainWindow();
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_NEAR(w[1023], 1.0f, 1e-5f);
  EXPECT_NEAR(w[grainWindowPoints - 1], 0.0f, 1e-7f);
  // One extra entry repeats the last point, so reading index + 1 at the end of the window stays in
  // bounds.
  EXPECT_EQ(w[grainWindowPoints], w[grainWindowPoints - 1]);
}

TEST(GranularMachine, EveryParameterAtItsLimitsStaysFiniteAndOffDenormals) {
  test::expectLimitsFiniteAndOffDenormals<M>(granularParams, granularParamCount, 4800,
                                             [](const M& m) { return std::vector<float>{m.envelope}; });
}

TEST(GranularMachine, NonFiniteParametersStayInsideTheSample) {
  // Rows whose value reaches the sound as it is: level and gain scale it and
  // the decay sets the envelope's factor. Every other row is clamped, compared
  // or rounded before it is used, or only moves grains, which end at the data.
  test::expectNonFiniteRowsContained<M>(granularParams, granularParamCount, 4800, {"level", "gain", "decay"});
}

TEST(GranularMachine, RenderingAllocatesNothing) {
  CloudRig rig(10000);
  rig.set(M::paramDensity, 100.0f);
  std::vector<float> left(512), right(512);
  // The 1024 samples start grains at 0, 479 and 959, so both render paths are measured while
  // starting one.
  EXPECT_EQ(test::allocationsDuring([&] {
              rig.machine.render(left.data(), 512, rig.params);
              rig.machine.renderStereo(left.data(), right.data(), 512, rig.params);
            }),
            0);
}

}  // namespace
}  // namespace tavi::tm
