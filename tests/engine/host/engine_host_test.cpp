/*
 * Checks how a host swaps sample tables and frees old sample audio while an engine may still be
 * reading both. Publishing alternates between two tables and hands the engine a raw pointer, so a
 * table can be rebuilt only once no block reads it. Audio outlives its table: a playing voice may
 * hold on to it, so a replaced pool is parked in a retired list until the engine acknowledges a
 * numbered release request. Most cases play both sides on one thread, setting the engine's state
 * by hand or calling its blocks directly; the last runs the shared stress routine.
 */
#include "engine/host/engine_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "tests/engine/engine_stress_support.h"

namespace tavi {
namespace {

using testing::runStress;
using testing::stressPool;
using testing::stressProject;

TEST(EngineHost, StartsRunningWithTheDefaultsOfAFreshHost) {
  auto host = std::make_unique<EngineHost>();
  EXPECT_EQ(host->running.load(), 1);
  EXPECT_EQ(host->tableIndex, 0u);
  EXPECT_EQ(host->engine.sampleTable.load(), nullptr);
  EXPECT_FALSE(host->preview.take()) << "no preview waits";
  EXPECT_EQ(host->preview.playable().buffer, nullptr);
  EXPECT_EQ(host->sampleRate, 44100.0);
}

TEST(EngineHost, PublishingTwiceReturnsToTheFirstTable) {
  auto host = std::make_unique<EngineHost>();
  host->pool = stressPool(1.0f);
  host->publishSampleTable();
  // The first publish fills the table the index does not point at, 1 rather than 0, then moves the
  // index and the engine's pointer to it.
  EXPECT_EQ(host->tableIndex, 1u);
  EXPECT_EQ(host->engine.sampleTable.load(), &host->tables[1]);
  EXPECT_EQ(host->tables[1][0].left, host->pool.samples[0]->left.data());
  host->publishSampleTable();
  EXPECT_EQ(host->tableIndex, 0u);
  EXPECT_EQ(host->engine.sampleTable.load(), &host->tables[0]);
}

TEST(EngineHost, ARebuildWaitsForTheBlockThatReadsTheTable) {
  auto host = std::make_unique<EngineHost>();
  host->pool = stressPool(1.0f);
  host->publishSampleTable();                            // table 1
  host->engine.tableInUse.store(&host->tables[1]);       // a block reading table 1 is under way
  host->publishSampleTable();                            // table 0 is free: no wait

  std::atomic<bool> published{false};
  std::thread ui([&] {
    host->publishSampleTable();  // would rebuild table 1 under the block
    published.store(true);
  });
  // The publish must still be stuck after this pause, because the in-use mark is cleared only
  // below.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(published.load());
  host->engine.tableInUse.store(nullptr);  // the block ends
  ui.join();
  EXPECT_TRUE(published.load());
  EXPECT_EQ(host->engine.sampleTable.load(), &host->tables[1]);
}

TEST(EngineHost, RetiredSampleAudioIsReleasedOnlyAfterThePlayingVoiceLetGo) {
  auto host = std::make_unique<EngineHost>();
  host->project = stressProject();
  host->project.part.numTracks = 7;
  for (int t = 0; t < 6; ++t) host->project.part.tracks[static_cast<std::size_t>(t)] = tm::Track{};  // silent
  for (tm::Step& s : host->project.part.tracks[6].steps) s = tm::Step{};
  host->project.part.tracks[6].steps[0].on = 1;
  host->project.part.sounds[6].layers.zoneCount = 0;
  host->pool = stressPool(1.0f);
  // Resize before publishing: the table keeps the raw data pointer, which a resize may move.
  host->pool.samples[0]->left.resize(96000);  // two seconds, so the note outlasts a few blocks
  host->pool.samples[0]->frames = 96000;
  host->engine.prepare(48000.0, 512);
  host->publishSampleTable();
  host->engine.loadProject(host->project);

  std::vector<float> left(512), right(512);
  const tm::ProcessContext context;
  host->engine.process(left.data(), right.data(), 512, context);
  tm::Voice* player = host->engine.voiceA[6];
  ASSERT_EQ(player->active, 1);

  // Moving the pool here keeps the old buffers alive for the sounding voice. The new table is
  // published before the release is requested, so the ticket is filled in afterwards.
  host->retiredPools.push_back(tm::RetiredPool{std::move(host->pool), 0, -1});
  host->pool = stressPool(2.0f);
  host->publishSampleTable();
  const std::uint32_t ticket = host->raiseReleaseRequest();
  host->retiredPools.back().releaseTicket = ticket;
  const auto acknowledged = [&] {
    // The signed difference keeps the order right when the counter wraps: acknowledged 2 against
    // ticket 0xFFFFFFFF gives 3, so it counts as reached.
    return static_cast<std::int32_t>(host->engine.releaseAcknowledged.load() - ticket) >= 0;
  };

  int blocks = 0;
  // The cap of 1000 blocks ends the loop if no acknowledgement comes.
  while (!acknowledged() && blocks < 1000) {
    host->engine.process(left.data(), right.data(), 512, context);
    ++blocks;
    // A voice that sounded at the request may still read the old audio.
    const bool busy = std::any_of(host->engine.voices.begin(), host->engine.voices.end(),
                                  [](const tm::Voice& v) { return v.handshakeBusy != 0; });
    if (busy) {
      ASSERT_FALSE(acknowledged()) << "block " << blocks;
    }
  }
  ASSERT_TRUE(acknowledged());
  // 96000 frames are 187.5 blocks of 512, well above this bound.
  EXPECT_GT(blocks, 100);  // the two-second note held it back
  host->retiredPools.clear();
  // Plays on after the old audio is freed, so a voice still pointing into it would be reading
  // released memory.
  for (int i = 0; i < 20; ++i) host->engine.process(left.data(), right.data(), 512, context);
}

TEST(EngineHostStress, EditsSnapshotsAndPublicationsWhileTheAudioThreadPlays) {
  auto host = std::make_unique<EngineHost>();
  std::atomic<long> blocks{0};
  runStress(*host, 3000, [&](const std::function<void()>& block) {
    block();
    blocks.fetch_add(1, std::memory_order_relaxed);
  });
  EXPECT_GT(blocks.load(), 0);
  // Whatever was still waiting for an acknowledgement is now safe to free.
  host->retiredPools.clear();
  // Equal read and write positions mean no retired item is left in the queue.
  EXPECT_EQ(host->engine.retiredRead.load(), host->engine.retiredWrite.load());
}

}  // namespace
}  // namespace tavi
