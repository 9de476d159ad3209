#include "engine/dsp/drum/drum_exciter_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

using Layer = DrumExciterLayer;

// One exciter layer at base 0, driven the way the drum machine drives it.
struct LayerRig {
  ParamLayers params;
  Layer layer;
  std::uint32_t noiseA = 0x12345678u;
  std::uint32_t noiseB = 0x6c8e9cf5u;
  const SampleTable* table = nullptr;
  float width = 0.0f;

  explicit LayerRig(int type) {
    set(Layer::offsetType, static_cast<float>(type));
    set(Layer::offsetTone, 0.5f);
    set(Layer::offsetDecay, 0.05f);
    set(Layer::offsetLevel, 1.0f);
    layer.prepare(test::rate);
    layer.trigger();
  }
  void set(int offset, float v) { params.rows[0][offset] = v; }
  Layer::Shared shared() { return Layer::Shared{test::rate, table, &noiseA, &noiseB}; }
  void begin() {
    layer.type = choiceIndex(params.value(Layer::offsetType));
    layer.beginBlock(params, 0, width, shared());
  }
  std::vector<float> play(int frames) {
    begin();
    std::vector<float> out(frames);
    const Layer::Shared s = shared();
    for (float& x : out) x = layer.sample(s, nullptr, nullptr);
    return out;
  }
  struct Stereo {
    std::vector<float> mono, left, right;
  };
  Stereo playStereo(int frames) {
    begin();
    Stereo out{std::vector<float>(frames), std::vector<float>(frames), std::vector<float>(frames)};
    const Layer::Shared s = shared();
    for (int n = 0; n < frames; ++n) out.mono[n] = layer.sample(s, &out.left[n], &out.right[n]);
    return out;
  }
};

TEST(DrumExciterLayer, LevelZeroIsExactSilenceAndAdvancesNothing) {
  for (int type = Layer::typeClick; type <= Layer::typeHiss; ++type) {
    LayerRig rig(type);
    rig.set(Layer::offsetLevel, 0.0f);
    rig.width = 1.0f;
    const LayerRig::Stereo out = rig.playStereo(256);
    for (int n = 0; n < 256; ++n) {
      ASSERT_EQ(out.mono[n], 0.0f) << type;
      ASSERT_EQ(out.left[n], 0.0f) << type;
      ASSERT_EQ(out.right[n], 0.0f) << type;
    }
    EXPECT_EQ(rig.noiseA, 0x12345678u) << type;
    EXPECT_EQ(rig.noiseB, 0x6c8e9cf5u) << type;
    EXPECT_EQ(rig.layer.envelope, 1.0f) << type;
    EXPECT_EQ(rig.layer.playhead, 0.0) << type;
    EXPECT_EQ(rig.layer.phase, 0.0) << type;
    EXPECT_FALSE(rig.layer.sounding()) << type << ": a muted layer must not hold the note open";
  }
}

TEST(DrumExciterLayer, ClapBurstsAreFiveToFortyMillisecondsApart) {
  struct Case {
    float aux1;
    int spacing;  // samples at 48 kHz
  };
  for (const Case c : {Case{0.0f, 240}, Case{1.0f, 1920}}) {
    LayerRig rig(Layer::typeClap);
    rig.set(Layer::offsetAux1, c.aux1);
    rig.width = 1.0f;
    rig.begin();
    const Layer::Shared s = rig.shared();
    std::vector<float> envelope;
    std::vector<std::uint32_t> done;
    std::vector<float> right;
    for (int n = 0; n < 3 * c.spacing; ++n) {
      float l = 0.0f, r = 0.0f;
      rig.layer.sample(s, &l, &r);
      envelope.push_back(rig.layer.envelope);
      done.push_back(rig.layer.done);
      right.push_back(r);
    }
    // Each hand starts a fresh burst at full level.
    EXPECT_EQ(envelope[0], 1.0f);
    EXPECT_LT(envelope[c.spacing - 1], 1.0f);
    EXPECT_EQ(envelope[c.spacing], 1.0f) << c.aux1;
    EXPECT_EQ(envelope[2 * c.spacing], 1.0f) << c.aux1;
    // done rises exactly when the third hand starts.
    EXPECT_EQ(done[2 * c.spacing - 1], 0u) << c.aux1;
    EXPECT_EQ(done[2 * c.spacing], 1u) << c.aux1;
    // At full width the first hand is hard left.
    for (int n = 0; n < c.spacing; ++n) ASSERT_EQ(right[n], 0.0f) << n;
  }
}

TEST(DrumExciterLayer, KnockStartsTwoOctavesUpAndFallsToRest) {
  LayerRig rig(Layer::typeKnock);
  rig.set(Layer::offsetTone, 1.0f);  // rests at 500 Hz
  rig.set(Layer::offsetAux1, 1.0f);  // strikes 24 semitones up
  rig.set(Layer::offsetAux2, 1.0f);  // pitch falls four times faster than the level
  rig.set(Layer::offsetDecay, 0.1f);
  rig.begin();
  const Layer::Shared s = rig.shared();
  const auto hzOfNextSample = [&]() {
    const double before = rig.layer.phase;
    rig.layer.sample(s, nullptr, nullptr);
    double delta = rig.layer.phase - before;
    if (delta < 0.0) delta += 2.0 * std::numbers::pi;
    return delta * test::rate / (2.0 * std::numbers::pi);
  };
  EXPECT_NEAR(hzOfNextSample(), 2000.0, 0.01);
  // One pitch time constant (0.1 s / 4) later the sweep is 24 / e semitones up.
  for (int n = 1; n < 1200; ++n) rig.layer.sample(s, nullptr, nullptr);
  EXPECT_NEAR(12.0 * std::log2(hzOfNextSample() / 500.0), 24.0 / std::numbers::e, 0.01);
}

// A 100-frame recorded hit in slot 0 (aux1 0).
struct HitTable {
  std::vector<float> data;
  SampleTable table;
  explicit HitTable(std::vector<float> frames, double rate = 48000.0) : data(std::move(frames)) {
    table[0].left = data.data();
    table[0].frames = static_cast<std::int32_t>(data.size());
    table[0].sampleRate = rate;
  }
};

std::vector<float> ramp100() {
  std::vector<float> v(100);
  for (int i = 0; i < 100; ++i) v[i] = 0.01f * static_cast<float>(i + 1);
  return v;
}

TEST(DrumExciterLayer, RecordedHitBackwardsPlaysTheLastFrameFirst) {
  struct Case {
    float aux2;  // speed: 0 half, 1 double
    int samples;
  };
  for (const Case c : {Case{1.0f / 3.0f, 100}, Case{1.0f, 50}}) {
    std::vector<float> reversed = ramp100();
    std::reverse(reversed.begin(), reversed.end());
    HitTable forwards(reversed);
    HitTable backwards(ramp100());
    LayerRig a(Layer::typeRecordedHit);
    LayerRig b(Layer::typeRecordedHit);
    a.table = &forwards.table;
    b.table = &backwards.table;
    for (LayerRig* rig : {&a, &b}) {
      rig->set(Layer::offsetTone, 1.0f);
      rig->set(Layer::offsetAux2, c.aux2);
      rig->set(Layer::offsetDecay, 0.5f);
    }
    b.set(Layer::offsetRev, 1.0f);
    const std::vector<float> fwd = a.play(200);
    const std::vector<float> rev = b.play(200);
    for (int n = 0; n < 200; ++n) ASSERT_NEAR(rev[n], fwd[n], 1e-6f) << n;
    EXPECT_NE(rev[c.samples - 2], 0.0f);
    for (int n = c.samples; n < 200; ++n) ASSERT_EQ(rev[n], 0.0f) << n;
    EXPECT_EQ(b.layer.envelope, 0.0f);
    EXPECT_FALSE(b.layer.sounding());
  }
}

TEST(DrumExciterLayer, RecordedHitWithoutMaterialEndsTheLayer) {
  HitTable empty(std::vector<float>{});
  empty.table[0].left = nullptr;
  std::vector<float> one{0.5f};
  HitTable noData(one);
  noData.table[0].left = nullptr;
  const SampleTable* tables[] = {nullptr, &empty.table, &noData.table};
  for (const SampleTable* table : tables) {
    LayerRig rig(Layer::typeRecordedHit);
    rig.table = table;
    const std::vector<float> out = rig.play(8);
    for (float x : out) EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(rig.layer.envelope, 0.0f);
    EXPECT_FALSE(rig.layer.sounding());
  }
}

TEST(DrumExciterLayer, WidthOneSplitsMidAndSideIntoLeftAndRight) {
  LayerRig wide(Layer::typeClick);
  wide.width = 1.0f;
  const LayerRig::Stereo out = wide.playStereo(64);
  // The same layer fed the centre noise gives m; fed the side noise, s.
  LayerRig mid(Layer::typeClick);
  const std::vector<float> m = mid.play(64);
  LayerRig side(Layer::typeClick);
  side.noiseA = 0x6c8e9cf5u;
  const std::vector<float> s = side.play(64);
  for (int n = 0; n < 64; ++n) {
    ASSERT_EQ(out.mono[n], m[n]) << n;
    ASSERT_NEAR(out.left[n], (m[n] + s[n]) / std::sqrt(2.0f), 1e-6f) << n;
    ASSERT_NEAR(out.right[n], (m[n] - s[n]) / std::sqrt(2.0f), 1e-6f) << n;
  }
}

TEST(DrumExciterLayer, KnockAndRecordedHitStayCentred) {
  HitTable hit(ramp100());
  for (int type : {Layer::typeKnock, Layer::typeRecordedHit}) {
    LayerRig rig(type);
    rig.table = &hit.table;
    rig.width = 1.0f;
    const LayerRig::Stereo out = rig.playStereo(64);
    EXPECT_EQ(rig.noiseB, 0x6c8e9cf5u);
    for (int n = 0; n < 64; ++n) {
      ASSERT_EQ(out.left[n], out.mono[n]) << type;
      ASSERT_EQ(out.right[n], out.mono[n]) << type;
    }
  }
}

TEST(DrumExciterLayer, TriggerEmptiesTheMetallicHissComb) {
  LayerRig rig(Layer::typeHiss);
  rig.set(Layer::offsetAux1, 1.0f);  // metallic colour
  const std::vector<float> first = rig.play(300);
  rig.noiseA = 0x12345678u;
  rig.layer.trigger();
  const std::vector<float> second = rig.play(300);
  EXPECT_EQ(first, second);
  EXPECT_NE(first[200], 0.0f);
}

// Two layers sharing their noise, as in the drum machine, played either
// sample by sample or in runs (draws frame by frame, then the filters over
// the run): the outputs and the noise left over must be the same to the bit.
TEST(DrumExciterLayer, RunsMatchSampleBySample) {
  struct Case {
    int first;
    int second;
    float aux1;  // hiss colour: white, pink, comb
    float width;        // the first layer's
    float secondWidth;  // the second layer's
    bool stereo;
  };
  std::vector<Case> cases;
  for (int first : {Layer::typeSilent, Layer::typeClick, Layer::typeNoiseBurst, Layer::typeHiss})
    for (int second : {Layer::typeClick, Layer::typeNoiseBurst, Layer::typeHiss})
      for (float aux1 : {0.0f, 0.5f, 1.0f})
        for (const auto& [width, secondWidth] : {std::pair{0.0f, 0.0f}, {0.6f, 0.6f}, {0.6f, 0.0f}, {0.0f, 0.3f}})
          for (bool stereo : {false, true}) cases.push_back({first, second, aux1, width, secondWidth, stereo});
  constexpr int frames = 3000;  // the short decays end inside: frames after a layer falls silent count too
  for (const Case& c : cases) {
    std::array<LayerRig, 2> bySample{LayerRig(c.first), LayerRig(c.second)};
    std::array<LayerRig, 2> inRuns{LayerRig(c.first), LayerRig(c.second)};
    for (auto* rigs : {&bySample, &inRuns}) {
      for (LayerRig& rig : *rigs) {
        rig.set(Layer::offsetAux1, c.aux1);
        rig.width = &rig == &(*rigs)[0] ? c.width : c.secondWidth;
        rig.begin();
      }
    }
    // Both layers of a pair draw from the first rig's generators.
    std::uint32_t noise[2][2] = {{0x12345678u, 0x6c8e9cf5u}, {0x12345678u, 0x6c8e9cf5u}};
    const Layer::Shared sampleShared{test::rate, nullptr, &noise[0][0], &noise[0][1]};
    const Layer::Shared runShared{test::rate, nullptr, &noise[1][0], &noise[1][1]};
    // Halfway through the layers trade widths, so a side that was idle
    // takes over from the state it was left in.
    constexpr int swapAt = 1000;
    const auto swapWidths = [](std::array<LayerRig, 2>& rigs) {
      std::swap(rigs[0].width, rigs[1].width);
      for (LayerRig& rig : rigs) rig.begin();
    };
    std::vector<float> expected(3 * frames), got(3 * frames);
    for (int n = 0; n < frames; ++n) {
      if (n == swapAt) swapWidths(bySample);
      for (LayerRig& rig : bySample) {
        float l = 0.0f, r = 0.0f;
        expected[n] += rig.layer.sample(sampleShared, c.stereo ? &l : nullptr, c.stereo ? &r : nullptr);
        expected[frames + n] += l;
        expected[2 * frames + n] += r;
      }
    }
    std::array<Layer::Drawn, 2> drawn;
    Layer* const layers[2] = {&inRuns[0].layer, &inRuns[1].layer};
    const bool noBody[Layer::runFrames] = {};  // a run may stop where the layers do
    int start = 0;
    for (int run = 1; start < frames; run = (run + 6) % Layer::runFrames + 1) {  // 1, 8, 15 .. 64 long
      bool ends = false;
      if (start == swapAt) swapWidths(inRuns);
      const int asked = std::min({run, frames - start, start < swapAt ? swapAt - start : frames});
      const int count = Layer::drawBoth(layers, runShared, drawn.data(), asked, c.stereo, noBody, ends);
      // A run stops exactly after the first frame at which neither layer sounds.
      ASSERT_EQ(ends, !layers[0]->sounding() && !layers[1]->sounding());
      ASSERT_TRUE(ends || count == asked);
      float mono[2][Layer::runFrames], left[2][Layer::runFrames] = {}, right[2][Layer::runFrames] = {};
      float* const monos[2] = {mono[0], mono[1]};
      float* const lefts[2] = {left[0], left[1]};
      float* const rights[2] = {right[0], right[1]};
      Layer::filterBoth(layers, drawn.data(), count, monos, c.stereo ? lefts : nullptr, c.stereo ? rights : nullptr);
      for (int k = 0; k < 2; ++k) {
        for (int n = 0; n < count; ++n) {
          got[start + n] += mono[k][n];
          got[frames + start + n] += left[k][n];
          got[2 * frames + start + n] += right[k][n];
        }
      }
      start += count;
    }
    const std::string what = std::to_string(c.first) + "+" + std::to_string(c.second) + " aux1 " +
                             std::to_string(c.aux1) + " widths " + std::to_string(c.width) + " " +
                             std::to_string(c.secondWidth) +
                             (c.stereo ? " stereo" : " mono");
    const auto differs = std::mismatch(got.begin(), got.end(), expected.begin());
    ASSERT_TRUE(differs.first == got.end()) << what << ": first difference at " << (differs.first - got.begin()) << " " << *differs.first << " vs " << *differs.second;
    ASSERT_EQ(noise[1][0], noise[0][0]) << what;
    ASSERT_EQ(noise[1][1], noise[0][1]) << what;
  }
}

// A noise burst alone, in runs that hand each frame on as it is made: the
// frames, where the run ends, the noise and the state left over are those
// of sample() frame by frame.
TEST(DrumExciterLayer, ALoneBurstRunMatchesSampleBySample) {
  for (const float aux2 : {0.0f, 0.7f}) {
    for (const float decay : {0.003f, 0.02f}) {
      LayerRig bySample(Layer::typeNoiseBurst), inRuns(Layer::typeNoiseBurst);
      for (LayerRig* rig : {&bySample, &inRuns}) {
        rig->set(Layer::offsetAux2, aux2);
        rig->set(Layer::offsetDecay, decay);
        rig->set(Layer::offsetLevel, 0.8f);
      }
      constexpr int frames = 12000;  // the slower decay dies after about 8,900
      inRuns.begin();
      std::vector<float> got(frames, 0.0f);
      bool bodySounding[Layer::runFrames];
      int start = 0;
      bool ended = false;
      for (int run = 1; start < frames && !ended; run = (run + 6) % Layer::runFrames + 1) {
        const int count = std::min(run, frames - start);
        // The body holds the first runs open, then leaves the end to the burst.
        std::fill(bodySounding, bodySounding + count, start < 200);
        struct Collect {
          float* out;
          void operator()(int i, float value) const { out[i] = value; }
        } collect{got.data() + start};
        const int taken = inRuns.layer.burstRun(inRuns.shared(), count, bodySounding, ended, collect);
        ASSERT_EQ(ended, !inRuns.layer.sounding() && start >= 200);
        ASSERT_TRUE(ended || taken == count);
        start += taken;
      }
      ASSERT_TRUE(ended) << "the burst should die inside the test";
      const std::vector<float> expected = bySample.play(start);
      const std::string what = "aux2 " + std::to_string(aux2) + " decay " + std::to_string(decay);
      for (int n = 0; n < start; ++n) ASSERT_EQ(got[n], expected[n]) << what << " at " << n;
      EXPECT_FALSE(bySample.layer.sounding()) << what;
      EXPECT_EQ(inRuns.noiseA, bySample.noiseA) << what;
      EXPECT_EQ(inRuns.layer.envelope, bySample.layer.envelope) << what;
      EXPECT_EQ(inRuns.layer.midFilter.ic1, bySample.layer.midFilter.ic1) << what;
      EXPECT_EQ(inRuns.layer.midFilter.ic2, bySample.layer.midFilter.ic2) << what;
      EXPECT_GT(*std::max_element(got.begin(), got.end()), 0.0f);
    }
  }
}

}  // namespace
}  // namespace tavi::tm
