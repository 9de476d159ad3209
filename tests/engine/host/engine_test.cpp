#include "engine/host/engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/model/edit_command.h"
#include "tests/engine/engine_test_support.h"

namespace tavi::tm {
namespace {

using testing::Block;
using testing::kTestBlock;
using testing::preparedEngine;
using testing::vaProject;

EditCommand soundParam(std::uint32_t track, std::uint32_t index, float value) {
  EditCommand cmd;
  cmd.kind = EditKind::SoundParam;
  cmd.track = track;
  cmd.index = index;
  cmd.value = value;
  return cmd;
}

EditCommand tempoCommand(float bpm) {
  EditCommand cmd;
  cmd.kind = EditKind::Tempo;
  cmd.value = bpm;
  return cmd;
}

void runBlock(Engine& engine) {
  Block b;
  engine.process(b.left.data(), b.right.data(), kTestBlock, ProcessContext{});
}

Project* heapProject(float bpm) {
  auto* p = new Project(vaProject(2));
  p->part.bpm = bpm;
  return p;
}

TEST(EngineCommandRing, HoldsAtMost1023CommandsAndAppliesThemInOrder) {
  auto engine = preparedEngine();
  engine->loadProject(vaProject(2));
  for (int i = 1; i <= 1023; ++i) ASSERT_TRUE(engine->queueCommand(soundParam(0, 3, static_cast<float>(i))));
  EXPECT_FALSE(engine->queueCommand(soundParam(0, 3, 5000.0f)));  // dropped

  runBlock(*engine);
  // The last of the queue wins, so every command came through in order and the dropped one never did.
  EXPECT_EQ(engine->project.part.sounds[0].params[3], 1023.0f);
  EXPECT_EQ(engine->voiceA[0]->params.rows[0][3], 1023.0f);
  EXPECT_TRUE(engine->queueCommand(soundParam(0, 3, 1.0f)));  // room again
}

TEST(EngineSnapshot, SecondPostReplacesTheFirstAndOnlyLaterCommandsApplyOnTop) {
  auto engine = preparedEngine();
  engine->postProjectSnapshot(heapProject(90.0f), false);
  engine->queueCommand(tempoCommand(200.0f));               // held by the second project
  engine->postProjectSnapshot(heapProject(100.0f), false);  // frees the first
  engine->queueCommand(soundParam(1, 2, 0.5f));             // an edit made after the post

  runBlock(*engine);
  EXPECT_EQ(engine->project.part.bpm, 100.0f);
  EXPECT_EQ(engine->project.part.sounds[1].params[2], 0.5f);
  EXPECT_EQ(engine->voiceA[1]->params.rows[0][2], 0.5f);
  EXPECT_EQ(engine->project.part.numTracks, 2);
  EXPECT_EQ(engine->commandRead.load(), engine->commandWrite.load());
  EXPECT_EQ(engine->snapshot.load(), nullptr);
  EXPECT_EQ(engine->retiredWrite.load(), 1u);

  engine->drainRetiredBlocks();
  EXPECT_EQ(engine->retiredRead.load(), 1u);
  runBlock(*engine);
  EXPECT_EQ(engine->project.part.bpm, 100.0f);  // nothing new to take
}

// A project posted while a block is under way (after the block looked for
// one) waits for the next block; an edit queued after the post must wait
// with it rather than go to the project about to be replaced.
TEST(EngineSnapshot, AnEditQueuedAfterAPostWaitsForThePostedProject) {
  auto engine = preparedEngine();
  engine->loadProject(vaProject(2));
  const float before = engine->project.part.sounds[1].params[2];
  ASSERT_NE(before, 0.5f);
  engine->queueCommand(tempoCommand(200.0f));  // before the post: the posted project holds it
  engine->postProjectSnapshot(heapProject(100.0f), false);
  engine->queueCommand(soundParam(1, 2, 0.5f));
  engine->drainCommands();  // the rest of the block in progress
  EXPECT_EQ(engine->project.part.sounds[1].params[2], before);

  runBlock(*engine);
  EXPECT_EQ(engine->project.part.bpm, 100.0f);
  EXPECT_EQ(engine->project.part.sounds[1].params[2], 0.5f);
  EXPECT_EQ(engine->commandRead.load(), engine->commandWrite.load());
  engine->drainRetiredBlocks();
}

TEST(EngineSnapshot, KeepPartKeepsTheSequencerClockAndAFreshPostRestartsIt) {
  auto engine = preparedEngine();
  for (int i = 0; i < 30; ++i) runBlock(*engine);
  const std::int64_t counter = engine->scheduler.counter;
  ASSERT_GT(counter, 1);

  engine->postProjectSnapshot(new Project(engine->project), true);
  runBlock(*engine);
  EXPECT_GE(engine->scheduler.counter, counter);

  engine->postProjectSnapshot(new Project(engine->project), false);
  runBlock(*engine);
  EXPECT_LE(engine->scheduler.counter, 1);
  engine->drainRetiredBlocks();
}

TEST(EngineSnapshot, WaitsInItsSlotWhileTheRetireRingIsFull) {
  auto engine = preparedEngine();
  for (int i = 0; i < 7; ++i) {
    engine->postProjectSnapshot(heapProject(100.0f + static_cast<float>(i)), false);
    runBlock(*engine);
  }
  EXPECT_EQ(engine->project.part.bpm, 106.0f);

  engine->postProjectSnapshot(heapProject(150.0f), false);
  runBlock(*engine);
  EXPECT_EQ(engine->project.part.bpm, 106.0f);  // not taken: nowhere to retire it
  EXPECT_NE(engine->snapshot.load(), nullptr);

  engine->drainRetiredBlocks();
  runBlock(*engine);
  EXPECT_EQ(engine->project.part.bpm, 150.0f);
  // The engine's destructor frees what is still in the ring.
}

TEST(EngineReleaseHandshake, AcknowledgesOnceEveryVoiceSoundingAtTheRequestHasLetGo) {
  auto engine = preparedEngine();
  const ProcessContext stopped{0, 0};
  runBlock(*engine);
  Block b;
  engine->process(b.left.data(), b.right.data(), kTestBlock, stopped);  // transport stop silences everything

  // Nothing sounds: acknowledged in the next block.
  engine->releaseRequests.fetch_add(1);
  engine->process(b.left.data(), b.right.data(), kTestBlock, stopped);
  EXPECT_EQ(engine->releaseAcknowledged.load(), 1u);

  // A voice rings: the acknowledgement waits until it has stopped.
  engine->voiceA[0]->startNote(60.0f, 1.0f);
  engine->releaseRequests.fetch_add(1);
  engine->process(b.left.data(), b.right.data(), kTestBlock, stopped);
  EXPECT_EQ(engine->releaseAcknowledged.load(), 1u);
  engine->voiceA[0]->stop();
  engine->process(b.left.data(), b.right.data(), kTestBlock, stopped);
  EXPECT_EQ(engine->releaseAcknowledged.load(), 2u);
}

TEST(EngineReleaseHandshake, CountersWrapAt32Bits) {
  auto engine = preparedEngine();
  const std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  engine->releaseRequests.store(last);
  engine->releaseSeen = last;
  engine->releaseAcknowledged.store(last);

  const std::uint32_t ticket = engine->releaseRequests.fetch_add(1) + 1;  // wraps to 0
  EXPECT_EQ(ticket, 0u);
  EXPECT_LT(static_cast<std::int32_t>(engine->releaseAcknowledged.load() - ticket), 0);
  engine->process(Block{}.left.data(), Block{}.right.data(), 0, ProcessContext{0, 0});
  EXPECT_GE(static_cast<std::int32_t>(engine->releaseAcknowledged.load() - ticket), 0);
}

TEST(EngineLiveParams, OutOfRangeIsZeroAndInRangeIsTheSumOfTheRows) {
  auto engine = preparedEngine();
  engine->loadProject(vaProject(2));
  engine->project.part.sounds[1].params[2] = 0.25f;
  engine->voiceA[1]->params.rows[0][2] = 0.25f;
  engine->voiceA[1]->params.rows[4][2] = 0.5f;
  runBlock(*engine);
  EXPECT_EQ(engine->liveParamValue(8, 0), 0.0f);
  EXPECT_EQ(engine->liveParamValue(0, 64), 0.0f);
  EXPECT_FLOAT_EQ(engine->liveParamValue(1, 2), engine->voiceA[1]->params.value(2));
  EXPECT_FLOAT_EQ(engine->liveParamValue(1, 2), 0.75f);
}

}  // namespace
}  // namespace tavi::tm
