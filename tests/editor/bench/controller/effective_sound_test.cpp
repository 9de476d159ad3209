/*
 * Tests how the bench forms the sound, velocity and gain of an audition from the project and the
 * current selection. The controller tests edit the fixture's project directly, select a track and
 * step through the view, and then ask the controller, which has to reflect both as they are at the
 * call. halfSound is tested apart from the editor, on sounds built in place. The audition test
 * counts the requests that reach the host's preview.
 */
#include "editor/bench/controller/effective_sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;

int drumParam(const char* id) { return tm::paramIndexById(tm::MachineKind::Drum, id); }

TEST(EffectiveSound, TheSelectedHitsLocksApplyOnlyWhileItIsOn) {
  EditorFixture f;
  tm::Part& part = f.host->project.part;
  const int tone = drumParam("exc1_tone");
  ASSERT_GE(tone, 0);
  tm::Track& track = part.tracks[0];
  tm::Step& hit = track.steps[5];
  hit.lockCount = 2;
  hit.locks[0] = {static_cast<std::uint8_t>(tone), 0.11f};
  hit.locks[1] = {static_cast<std::uint8_t>(tone), 0.77f};  // a later lock of the same parameter wins
  const float base = part.sounds[static_cast<std::size_t>(track.soundIndex)].params[static_cast<std::size_t>(tone)];
  f.view->setCurrentTrack(0);
  f.view->setCurrentStep(5);
  BenchController& bench = f.view->benchController();
  // The locks stay in the step while it goes from on to off, so the second pass shows that the
  // step's state decides and the parameter falls back to the sound's own value.
  for (std::uint8_t on : {1, 0}) {
    hit.on = on;
    const tm::Sound sound = bench.effectiveSound(part, 0);
    EXPECT_EQ(sound.params[static_cast<std::size_t>(tone)], on ? 0.77f : base);
  }
  f.view->setCurrentStep(-1);
  EXPECT_EQ(bench.effectiveSound(part, 0).params[static_cast<std::size_t>(tone)], base);
}

TEST(EffectiveSound, AuditionVelocityAndGainFollowTheSelection) {
  EditorFixture f;
  tm::Track& track = f.host->project.part.tracks[1];
  track.gain = 1.8f;
  f.view->setCurrentTrack(1);
  BenchController& bench = f.view->benchController();
  struct Case {
    int step;
    std::uint8_t on, velocity;
    float expected;
  };
  // Velocity 64 scales to 64/127. Velocity 0, a step that is off and no selected step (-1) all
  // give full velocity; in the last case step 4 is still on at 64, so the selection alone makes
  // the difference.
  const Case cases[] = {{4, 1, 64, 64.0f / 127.0f}, {4, 1, 0, 1.0f}, {4, 0, 64, 1.0f}, {-1, 1, 64, 1.0f}};
  for (const Case& c : cases) {
    track.steps[4].on = c.on;
    track.steps[4].velocity = c.velocity;
    f.view->setCurrentStep(c.step);
    EXPECT_NEAR(bench.auditionVelocity(), c.expected, 1e-6);
  }
  EXPECT_NEAR(64.0f / 127.0f, 0.504f, 1e-3);
  EXPECT_EQ(bench.trackGain(), 1.8f);
  f.view->setCurrentTrack(9);
  // The 1.8 belongs to track 1; with track 9 selected the gain reads as unity.
  EXPECT_EQ(bench.trackGain(), 1.0f);
}

TEST(EffectiveSound, HalvesSilenceTheOtherPartsAndNeverPlayBackwards) {
  tm::Sound drum;
  tm::resetSound(drum, tm::MachineKind::Drum);
  const int rev = tm::paramIndexById(tm::MachineKind::Drum, "voice_rev");
  const int types[3] = {drumParam("exc1_type"), drumParam("exc2_type"), drumParam("res_type")};
  drum.params[static_cast<std::size_t>(rev)] = 1.0f;
  for (int t : types) drum.params[static_cast<std::size_t>(t)] = 2.0f;
  // Halves 0, 1 and 2 follow the order of types. Half 3 matches none of them, so both exciters and
  // the body must come back with type 0.
  for (int half = 0; half <= 3; ++half) {
    const tm::Sound h = halfSound(drum, half);
    EXPECT_EQ(h.params[static_cast<std::size_t>(rev)], 0.0f);
    for (int part = 0; part < 3; ++part)
      EXPECT_EQ(h.params[static_cast<std::size_t>(types[part])], part == half ? 2.0f : 0.0f)
          << "half " << half << " part " << part;
  }
  // A sound without halves plays whole, only forward.
  tm::Sound sample;
  tm::resetSound(sample, tm::MachineKind::Sample);
  const int sampleRev = tm::paramIndexById(tm::MachineKind::Sample, "voice_rev");
  sample.params[static_cast<std::size_t>(sampleRev)] = 1.0f;
  // expected differs from the input in voice_rev alone, so comparing the whole array also catches
  // a change to any other parameter.
  tm::Sound expected = sample;
  expected.params[static_cast<std::size_t>(sampleRev)] = 0.0f;
  const tm::Sound h = halfSound(sample, 0);
  EXPECT_EQ(h.params, expected.params);
}

TEST(EffectiveSound, AuditionsPlayTheEffectiveSoundAndItsHalves) {
  EditorFixture f;
  f.view->setCurrentTrack(0);
  BenchController& bench = f.view->benchController();
  const std::uint32_t before = f.host->preview.requestCount();
  bench.auditionSound();
  bench.auditionHalf(2);
  EXPECT_EQ(f.host->preview.requestCount(), before + 2);
  // With -1 there is no sound to look up, so the audition has to stop before it uses the index and
  // must send no request.
  f.host->project.part.tracks[0].soundIndex = -1;
  bench.auditionSound();
  EXPECT_EQ(f.host->preview.requestCount(), before + 2) << "a track without a sound is not heard";
}

}  // namespace
}  // namespace tavi
