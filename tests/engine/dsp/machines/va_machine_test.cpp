/*
 * Plays VaMachine note by note and checks pitch, filter, envelope, mixing and parameter handling
 * against worked-out values or a second render. Most tests start from VaNote, which fills row 0
 * with defaults, flattens the sound to a plain triangle and prepares the machine. From there a
 * test sets its own parameters, triggers, then renders. Rendering adds into the caller's buffer,
 * so what the buffer held beforehand is part of the expected result.
 */
#include "engine/dsp/machines/va_machine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

struct VaNote {
  ParamLayers layers;
  VaMachine va;

  VaNote() {
    // Defaults go in first, because the set calls below overwrite single entries of the same row.
    test::writeDefaults(layers, vaParams, vaParamCount, 0);
    set(VaMachine::paramCutoff, 18000.0f);
    set(VaMachine::paramEnvAmt, 0.0f);
    set(VaMachine::paramReso, 0.0f);
    set(VaMachine::paramDetune, 0.0f);
    set(VaMachine::paramDecay, 4.0f);
    set(VaMachine::paramWave1, 2.0f);  // triangles cross zero cleanly
    set(VaMachine::paramWave2, 2.0f);
    va.prepare(test::rate);
  }
  void set(int p, float v) { layers.rows[0][p] = v; }
  // Triggers at full velocity and renders in blocks of at most 256 frames, the last one shorter:
  // 1000 frames become 256, 256, 256 and 232. The buffer must start at zero since render adds to
  // it.
  std::vector<float> play(float note, int frames) {
    va.trigger(note, 1.0f);
    std::vector<float> out(frames, 0.0f);
    for (int start = 0; start < frames; start += 256)
      va.render(out.data() + start, std::min(256, frames - start), layers);
    return out;
  }
};

TEST(VaMachine, PitchFromTuneAndNote) {
  struct Case {
    float tune;
    float note;
    double hz;
  };
  // Note 60 plays the tune itself and each semitone scales it by 2^(1/12), so 440 Hz at note 53
  // gives about 293.7 Hz. The 5000 and 1 Hz rows show the tune held to 20..2000 Hz.
  const Case cases[] = {{110.0f, 60.0f, 110.0},
                        {110.0f, 72.0f, 220.0},
                        {5000.0f, 60.0f, 2000.0},
                        {1.0f, 60.0f, 20.0},
                        {440.0f, 53.0f, 440.0 * std::exp2(-7.0 / 12.0)}};
  for (const Case& c : cases) {
    VaNote v;
    v.set(VaMachine::paramTune, c.tune);
    // One second is well inside the fixture's decay of 4, and the measurement skips the first 4800
    // frames, so the attack does not disturb it.
    const std::vector<float> out = v.play(c.note, 48000);
    EXPECT_NEAR(test::measureFrequency(out, 4800, 48000, test::rate), c.hz, c.hz * 0.002)
        << "tune " << c.tune << " note " << c.note;
  }
}

TEST(VaMachine, PitchSweepGlidesDownFromAnOctaveUp) {
  VaNote v;
  v.set(VaMachine::paramTune, 1000.0f);
  v.set(VaMachine::paramPitchEnv, 12.0f);
  const std::vector<float> out = v.play(60.0f, 48000);
  // Around 40 ms the sweep has one time constant behind it: 12 / e semitones.
  const double at40ms = test::measureFrequency(out, 1824, 2016, test::rate);
  // Frames 1824 to 2016 centre on 1920, which is 40 ms at 48 kHz. 12 / e is about 4.41 semitones,
  // or roughly 1290 Hz, so the window holds only about five cycles; hence the wide tolerance of a
  // quarter semitone.
  EXPECT_NEAR(12.0 * std::log2(at40ms / 1000.0), 12.0 / std::exp(1.0), 0.25);
  EXPECT_NEAR(test::measureFrequency(out, 24000, 48000, test::rate), 1000.0, 2.0);
}

TEST(VaMachine, EnvelopeOpensTheFilterUpToItsLimit) {
  VaNote v;
  v.set(VaMachine::paramCutoff, 2000.0f);
  v.set(VaMachine::paramEnvAmt, 1.0f);
  v.set(VaMachine::paramReso, 1.0f);  // Q 10 here; the chain's filter stops at 9.5
  // Prepared again at another rate, so the limit has to follow the new rate and not the one the
  // fixture used.
  v.va.prepare(44100.0);
  v.va.trigger(60.0f, 1.0f);
  float out = 0.0f;
  while (v.va.attackDone == 0) v.va.render(&out, 1, v.layers);
  // 2000 Hz four octaves up is 32 kHz, held at 0.45 x 44100.
  EXPECT_NEAR(v.va.filter.g, std::tan(0.45 * 3.14159265358979), 1e-4);
  // k is 1 / Q, so Q 10 gives 0.1.
  EXPECT_FLOAT_EQ(v.va.filter.k, 0.1f);
}

TEST(VaMachine, FirstSampleCarriesOneAttackStepAndRendersAdd) {
  VaNote v;
  v.va.trigger(60.0f, 1.0f);
  float once[64] = {};
  v.va.render(once, 1, v.layers);
  // The attack is linear over 5 ms, 240 steps at 48 kHz, and the first sample already holds 1/240
  // instead of zero.
  EXPECT_FLOAT_EQ(v.va.envelope, 1.0f / (48000.0f * 0.005f));

  VaNote a;
  VaNote b;
  std::vector<float> single = a.play(60.0f, 4096);
  b.va.trigger(60.0f, 1.0f);
  std::vector<float> twice(4096, 0.25f);
  b.va.render(twice.data(), 4096, b.layers);
  // A second trigger without a new prepare must restart the note from the same state, otherwise
  // the two passes would not sum to twice the single one. This also compares one 4096-frame block
  // with play's blocks of 256.
  b.va.trigger(60.0f, 1.0f);
  b.va.render(twice.data(), 4096, b.layers);
  for (int n = 0; n < 4096; ++n) ASSERT_NEAR(twice[n], 0.25f + 2.0f * single[n], 1e-6f) << n;
}

TEST(VaMachine, NoteEndsAfterItsDecayAndLeavesTheRestUntouched) {
  VaNote v;
  v.set(VaMachine::paramDecay, 0.02f);
  v.va.trigger(60.0f, 1.0f);
  // The 7 is a marker: render adds, so any sound still running at the end would shift it.
  std::vector<float> out(48000, 7.0f);
  v.va.render(out.data(), 48000, v.layers);
  EXPECT_FALSE(v.va.isActive());
  EXPECT_EQ(out.back(), 7.0f);
  std::vector<float> again(64, 7.0f);
  v.va.render(again.data(), 64, v.layers);  // inactive: untouched
  v.va.renderStereo(again.data(), again.data(), 64, v.layers);
  for (float x : again) EXPECT_EQ(x, 7.0f);
}

TEST(VaMachine, StereoAddsTheSameSignalToBothSides) {
  VaNote mono;
  const std::vector<float> ref = mono.play(60.0f, 1000);
  VaNote st;
  st.va.trigger(60.0f, 1.0f);
  std::vector<float> left(1000, 0.0f);
  std::vector<float> right(1000, 0.5f);  // audio already there must not leak across
  // One block of 1000 frames here against play's blocks of 256, compared for exact equality, so
  // block boundaries may not change a single bit.
  st.va.renderStereo(left.data(), right.data(), 1000, st.layers);
  for (int n = 0; n < 1000; ++n) {
    ASSERT_EQ(left[n], ref[n]) << n;
    ASSERT_EQ(right[n], 0.5f + ref[n]) << n;
  }
}

TEST(VaMachine, ChoicesRoundHalfAwayFromZeroThenClamp) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  using V = VaMachine;
  // `base` in row 0 plus `modulation` in row 1 must play exactly as `chosen`.
  struct Case {
    int row;
    float base, modulation;
    int chosen;
  };
  // Rounding comes before the clamp: 2.0 - 0.6 is 1.4 and plays 1, while -1.5 rounds to -2 and is
  // then held at 0. Infinity ends at the top choice and NaN at 0.
  const Case cases[] = {
      {V::paramWave1, 0.5f, 0.0f, 1},
      {V::paramWave1, std::nextafter(0.5f, 0.0f), 0.0f, 0},  // just below a half: + 0.5 truncated would give 1
      {V::paramWave1, 1.49f, 0.0f, 1},
      {V::paramWave1, 1.0f, 0.5f, 2},  // the sum of the rows is rounded
      {V::paramWave1, 2.5f, 0.0f, 2},
      {V::paramWave1, 9.0f, 0.0f, 2},
      {V::paramWave1, -0.6f, 0.0f, 0},
      {V::paramWave2, 0.5f, 0.0f, 1},
      {V::paramWave2, 1.5f, 0.0f, 2},
      {V::paramWave2, -0.5f, 0.0f, 0},
      {V::paramWave2, inf, 0.0f, 2},
      {V::paramMode, 0.5f, 0.0f, 1},
      {V::paramMode, 1.5f, 0.0f, 2},
      {V::paramMode, 2.0f, -0.6f, 1},
      {V::paramMode, -1.5f, 0.0f, 0},
      {V::paramMode, 3.0f, 0.0f, 2},
      {V::paramMode, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0},
  };
  // Builds a new VaNote for each call, so no phase or filter state carries over between the
  // renders being compared. The row under test is set last and so overrides the settings above it.
  const auto play = [](int row, float base, float modulation) {
    VaNote v;
    v.set(V::paramWave1, 0.0f);  // saw and triangle, detuned, unless the row under test picks one
    v.set(V::paramDetune, 7.0f);
    v.set(V::paramCutoff, 3000.0f);
    v.set(row, base);
    v.layers.rows[1][row] = modulation;
    return v.play(60.0f, 2048);
  };
  // Guards the comparison below: if two choices sounded alike, a wrongly rounded value could still
  // match the expected render.
  for (int row : {V::paramWave1, V::paramWave2, V::paramMode}) {
    const std::vector<float> first = play(row, 0.0f, 0.0f);
    const std::vector<float> second = play(row, 1.0f, 0.0f);
    const std::vector<float> third = play(row, 2.0f, 0.0f);
    ASSERT_TRUE(first != second && second != third && first != third)
        << vaParams[row].id << ": the choices must sound different";
  }
  for (const Case& c : cases) {
    EXPECT_EQ(play(c.row, c.base, c.modulation), play(c.row, static_cast<float>(c.chosen), 0.0f))
        << vaParams[c.row].id << " = " << c.base << " + " << c.modulation << " should play choice " << c.chosen;
  }
}

TEST(VaMachine, NonFiniteParametersRenderWithoutUndefinedBehaviour) {
  // The range clamps hold an infinity but hand a NaN on, so only the choices
  // keep a NaN out of the sound; the level scales it as it is.
  for (const test::ParamCase& c : test::nonFiniteCases(vaParams, vaParamCount)) {
    VaMachine va;
    const std::vector<float> out = test::playCase(va, c, false);
    const auto& [row, value] = c.rows[0];
    // The level may pass on infinity as well as NaN, other continuous parameters only NaN. An
    // infinite cutoff is therefore still checked for finite output.
    const bool carried =
        row == VaMachine::paramLevel || (std::isnan(value) && vaParams[row].kind == paramContinuous);
    // The case has already been rendered by now; only the check on its output is skipped.
    if (carried) continue;
    EXPECT_TRUE(test::allFinite(out.data(), static_cast<int>(out.size()))) << c.what;
  }
}

}  // namespace
}  // namespace tavi::tm
