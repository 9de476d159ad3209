/*
 * Checks how a layer set picks a sample slot, then how a track's voices respond to single step
 * events. The engine tests load a project, hand a made-up event straight to `handleEvent`, and
 * read the voice fields it leaves behind, rendering blocks only where a note must already be under
 * way. `hitOf` points each event at a step inside the engine's own project, so `loadProject` has
 * to run first, and later edits to that step are seen by the next event.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/host/engine.h"
#include "engine/model/edit_command.h"
#include "engine/samples/pick_layer_zone.h"
#include "tests/engine/engine_test_support.h"

namespace tavi::tm {
namespace {

using testing::kFramesPerStep;
using testing::preparedEngine;
using testing::renderBlocks;
using testing::vaProject;

constexpr std::uint32_t kVaParam = 3;  // any VA row that the engine passes through unchanged

// An event of `track` for its step `step` at full velocity.
StepEvent hitOf(Engine& engine, int track, int step, std::uint8_t trigger = 1) {
  StepEvent e;
  e.track = track;
  e.step = &engine.project.part.tracks[static_cast<std::size_t>(track)].steps[static_cast<std::size_t>(step)];
  e.velocity = 1.0f;
  e.isTrigger = trigger;
  e.counter = step;
  return e;
}

// `velMax` is the inclusive top of a zone: 40 still picks slot 10 and 41 moves on to slot 11. The
// last zone's own limit is deliberately 10 here, yet 91 and 127 must still land in it.
TEST(PickLayerZone, VelocityZonesTheLastTakingEveryHigherVelocity) {
  LayerSet layers;
  layers.zoneCount = 3;
  layers.mode = 0;
  layers.slot = {10, 11, 12};
  layers.velMax = {40, 90, 10};
  struct Case {
    int velocity;
    int slot;
  };
  const Case cases[] = {{0, 10}, {40, 10}, {41, 11}, {90, 11}, {91, 12}, {127, 12}};
  for (const Case& c : cases) {
    // Mode 0 picks by velocity alone, so the round-robin counter has to come back as it went in.
    std::uint8_t counter = 0;
    EXPECT_EQ(pickLayerZone(layers, c.velocity, counter), c.slot) << c.velocity;
    EXPECT_EQ(counter, 0);
  }
  // With no zones there is no slot to name, and the result is -1 instead of an index.
  layers.zoneCount = 0;
  std::uint8_t counter = 0;
  EXPECT_EQ(pickLayerZone(layers, 64, counter), -1);
}

TEST(PickLayerZone, RoundRobinCyclesAndAddsToTheVelocityZone) {
  LayerSet layers;
  layers.zoneCount = 3;
  layers.mode = 1;
  layers.slot = {10, 11, 12};
  layers.velMax = {40, 90, 127};
  std::uint8_t counter = 0;
  // The counter carries over from pick to pick, running 0, 1, 2 and back to 0. Velocity 127 would
  // give slot 12 by zone, so the first result of 10 shows that mode 1 ignores velocity.
  for (const int expected : {10, 11, 12, 10}) EXPECT_EQ(pickLayerZone(layers, 127, counter), expected);

  layers.mode = 2;
  counter = 2;
  EXPECT_EQ(pickLayerZone(layers, 60, counter), 10);  // zone 1 + 2 wraps to zone 0
  // The pick used counter 2 and then moved it on, wrapping at the zone count of 3.
  EXPECT_EQ(counter, 0);
}

TEST(TrackVoices, AStepWithoutVelocityOnlyAppliesItsLocks) {
  auto engine = preparedEngine();
  engine->loadProject(vaProject(1));
  Voice& a = *engine->voiceA[0];
  engine->handleEvent(hitOf(*engine, 0, 0));
  renderBlocks(*engine, 1, ProcessContext{1, 0});

  // This changes the engine's live copy of the step, which is the one `hitOf` points to; the
  // project passed to `loadProject` is not involved.
  Step& quiet = engine->project.part.tracks[0].steps[1];
  quiet.lockCount = 1;
  quiet.locks[0] = StepLock{static_cast<std::uint8_t>(kVaParam), 0.9f};
  StepEvent e = hitOf(*engine, 0, 1, 0);
  e.velocity = 0.3f;
  engine->handleEvent(e);
  // A parameter's value is the sum of its rows, so the lock is checked on the sum and not on one
  // row.
  EXPECT_FLOAT_EQ(a.params.rows[0][kVaParam] + a.params.rows[1][kVaParam], 0.9f);
  EXPECT_EQ(engine->voiceA[0], &a);
  EXPECT_EQ(a.chain.levelTarget, 1.0f);  // a new note would have taken the step's level
  EXPECT_EQ(a.active, 1);
}

TEST(TrackVoices, ChokeGroupsFadeOtherTracksOnly) {
  auto engine = preparedEngine();
  Project project = vaProject(3);
  project.part.tracks[0].chokeGroup = 2;
  project.part.tracks[1].chokeGroup = 2;
  engine->loadProject(project);
  // The voices of tracks 1 and 2 are started directly, so there is something to choke without
  // sending events that could choke in turn.
  for (int t = 1; t < 3; ++t) engine->voiceA[static_cast<std::size_t>(t)]->startNote(60.0f, 1.0f);
  engine->handleEvent(hitOf(*engine, 0, 0));
  EXPECT_EQ(engine->voiceA[0]->chokeFading, 0);  // its own voice is not choked
  EXPECT_EQ(engine->voiceA[1]->chokeFading, 1);
  EXPECT_EQ(engine->voiceA[2]->chokeFading, 0);  // group 255 is never choked...

  engine->voiceA[0]->startNote(60.0f, 1.0f);
  engine->handleEvent(hitOf(*engine, 2, 0));  // ...and chokes nothing
  EXPECT_EQ(engine->voiceA[0]->chokeFading, 0);
}

TEST(TrackVoices, LayersPickTheSlotUnlessTheStepLocksIt) {
  auto engine = preparedEngine();
  Project project = vaProject(1);
  resetSound(project.part.sounds[0], MachineKind::Sample);
  LayerSet& layers = project.part.sounds[0].layers;
  layers.zoneCount = 2;
  layers.mode = 1;
  layers.slot = {5, 6};
  engine->loadProject(project);
  Voice& a = *engine->voiceA[0];

  engine->handleEvent(hitOf(*engine, 0, 0));
  EXPECT_FLOAT_EQ(a.params.rows[0][0] + a.params.rows[1][0], 5.0f);
  EXPECT_EQ(engine->roundRobin[0], 1);

  // A lock on parameter 0 names the slot itself. The layer pick must then be skipped altogether:
  // the counter stays at 1, leaving the second zone's turn unspent.
  Step& locked = engine->project.part.tracks[0].steps[1];
  locked.lockCount = 1;
  locked.locks[0] = StepLock{0, 9.0f};
  engine->handleEvent(hitOf(*engine, 0, 1));
  EXPECT_FLOAT_EQ(a.params.rows[0][0] + a.params.rows[1][0], 9.0f);
  EXPECT_EQ(engine->roundRobin[0], 1);
}

TEST(TrackVoices, ANewSoundLetsTheOldNoteRingOutOnTheBVoice) {
  auto engine = preparedEngine();
  Project project = vaProject(2);
  // Panning to one side makes the two channel gains differ, so a mix-up between them would show
  // when they move to the B voice.
  project.part.tracks[0].pan = 1.0f;
  project.part.tracks[0].steps[0].on = 1;
  engine->loadProject(project);
  renderBlocks(*engine, 2);
  Voice* ringing = engine->voiceA[0];
  ASSERT_EQ(ringing->active, 1);
  const float right = engine->gainRightA[0];

  // Changing the index alone swaps nothing; the next hit finds a different sound from the loaded
  // one, and moves the ringing voice to B with its gains.
  engine->project.part.tracks[0].soundIndex = 1;
  engine->handleEvent(hitOf(*engine, 0, 0));
  EXPECT_EQ(engine->voiceB[0], ringing);
  EXPECT_EQ(ringing->active, 1);
  EXPECT_EQ(engine->gainRightB[0], right);
  EXPECT_EQ(engine->gainLeftB[0], engine->gainLeftA[0]);
  EXPECT_NE(engine->voiceA[0], ringing);
  EXPECT_EQ(engine->loadedSound[0], 1);
  EXPECT_EQ(engine->voiceA[0]->active, 1);  // the hit plays the new sound
}

TEST(TrackVoices, ASlideGlidesUntilTheNextHitSounds) {
  auto engine = preparedEngine();
  Project project = vaProject(1);
  project.part.bpm = 120.0f;
  Track& track = project.part.tracks[0];
  track.steps[0].on = 1;
  track.steps[0].slide = 1;
  track.steps[4].on = 1;
  track.steps[4].lockCount = 1;
  track.steps[4].locks[0] = StepLock{static_cast<std::uint8_t>(kVaParam), 0.7f};
  engine->loadProject(project);
  // No block is rendered in this test, so the step length is set by hand before the event that
  // works out the glide from it.
  engine->scheduler.samplesPerStep = kFramesPerStep;

  engine->handleEvent(hitOf(*engine, 0, 0));
  const Voice& a = *engine->voiceA[0];
  EXPECT_EQ(a.glideActive, 1);
  // The next step that is on is step 4, so the glide spans four steps. Its target is stored as a
  // distance from the base row, not as the 0.7 itself.
  EXPECT_EQ(a.glideRemaining, 4 * kFramesPerStep);
  EXPECT_FLOAT_EQ(a.glideTarget[kVaParam], 0.7f - a.params.rows[0][kVaParam]);
}

}  // namespace
}  // namespace tavi::tm
