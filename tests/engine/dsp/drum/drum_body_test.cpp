#include "engine/dsp/drum/drum_body.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/dsp/drum/drum_body_sample.h"
#include "engine/dsp/maths/sweep_exp2.h"
#include "engine/dsp/drum/drum_param.h"
#include "engine/dsp/core/machine_params.h"
#include "engine/dsp/maths/rotation_sin_cos.h"
#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

// A body at the drum defaults, driven sample by sample as the machine drives it.
struct BodyRig {
  ParamLayers params;
  DrumBody body;
  DrumDistortion shaper;
  std::uint32_t noise = 0x9e3779b9u;
  const SampleTable* table = nullptr;
  float note = 60.0f;

  explicit BodyRig(int type) {
    test::writeDefaults(params, drumParams, drumParamCount, 0);
    set(drumResType, static_cast<float>(type));
    set(drumResDecay, 4.0f);
    body.prepare(test::rate);
    body.trigger();
  }
  void set(int p, float v) { params.rows[0][p] = v; }
  DrumBody::Shared shared() { return DrumBody::Shared{test::rate, note, table, &noise, &shaper, false}; }
  std::vector<float> play(int frames) {
    body.type = choiceIndex(params.value(drumResType));
    const DrumBody::Shared s = shared();
    body.beginBlock(params, s);
    std::vector<float> out(frames);
    for (float& x : out) x = body.sample(0.0f, s);
    return out;
  }
};

// Amplitude of the component at `hz` over the whole of `x`.
double amplitudeAt(const std::vector<float>& x, double hz) {
  double re = 0.0, im = 0.0;
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double ph = 2.0 * std::numbers::pi * hz * n / test::rate;
    re += x[n] * std::cos(ph);
    im += x[n] * std::sin(ph);
  }
  return 2.0 * std::hypot(re, im) / x.size();
}

TEST(DrumBody, TuneFollowsTheNote) {
  struct Case {
    float tune, note;
    double hz;
  };
  for (const Case c :
       {Case{55.0f, 60.0f, 55.0}, Case{55.0f, 72.0f, 110.0}, Case{200.0f, 53.0f, 200.0 * std::exp2(-7.0 / 12.0)}}) {
    BodyRig rig(DrumBody::typeSine);
    rig.set(drumResTune, c.tune);
    rig.set(drumResAux1, 0.0f);  // no sweep
    rig.note = c.note;
    const std::vector<float> out = rig.play(24000);
    EXPECT_NEAR(test::measureFrequency(out, 0, 24000, test::rate), c.hz, c.hz * 0.001) << c.tune << " @ " << c.note;
  }
}

TEST(DrumBody, SineBodyHoldsTheTopOfItsSweep) {
  BodyRig rig(DrumBody::typeSine);
  rig.set(drumResTune, 100.0f);
  rig.set(drumResAux1, 0.25f);  // one octave up at the strike
  rig.set(drumResTone, 1.0f);   // held for 50 ms
  rig.body.holdCount = -1;
  const std::vector<float> out = rig.play(4800);
  EXPECT_EQ(rig.body.holdCount, 0);
  EXPECT_NEAR(test::measureFrequency(out, 0, 2300, test::rate), 200.0, 0.5);
}

TEST(DrumBody, ModalUpperModesWeighPointThreeAtToneZero) {
  BodyRig rig(DrumBody::typeModal);
  rig.set(drumResTune, 200.0f);
  rig.set(drumResTone, 0.0f);
  rig.set(drumResAux1, 0.0f);
  const std::vector<float> out = rig.play(4800);  // 100 ms: 20 cycles of the lowest mode
  const double first = amplitudeAt(out, 200.0);
  // Mode 1 strikes at 0.6 of mode 0 and weighs 0.3 against its 1.0.
  EXPECT_NEAR(amplitudeAt(out, 402.0) / first, 0.6 * 0.3, 0.01);
  EXPECT_NEAR(amplitudeAt(out, 600.0) / first, 0.45 * 0.3, 0.01);
  // Mode 0 alone decides when the body has died.
  rig.body.modeEnvelopes = {0.00005f, 0.5f, 0.5f, 0.5f, 0.5f};
  EXPECT_FALSE(rig.body.sounding());
}

TEST(DrumBody, ModalBodyKeepsItsPhaseWhenRetunedMidNote) {
  // A retune re-seeds the modes' rotating sines from their running phases, so
  // the first sample after it is the one the note would have played anyway,
  // and the new pitch only bends what follows: no step beyond the signal's own.
  constexpr int retuneAt = 1080;  // a quarter into a cycle of the lowest mode
  const auto play = [](float newTune) {
    BodyRig rig(DrumBody::typeModal);
    rig.set(drumResTune, 100.0f);
    rig.set(drumResTone, 1.0f);  // upper modes at full weight: the steepest signal
    std::vector<float> out = rig.play(retuneAt);
    rig.set(drumResTune, newTune);
    const std::vector<float> after = rig.play(retuneAt);
    out.insert(out.end(), after.begin(), after.end());
    return out;
  };
  const std::vector<float> steady = play(100.0f);
  const std::vector<float> retuned = play(106.0f);
  ASSERT_GT(std::fabs(steady[retuneAt]), 0.05f) << "a lost phase would not show at a zero crossing";
  EXPECT_NEAR(retuned[retuneAt], steady[retuneAt], 1e-6f);
  float largest = 0.0f;
  for (int n = 1; n < retuneAt; ++n) largest = std::max(largest, std::fabs(steady[n] - steady[n - 1]));
  for (int n = retuneAt; n < retuneAt + 64; ++n) ASSERT_LE(std::fabs(retuned[n] - retuned[n - 1]), largest) << n;
}

TEST(DrumBody, WavetableLevelFollowsThePitch) {
  struct Case {
    float hz;
    int level;
  };
  for (const Case c : {Case{19.0f, 0}, Case{40.0f, 1}, Case{100.0f, 2}, Case{5120.0f, 8}, Case{15000.0f, 8}}) {
    BodyRig rig(DrumBody::typeWavetable);
    rig.set(drumResTune, c.hz);
    rig.set(drumResTone, 0.0f);  // table 0 of...
    rig.set(drumResAux1, 0.5f);  // ...bank 1
    rig.play(1);
    EXPECT_EQ(rig.body.block.table0, wavetableBank().table(1, 0, c.level)) << c.hz;
  }
}

TEST(DrumBody, WavetableReadsInRangeAfterASwitchFromARadianBody) {
  BodyRig rig(DrumBody::typeSine);
  rig.set(drumResTune, 6000.0f);
  rig.play(300);  // phase 0 now holds radians, up to 2 pi
  ASSERT_GT(rig.body.phases[0], 1.0);
  // The last table of the bank: a read six cycles past it leaves the bank.
  rig.set(drumResType, DrumBody::typeWavetable);
  rig.set(drumResAux1, 1.0f);
  rig.set(drumResTone, 1.0f);
  for (float x : rig.play(256)) {
    ASSERT_TRUE(std::isfinite(x));
    ASSERT_LE(std::fabs(x), 1.0f);
  }
}

TEST(DrumBody, RecordedBodyOnAnEmptySlotEndsAtOnce) {
  SampleTable empty;
  const SampleTable* tables[] = {nullptr, &empty};
  for (const SampleTable* table : tables) {
    BodyRig rig(DrumBody::typeRecorded);
    rig.table = table;
    EXPECT_EQ(rig.play(1)[0], 0.0f);
    EXPECT_EQ(rig.body.envelope, 0.0f);
    EXPECT_FALSE(rig.body.sounding());
  }
}

TEST(DrumBody, UnknownTypesAreSilentAndLeaveTheStateAlone) {
  for (int type : {0, 9, -1}) {
    BodyRig rig(DrumBody::typeSine);
    rig.play(100);
    const std::array<double, 6> phases = rig.body.phases;
    const float envelope = rig.body.envelope;
    rig.set(drumResType, static_cast<float>(type));
    for (float x : rig.play(64)) ASSERT_EQ(x, 0.0f);
    EXPECT_EQ(rig.body.phases, phases);
    EXPECT_EQ(rig.body.envelope, envelope);
    EXPECT_FALSE(rig.body.sounding()) << type << ": must not hold the note open";
  }
}

// The drum machine shapes a run of body samples in one pass: the value before
// the shaper and its scale, shaped together, must give the shaped sample.
TEST(DrumBody, ShapingARunMatchesShapingEachSample) {
  for (int type : {DrumBody::typeSine, DrumBody::typeShell, DrumBody::typeModal, DrumBody::typeRecorded,
                   DrumBody::typeFm, DrumBody::typeWavetable, DrumBody::typeNone}) {
    for (float fold : {0.0f, 0.4f}) {
      const test::SlotTones tones(2000, false);
      BodyRig each(type), inRun(type);
      for (BodyRig* rig : {&each, &inRun}) {
        rig->table = &tones.table;
        rig->set(drumResDecay, 0.05f);  // ends inside: the silent frames count too
        rig->set(drumResAux1, type == DrumBody::typeRecorded ? 0.0f : 0.5f);  // slot 0 holds the tone
        rig->shaper.set(0.7f, 0.2f, fold);
        rig->body.type = type;
        rig->body.beginBlock(rig->params, DrumBody::Shared{test::rate, 60.0f, &tones.table, &rig->noise, &rig->shaper, true});
      }
      const DrumBody::Shared s1{test::rate, 60.0f, &tones.table, &each.noise, &each.shaper, true};
      const DrumBody::Shared s2{test::rate, 60.0f, &tones.table, &inRun.noise, &inRun.shaper, true};
      std::vector<float> expected(12000), got(12000), scale(12000);
      for (float& x : expected) x = each.body.sample(0.0f, s1);
      for (std::size_t n = 0; n < got.size(); ++n) {
        got[n] = withBodyType(type, [&]<int T>() noexcept { return inRun.body.sampleAs<T, true>(0.0f, s2, &scale[n]); });
      }
      inRun.shaper.applyRun(got.data(), static_cast<int>(got.size()));
      for (std::size_t n = 0; n < got.size(); ++n) got[n] *= scale[n];
      EXPECT_EQ(got, expected) << type << " fold " << fold;
    }
  }
}

// The sine, shell, modal and FM bodies render whole runs of their own (the
// sines side by side in lanes): each run, of any length up to 64, gives
// exactly the samples of the frame-by-frame road, shaped or not.
TEST(DrumBody, RunsMatchTheFrameByFrameBody) {
  const auto runAs = [](DrumBody& body, int type, float* raw, float* scale, bool* sounding, int count, bool shaped) {
    withBodyType(type, [&]<int T>() noexcept {
      if constexpr (DrumBody::runsWhole<T>) body.runAs<T>(raw, scale, sounding, count, shaped);
    });
  };
  for (int type : {DrumBody::typeSine, DrumBody::typeShell, DrumBody::typeModal, DrumBody::typeFm}) {
    for (bool shaped : {false, true}) {
      for (int runLength : {64, 8, 13}) {
        BodyRig each(type), inRuns(type);
        for (BodyRig* rig : {&each, &inRuns}) {
          rig->set(drumResDecay, 0.05f);  // ends inside: the silent frames count too
          rig->set(drumResAux1, 0.5f);
          rig->set(drumResTone, 0.4f);   // the sine body holds the top of its sweep
          rig->shaper.set(0.7f, 0.2f, 0.0f);
          rig->body.type = type;
          const DrumBody::Shared setUp{test::rate, 60.0f, nullptr, &rig->noise, &rig->shaper, shaped};
          rig->body.beginBlock(rig->params, setUp);
        }
        const DrumBody::Shared s{test::rate, 60.0f, nullptr, &each.noise, &each.shaper, shaped};
        std::vector<float> expected(12000), got(12000), scale(12000);
        std::vector<char> soundingAfter(12000), gotSounding(12000);
        for (std::size_t n = 0; n < expected.size(); ++n) {
          expected[n] = each.body.sample(0.0f, s);
          soundingAfter[n] = each.body.sounding() ? 1 : 0;
        }
        for (std::size_t start = 0; start < got.size(); start += static_cast<std::size_t>(runLength)) {
          bool sounding[64];
          const auto count = static_cast<int>(std::min(got.size() - start, static_cast<std::size_t>(runLength)));
          runAs(inRuns.body, type, got.data() + start, scale.data() + start, sounding, count, shaped);
          std::copy_n(sounding, count, gotSounding.begin() + static_cast<std::ptrdiff_t>(start));
        }
        if (shaped) inRuns.shaper.applyRun(got.data(), static_cast<int>(got.size()));
        for (std::size_t n = 0; n < got.size(); ++n) got[n] *= scale[n];
        EXPECT_EQ(got, expected) << type << (shaped ? " shaped" : "") << " in runs of " << runLength;
        EXPECT_EQ(gotSounding, soundingAfter) << type << " in runs of " << runLength;
        EXPECT_EQ(inRuns.body.phases, each.body.phases) << type;
      }
    }
  }
}

// The sine body's sweep as it was computed with std::exp2 on every sample.
float sweptSineBefore(DrumBody& body) {
  const DrumBody::Block& b = body.block;
  const float out = static_cast<float>(fastSine(body.phases[0])) * body.envelope;
  const double hz = b.sweepSemitones != 0.0f
                        ? b.hz * std::exp2(static_cast<double>(b.sweepSemitones * body.pitchEnvelope / 12.0f))
                        : b.hz;
  drum_body_detail::advance(body.phases[0], hz * b.radiansPerHz);
  body.envelope = decayed(body.envelope, b.decayCoef);
  if (body.holdCount > 0) {
    --body.holdCount;
  } else {
    body.pitchEnvelope = decayed(body.pitchEnvelope, b.pitchDecayCoef);
  }
  return out;
}

TEST(DrumBody, SineSweepStaysWithinAMillionthOfTheLibraryExp2) {
  for (float tune : {40.0f, 55.0f, 200.0f, 2000.0f}) {
    for (float aux1 : {0.25f, 1.0f}) {
      for (float aux2 : {0.0f, 0.5f, 1.0f}) {
        for (float tone : {0.0f, 1.0f}) {
          const auto rigged = [&]() {
            auto rig = std::make_unique<BodyRig>(DrumBody::typeSine);
            rig->set(drumResTune, tune);
            rig->set(drumResAux1, aux1);
            rig->set(drumResAux2, aux2);
            rig->set(drumResTone, tone);
            return rig;
          };
          const std::vector<float> out = rigged()->play(24000);
          const auto before = rigged();
          before->play(0);  // the block set-up alone
          float worst = 0.0f;
          for (const float x : out) worst = std::max(worst, std::fabs(x - sweptSineBefore(before->body)));
          EXPECT_LE(worst, 1e-6f) << tune << " Hz, aux1 " << aux1 << ", aux2 " << aux2 << ", tone " << tone;
        }
      }
    }
  }
}

TEST(SweepExp2, FollowsTheLibraryExp2) {
  std::vector<double> xs;
  for (double x = -60.0; x <= 60.0; x += 0.0137) xs.push_back(x);
  for (double x : {0.0, -0.0, 1e-300, -1e-12, 0.5, -0.5, 1000.0, -1000.0}) xs.push_back(x);
  std::vector<double> run = xs;
  sweepExp2Run(run.data(), static_cast<int>(run.size()));
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double want = std::exp2(xs[i]);
    ASSERT_NEAR(sweepExp2(xs[i]), want, want * 4e-16) << xs[i];
    ASSERT_EQ(run[i], sweepExp2(xs[i])) << xs[i];
  }
  EXPECT_EQ(sweepExp2(0.0), 1.0);
  EXPECT_EQ(sweepExp2(1e6), std::exp2(1e6));  // beyond the polynomial's range: the library's own
  EXPECT_TRUE(std::isnan(sweepExp2(std::nan(""))));
}

// The modal body retunes on every control block under an LFO: its rotation
// steps, once std::sin and std::cos of each mode's increment, move its output
// by less than a millionth over a sweep of retunes.
TEST(DrumBody, ModalRetunesStayWithinAMillionthOfTheLibraryRotation) {
  for (float tone : {0.0f, 1.0f}) {
    BodyRig now(DrumBody::typeModal), before(DrumBody::typeModal);
    std::vector<float> got, expected;
    for (int b = 0; b < 6000; ++b) {  // a second of 8-frame blocks, sweeping up the tune and the spread
      for (BodyRig* rig : {&now, &before}) {
        rig->set(drumResTone, tone);
        rig->set(drumResTune, 60.0f + 0.5f * static_cast<float>(b));
        rig->set(drumResAux1, static_cast<float>(b % 500) / 500.0f);
      }
      const std::vector<float> a = now.play(8);
      got.insert(got.end(), a.begin(), a.end());
      before.body.type = DrumBody::typeModal;
      const DrumBody::Shared s = before.shared();
      before.body.beginBlock(before.params, s);
      DrumBody::Block& block = before.body.block;
      for (int k = 0; k < DrumBody::modes; ++k) {
        block.rotateSin[k] = std::sin(block.increments[k]);
        block.rotateCos[k] = std::cos(block.increments[k]);
      }
      for (int n = 0; n < 8; ++n) expected.push_back(before.body.sample(0.0f, s));
    }
    float worst = 0.0f;
    for (std::size_t n = 0; n < got.size(); ++n) worst = std::max(worst, std::fabs(got[n] - expected[n]));
    EXPECT_LE(worst, 1e-6f) << "tone " << tone;
  }
}

TEST(RotationSinCos, FollowsTheLibrary) {
  std::vector<double> steps;
  for (double x = -1.6; x <= 1.6; x += 0.000731) steps.push_back(x);
  for (double reach : {0.25, 0.8, 1.6}) {  // runs within each series' reach, and past both
    std::vector<double> run;
    for (double x : steps) {
      if (std::fabs(x) <= reach) run.push_back(x);
    }
    std::vector<double> runSin(run.size()), runCos(run.size());
    rotationSinCosRun(run.data(), runSin.data(), runCos.data(), static_cast<int>(run.size()));
    for (std::size_t i = 0; i < run.size(); ++i) {
      const double x = run[i];
      double s = 0.0, c = 0.0;
      rotationSinCos(x, s, c);
      for (const double got : {s, runSin[i]}) ASSERT_NEAR(got, std::sin(x), 2.3e-16 * std::fabs(std::sin(x))) << x;
      for (const double got : {c, runCos[i]}) ASSERT_NEAR(got, std::cos(x), 2.3e-16) << x;
    }
  }
  double s = 1.0, c = 1.0;
  rotationSinCos(0.0, s, c);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
  rotationSinCos(std::nan(""), s, c);
  EXPECT_TRUE(std::isnan(s) && std::isnan(c));
}

// While the modal body plays, only its rotating sines and cosines turn; a body
// that takes over mid-note reads its phases back from them. They once were
// counted on every sample: the phases, and what the next body plays from
// them, stay within a hair of that count.
TEST(DrumBody, ABodyTakingOverFromTheModalBodyStartsWhereItsPhasesWere) {
  for (int next : {DrumBody::typeSine, DrumBody::typeShell, DrumBody::typeFm, DrumBody::typeWavetable}) {
    BodyRig now(DrumBody::typeModal);
    now.set(drumResTune, 97.3f);  // no whole number of turns at the switch
    now.set(drumResAux1, 0.3f);
    std::array<double, DrumBody::metalPartials> counted{};
    for (int b = 0; b < 64; ++b) {  // 3 s in blocks, the modes well past their first turns
      now.play(2250);
      for (int n = 0; n < 2250; ++n) {
        for (int k = 0; k < DrumBody::modes; ++k) drum_body_detail::advance(counted[k], now.body.block.increments[k]);
      }
    }
    now.set(drumResType, static_cast<float>(next));
    now.body.type = next;
    now.body.beginBlock(now.params, now.shared());
    for (int k = 0; k < DrumBody::modes; ++k) {
      const double apart = std::remainder(now.body.phases[k] - counted[k], 2.0 * std::numbers::pi);
      EXPECT_NEAR(apart, 0.0, 1e-9) << next << " mode " << k;
    }
    BodyRig before = now;
    before.body.phases = counted;
    const DrumBody::Shared s1 = now.shared(), s2 = before.shared();
    float worst = 0.0f;
    for (int n = 0; n < 4800; ++n) {
      worst = std::max(worst, std::fabs(now.body.sample(0.0f, s1) - before.body.sample(0.0f, s2)));
    }
    EXPECT_LE(worst, 1e-6f) << next;
  }
}

}  // namespace
}  // namespace tavi::tm
