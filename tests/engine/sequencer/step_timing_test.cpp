/*
 * Checks how a step counter and a retrig hit number turn into a beat, a velocity, a seed and a
 * verdict on whether the hit sounds. The tests of whole hits build a groove project, switch steps
 * on, change fields of the part in place and ask again, so an expectation depends on the changes
 * made before it in the same test. Counters run on past the loop: with 16 steps, counter 19 is
 * step 3 of the second loop. The last test covers the search for the following hit that sounds.
 */
#include "engine/sequencer/step_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/groove_test_support.h"

namespace tavi {
namespace {

using testing::grooveProject;
using testing::playSteps;

constexpr std::uint64_t kProjectSeed = 0x1234'5678'9ABC'DEF0ULL;

// Passes the part by address at each call, so edits made between two calls show in the second. The
// project seed comes last here, unlike in timeStepHit, so that tests can leave it out.
tm::StepTiming timing(const tm::Part& part, int track, std::int64_t counter, int hit = 0,
                      std::uint64_t projectSeed = kProjectSeed) {
  return tm::timeStepHit(&part, projectSeed, track, counter, hit);
}

TEST(StepTiming, StepLengthsOfTheRates) {
  // The last two entries stand for rates past the table, 6 and 255, which fall back to a
  // sixteenth, 0.25 beats.
  const double beats[] = {0.5, 0.25, 0.125, 1.0 / 3, 1.0 / 6, 1.0 / 12, 0.25, 0.25};
  const std::uint8_t rates[] = {0, 1, 2, 3, 4, 5, 6, 255};
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(tm::stepBeatsForRate(rates[i]), beats[i]) << int{rates[i]};
}

TEST(StepTiming, SwingWarpMovesOnlyTheSecondStepOfEachPair) {
  EXPECT_DOUBLE_EQ(tm::swingWarp(0.25, 0.25, 0.5), 0.25);
  EXPECT_DOUBLE_EQ(tm::swingWarp(0.25, 0.25, 0.58), 0.29);
  // The pair starts at 0.5 and lasts 0.5 beats, so its second step lands at 0.5 + 0.65 * 0.5 =
  // 0.825.
  EXPECT_DOUBLE_EQ(tm::swingWarp(0.75, 0.25, 0.65), 0.825);  // second pair, swing 80
  EXPECT_DOUBLE_EQ(tm::swingWarp(0.5, 0.25, 0.65), 0.5);
  EXPECT_DOUBLE_EQ(tm::swingWarp(0.125, 0.25, 0.58), 0.145);  // stretched linearly in between
  // A step length of 0 has no pair to warp, so the position comes back unchanged.
  EXPECT_DOUBLE_EQ(tm::swingWarp(0.3, 0.0, 0.9), 0.3);
}

TEST(StepTiming, SwingAppliesUnlessTheTrackPlaysStraightSixteenths) {
  tm::Project project = grooveProject(3);
  tm::Part& part = project.part;
  for (int t = 0; t < 3; ++t) playSteps(part, t, {0, 1, 2, 3});
  part.swing = 66.0f;
  EXPECT_DOUBLE_EQ(timing(part, 0, 0).beat, 0.0);
  // Swing 66 gives the ratio 0.5 + 16 / 200 = 0.58, and 0.58 of the half-beat pair is 0.29.
  EXPECT_NEAR(timing(part, 0, 1).beat, 0.29, 1e-12);
  EXPECT_NEAR(timing(part, 0, 3).beat, 0.79, 1e-12);

  part.swing = 70.0f;
  part.tracks[1].swing = 50.0f;  // its own straight swing wins
  EXPECT_NEAR(timing(part, 1, 1).beat, 0.25, 1e-12);
  EXPECT_NEAR(timing(part, 0, 1).beat, 0.3, 1e-12);

  part.swing = 50.0f;
  part.tracks[2].rate = 0;  // eighths swing in pairs of eighths
  part.tracks[2].swing = 80.0f;
  // A pair of eighths lasts a whole beat, and swing 80 gives the ratio 0.65. The part's own swing
  // of 50 has no say, since the track sets one.
  EXPECT_NEAR(timing(part, 2, 1).beat, 0.65, 1e-12);
  EXPECT_NEAR(timing(part, 2, 2).beat, 1.0, 1e-12);
}

TEST(StepTiming, MicroTimingAndTimingRandomness) {
  tm::Project project = grooveProject(1);
  tm::Part& part = project.part;
  playSteps(part, 0, {2, 3, 4});
  // Micro counts in 1/128 of a step, so -64 is half a sixteenth early, 0.125 beats, and 63 falls
  // just short of half a step late.
  part.tracks[0].steps[2].micro = -64;
  part.tracks[0].steps[3].micro = 63;
  EXPECT_NEAR(timing(part, 0, 2).beat, 0.5 - 0.125, 1e-12);
  EXPECT_NEAR(timing(part, 0, 3).beat, 0.75 + 63.0 / 128 * 0.25, 1e-12);

  part.tracks[0].steps[4].randTime = 1.0f;
  // Both start outside the possible offsets, so the first loop replaces them.
  double lowest = 1.0;
  double highest = -1.0;
  for (int loop = 0; loop < 200; ++loop) {
    // Each loop of 16 sixteenths adds 4 beats. Subtracting the unshifted beat leaves the random
    // offset alone, which is drawn anew per loop but is the same on every run.
    const double offset = timing(part, 0, 4 + 16 * loop).beat - (1.0 + 4.0 * loop);
    lowest = std::min(lowest, offset);
    highest = std::max(highest, offset);
  }
  EXPECT_GE(lowest, -0.125);
  EXPECT_LT(highest, 0.125);
  EXPECT_LT(lowest, -0.1);  // spread over the whole half step either way
  EXPECT_GT(highest, 0.1);
}

TEST(StepTiming, AccentsShapeTheVelocity) {
  tm::Project project = grooveProject(1);
  tm::Part& part = project.part;
  playSteps(part, 0, {0, 1, 4, 5, 8, 12, 13});
  part.accentAmount = 1.0f;
  part.accentEvery = 4;
  part.accentCurve = 0.5f;
  for (int s : {0, 4, 8, 12}) EXPECT_FLOAT_EQ(timing(part, 0, s).velocity, 1.0f) << s;
  // Steps off the accent are halved here: 100 / 127 * 0.5 is about 0.394. With the amount at 0 the
  // same step is back at 100 / 127.
  for (int s : {1, 5, 13}) EXPECT_NEAR(timing(part, 0, s).velocity, 100.0 / 127 * 0.5, 1e-6) << s;

  part.accentAmount = 0.0f;
  EXPECT_NEAR(timing(part, 0, 1).velocity, 100.0 / 127, 1e-6);
}

TEST(StepTiming, RetrigHitsFollowTheCurveAndEndAtTheLoop) {
  tm::Project project = grooveProject(1);
  tm::Part& part = project.part;
  // Velocity 127 is 1.0 once scaled, so the velocities below equal the curve's factors directly.
  playSteps(part, 0, {0, 15}, 127);
  tm::Step& roll = part.tracks[0].steps[0];
  roll.retrigCount = 3;
  roll.rateTicks = 6;
  struct Case {
    std::int8_t curve;
    float factors[3];
  };
  for (const Case& c : {Case{64, {0.5f, 0.75f, 1.0f}}, Case{-64, {1.0f, 0.75f, 0.5f}}, Case{0, {1, 1, 1}}}) {
    roll.velCurve = c.curve;
    for (int h = 0; h < 3; ++h) {
      EXPECT_FLOAT_EQ(timing(part, 0, 0, h).velocity, c.factors[h]) << int{c.curve} << " hit " << h;
      // 6 ticks are 0.0625 beats, which makes 96 ticks a beat.
      EXPECT_NEAR(timing(part, 0, 0, h).beat, h * 0.0625, 1e-12);
    }
  }
  EXPECT_FALSE(timing(part, 0, 0, 3).valid);  // past the step's hits

  tm::Step& last = part.tracks[0].steps[15];
  last.retrigCount = 2;
  last.rateTicks = 24;  // the second hit would land on the loop's end
  EXPECT_TRUE(timing(part, 0, 15, 0).valid);
  // Step 15 starts at 3.75 beats and 24 ticks add 0.25, which is exactly 4.0. The loop's end is
  // exclusive, so that hit is dropped; with 12 ticks it falls at 3.875 and stays.
  EXPECT_FALSE(timing(part, 0, 15, 1).valid);
  last.rateTicks = 12;
  EXPECT_TRUE(timing(part, 0, 15, 1).valid);
  EXPECT_TRUE(timing(part, 0, 31, 1).valid);  // and again in the next loop
}

TEST(StepTiming, HitsThatDoNotSound) {
  tm::Project project = grooveProject(2);
  tm::Part& part = project.part;
  playSteps(part, 0, {0, 1, 2, 3});
  part.tracks[0].steps[1].muted = 1;
  part.tracks[0].steps[2].velocity = 0;
  EXPECT_TRUE(timing(part, 0, 0).valid);
  EXPECT_FALSE(timing(part, 0, 1).valid);
  EXPECT_FALSE(timing(part, 0, 2).valid);
  EXPECT_FALSE(timing(part, 0, 4).valid);  // step 4 is off
  // Bit 0 silences track 0. Step 0 sounded a moment ago, so only the mask can be the cause.
  part.muteMask = 0b1;
  EXPECT_FALSE(timing(part, 0, 0).valid);
  part.muteMask = 0;
  EXPECT_FALSE(timing(part, 2, 0).valid);  // track out of use
  EXPECT_FALSE(timing(part, -1, 0).valid);
  EXPECT_FALSE(tm::timeStepHit(nullptr, 0, 0, 0, 0).valid);
  part.tracks[0].length = 0;
  EXPECT_FALSE(timing(part, 0, 0).valid);
  part.tracks[0].length = 40;  // a corrupt length loops over the 16 stored steps
  // Counter 16 wraps to step 0, which is on.
  EXPECT_TRUE(timing(part, 0, 16).valid);
}

TEST(StepTiming, SeedsAreDeterministicPerHitTrackAndLoop) {
  tm::Project project = grooveProject(2);
  tm::Part& part = project.part;
  playSteps(part, 0, {0, 1});
  playSteps(part, 1, {0});
  const std::uint64_t first = timing(part, 0, 0).seed;
  EXPECT_EQ(timing(part, 0, 0).seed, first);
  EXPECT_NE(timing(part, 0, 1).seed, first);           // another step
  EXPECT_NE(timing(part, 1, 0).seed, first);           // another track id
  EXPECT_NE(timing(part, 0, 16).seed, first);          // the next loop
  EXPECT_NE(timing(part, 0, 0, 0, 7).seed, first);     // another project seed

  part.seed = tm::kDefaultPartSeed;  // the default and 0 are the same seed
  EXPECT_EQ(timing(part, 0, 0).seed, first);
  part.seed = 99;
  EXPECT_NE(timing(part, 0, 0).seed, first);
  // Back to the seed `first` was taken with, or the comparison after the swap would fail for the
  // wrong reason.
  part.seed = 0;

  // The track's id, not its index, names it in the hash.
  std::swap(part.tracks[0].id, part.tracks[1].id);
  EXPECT_EQ(timing(part, 1, 0).seed, first);
}

TEST(StepTiming, PositionInAPartThatHoldsNoWholeNumberOfSteps) {
  tm::Project project = grooveProject(1);
  tm::Part& part = project.part;
  part.length = 13;  // 3.25 beats; eighth steps do not divide it
  part.tracks[0].rate = 0;
  playSteps(part, 0, {6, 7});
  const tm::StepTiming lastOfLoop = timing(part, 0, 6);  // 3.0 beats in
  const tm::StepTiming wrapped = timing(part, 0, 7);     // 3.5 beats: 0.25 into loop 1
  EXPECT_TRUE(lastOfLoop.valid);
  EXPECT_TRUE(wrapped.valid);
  const std::uint64_t trackHash = tm::fnv1a(part.tracks[0].id, 24);
  // Rebuilds the expected seed from its ingredients: 3.5 - 3.25 = 0.25 beats into the part, in
  // loop 1. The position counts from the part's loop, not from the track's own run of steps.
  EXPECT_EQ(wrapped.seed, tm::stepSeed(kProjectSeed, tm::kDefaultPartSeed, 0.25, trackHash, 1));
  EXPECT_EQ(lastOfLoop.seed, tm::stepSeed(kProjectSeed, tm::kDefaultPartSeed, 3.0, trackHash, 0));
}

TEST(StepTiming, SlideTargetIsTheNextSoundingHit) {
  tm::Project project = grooveProject(1);
  tm::Part& part = project.part;
  playSteps(part, 0, {3, 9});
  part.tracks[0].steps[3].retrigCount = 2;
  part.tracks[0].steps[3].rateTicks = 12;
  part.tracks[0].steps[9].muted = 1;
  // Values no search can return, so the checks below show that both outputs were written.
  std::int64_t counter = -1;
  int hit = -1;
  ASSERT_TRUE(tm::nextSoundingHit(&part, 0, 0, 3, 0, counter, hit));
  EXPECT_EQ(counter, 3);
  EXPECT_EQ(hit, 1);
  // After the last hit the muted step 9 is passed over: one loop later.
  ASSERT_TRUE(tm::nextSoundingHit(&part, 0, 0, 3, 1, counter, hit));
  EXPECT_EQ(counter, 19);
  EXPECT_EQ(hit, 0);

  part.tracks[0].steps[3].on = 0;
  // Step 9 is muted and step 3 is now off, so nothing on the track sounds and the search has to
  // give up instead of looping forever.
  EXPECT_FALSE(tm::nextSoundingHit(&part, 0, 0, 3, 1, counter, hit));
  // Track 4 is out of use in a project of one track.
  EXPECT_FALSE(tm::nextSoundingHit(&part, 0, 4, 0, 0, counter, hit));
}

}  // namespace
}  // namespace tavi
