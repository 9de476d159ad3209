/*
 * Pins the built-in demo project to literal expected values: headline settings, tracks and sounds,
 * then the groove with its locks, LFOs and macro. Each test builds its own project through
 * buildDemoProject, so the tests share no state and can run in any order. Drum parameters are
 * looked up by id, and the resulting index serves both as a position in a sound's params and as
 * the number that locks, LFOs and macro destinations store. The last test builds the project twice
 * and compares the two results.
 */
#include "engine/factory/demo_project.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/param_catalogue.h"
#include "tests/engine/groove_test_support.h"

namespace tavi {
namespace {

// Looking the index up by id keeps the expectations below valid if the order of the drum
// parameters changes.
int drum(const char* id) { return tm::paramIndexById(tm::MachineKind::Drum, id); }

TEST(DemoProject, HasTheHeadlineSettings) {
  const tm::Project project = tm::buildDemoProject();
  const tm::Part& part = project.part;
  EXPECT_STREQ(project.name, "Demo Beat");
  EXPECT_EQ(project.seed, 0u);
  EXPECT_EQ(project.slotCount, 0);
  EXPECT_EQ(project.slots[0].name[0], '\0');
  EXPECT_STREQ(part.kitName, "Demo Kit");
  EXPECT_EQ(part.numTracks, 6);
  // EXPECT_EQ on floats asks for exactly the stored value, with no rounding tolerance.
  EXPECT_EQ(part.bpm, 124.0f);
  EXPECT_EQ(part.swing, 56.0f);
  EXPECT_EQ(part.length, 16);
  EXPECT_EQ(part.accentAmount, 0.18f);
  EXPECT_EQ(part.accentEvery, 4);
  EXPECT_EQ(part.accentCurve, 0.6f);
  EXPECT_EQ(part.muteMask, 0);
  EXPECT_EQ(part.grooveEdited, 0);
}

TEST(DemoProject, TracksAndSoundsCarryTheirIdsAndSettings) {
  const tm::Part part = tm::buildDemoProject().part;
  const char* trackIds[] = {"v-kick", "v-snare", "v-closed-hat", "v-open-hat", "v-tom", "v-rim"};
  const char* soundIds[] = {"s-kick", "s-snare", "s-closed-hat", "s-open-hat", "s-tom", "s-rim"};
  const float gains[] = {1.0f, 0.8f, 0.55f, 0.5f, 0.65f, 0.55f};
  for (int t = 0; t < 6; ++t) {
    SCOPED_TRACE(t);
    EXPECT_STREQ(part.tracks[t].id, trackIds[t]);
    EXPECT_STREQ(part.sounds[t].id, soundIds[t]);
    EXPECT_EQ(part.tracks[t].soundIndex, t);
    EXPECT_EQ(part.tracks[t].gain, gains[t]);
    EXPECT_EQ(part.tracks[t].rate, 1);
    EXPECT_EQ(part.tracks[t].swing, -1.0f);
    EXPECT_EQ(part.sounds[t].machine, tm::MachineKind::Drum);
  }
  EXPECT_EQ(part.tracks[5].pan, -0.34f);
  EXPECT_EQ(part.sounds[6].params[0], 0.0f);  // sounds 6 and 7 stay default
  EXPECT_EQ(part.sounds[7].name[0], '\0');

  const tm::Sound& kick = part.sounds[0];
  EXPECT_EQ(kick.params[drum("res_tune")], 55.0f);
  EXPECT_EQ(kick.params[drum("dist_amt")], 0.2f);
  const tm::Sound& hat = part.sounds[2];
  EXPECT_EQ(hat.params[drum("res_type")], 0.0f);
  // A parameter the table leaves out keeps the drum machine's default.
  EXPECT_EQ(hat.params[drum("res_tune")], tm::paramInfoAt(tm::MachineKind::Drum, drum("res_tune")).defaultValue);
}

TEST(DemoProject, GrooveLocksAndModulation) {
  const tm::Part part = tm::buildDemoProject().part;
  // Step indices count from 0 in ascending order: {4, 7, 12} for track 1 means that steps 4, 7 and
  // 12 are on and the other thirteen are off.
  const std::vector<int> on[] = {
      {0, 4, 8, 12}, {4, 7, 12}, {0, 2, 4, 6, 8, 10, 12, 14, 15}, {6, 14}, {10, 11}, {2, 13},
  };
  for (int t = 0; t < 6; ++t) {
    EXPECT_EQ(testing::stepsOn(part.tracks[t]), on[t]) << t;
    // The loop must bind each step by reference, because the retrig check below recognises the
    // closed hat's last step by its address; a copy would never match it. Steps that are off are
    // skipped, so their note and retrig count are not pinned here.
    for (const tm::Step& step : part.tracks[t].steps) {
      if (step.on == 0) continue;
      EXPECT_EQ(step.note, 60);
      // The only retrig of the groove is the closed hat's last step.
      EXPECT_EQ(step.retrigCount, &step == &part.tracks[2].steps[15] ? 4 : 0);
    }
  }
  const tm::Step& roll = part.tracks[2].steps[15];
  EXPECT_EQ(roll.velocity, 80);
  EXPECT_EQ(roll.lengthTicks, 2);
  EXPECT_EQ(roll.rateTicks, 6);
  EXPECT_EQ(roll.velCurve, -50);
  EXPECT_EQ(part.tracks[1].steps[7].velocity, 70);

  const tm::Step& tick = part.tracks[2].steps[14];
  // Asserted before the entries are read, since entries 0 and 1 are in use only if the count is 2.
  // The order of the locks is part of the expectation.
  ASSERT_EQ(tick.lockCount, 2);
  EXPECT_EQ(tick.locks[0].param, drum("exc1_type"));
  EXPECT_EQ(tick.locks[1].param, drum("exc1_decay"));
  EXPECT_EQ(tick.locks[1].value, 0.006f);
  const tm::Step& ghost = part.tracks[1].steps[7];
  ASSERT_EQ(ghost.randCount, 2);
  EXPECT_EQ(ghost.rands[1].param, drum("res_tune"));
  EXPECT_EQ(ghost.rands[1].depth, 0.22f);

  EXPECT_EQ(part.tracks[4].lfos[0].dest, drum("res_aux1"));
  EXPECT_EQ(part.tracks[4].lfos[0].trig, 1);
  EXPECT_EQ(part.tracks[2].lfos[1].on, 0);

  // The destinations are checked in order: first track 2, the closed hat, then track 1, the snare.
  const tm::Macro& macro = part.macros[0];
  EXPECT_STREQ(macro.name, "Open up");
  ASSERT_EQ(macro.destCount, 2);
  EXPECT_EQ(macro.dests[0].track, 2);
  EXPECT_EQ(macro.dests[1].track, 1);
  EXPECT_EQ(macro.dests[1].param, drum("res_decay"));
  EXPECT_EQ(macro.dests[1].target, 0.6f);
}

// Field by field: padding bytes between fields need not match.
void expectSameSteps(const tm::Track& a, const tm::Track& b) {
  // A failure message carries just the step number; the track number comes from the caller's
  // SCOPED_TRACE.
  for (int s = 0; s < 16; ++s) {
    const tm::Step& x = a.steps[s];
    const tm::Step& y = b.steps[s];
    EXPECT_TRUE(x.on == y.on && x.muted == y.muted && x.slide == y.slide && x.note == y.note &&
                x.velocity == y.velocity && x.micro == y.micro && x.lengthTicks == y.lengthTicks &&
                x.retrigCount == y.retrigCount && x.rateTicks == y.rateTicks && x.velCurve == y.velCurve &&
                x.randVel == y.randVel && x.randTime == y.randTime && x.randPan == y.randPan &&
                x.panLocked == y.panLocked && x.panValue == y.panValue)
        << s;
    // A failed ASSERT in a helper leaves the helper, not the test: the remaining steps of this
    // track are skipped while the caller goes on to the sound. Equal counts also let x.lockCount
    // bound the reads from both lists; entries past the count are not compared.
    ASSERT_EQ(x.lockCount, y.lockCount);
    for (int i = 0; i < x.lockCount; ++i) {
      EXPECT_TRUE(x.locks[i].param == y.locks[i].param && x.locks[i].value == y.locks[i].value);
    }
    ASSERT_EQ(x.randCount, y.randCount);
    for (int i = 0; i < x.randCount; ++i) {
      EXPECT_TRUE(x.rands[i].param == y.rands[i].param && x.rands[i].depth == y.rands[i].depth);
    }
  }
}

// The fields are listed by hand, so a field added to the model is not compared until it is added
// here as well.
TEST(DemoProject, TwoBuildsAreEqualFieldByField) {
  const tm::Project a = tm::buildDemoProject();
  const tm::Project b = tm::buildDemoProject();
  EXPECT_STREQ(a.name, b.name);
  EXPECT_EQ(a.seed, b.seed);
  const tm::Part& p = a.part;
  const tm::Part& q = b.part;
  EXPECT_TRUE(p.numTracks == q.numTracks && p.bpm == q.bpm && p.swing == q.swing && p.length == q.length &&
              p.accentAmount == q.accentAmount && p.accentEvery == q.accentEvery && p.accentCurve == q.accentCurve);
  // Covers eight tracks and sounds although numTracks is 6, so the two unused ones must also come
  // out the same in both builds.
  for (int t = 0; t < 8; ++t) {
    SCOPED_TRACE(t);
    const tm::Track& x = p.tracks[t];
    const tm::Track& y = q.tracks[t];
    EXPECT_STREQ(x.id, y.id);
    EXPECT_TRUE(x.length == y.length && x.rate == y.rate && x.swing == y.swing && x.soundIndex == y.soundIndex &&
                x.gain == y.gain && x.pan == y.pan && x.chokeGroup == y.chokeGroup);
    for (int l = 0; l < 2; ++l) {
      const tm::TrackLfo& u = x.lfos[l];
      const tm::TrackLfo& v = y.lfos[l];
      EXPECT_TRUE(u.on == v.on && u.dest == v.dest && u.rate == v.rate && u.shape == v.shape &&
                  u.depth == v.depth && u.trig == v.trig && u.sync == v.sync && u.rateDiv == v.rateDiv);
    }
    expectSameSteps(x, y);
    const tm::Sound& s = p.sounds[t];
    const tm::Sound& r = q.sounds[t];
    EXPECT_STREQ(s.id, r.id);
    EXPECT_STREQ(s.name, r.name);
    EXPECT_EQ(s.machine, r.machine);
    EXPECT_EQ(s.params, r.params);
  }
  for (int m = 0; m < 4; ++m) {
    EXPECT_STREQ(p.macros[m].name, q.macros[m].name);
    // Unlike the assertions in expectSameSteps, this one ends the test itself, before dests is
    // read with a count that fits one side only.
    ASSERT_EQ(p.macros[m].destCount, q.macros[m].destCount);
    for (int d = 0; d < p.macros[m].destCount; ++d) {
      const tm::MacroDest& x = p.macros[m].dests[d];
      const tm::MacroDest& y = q.macros[m].dests[d];
      EXPECT_TRUE(x.track == y.track && x.param == y.param && x.target == y.target);
    }
  }
}

}  // namespace
}  // namespace tavi
