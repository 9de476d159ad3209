// The editor and the audio thread each apply every edit to their own copy of
// the project: the editor at once, the engine when it drains the command
// ring. A seeded stream of commands of every kind goes both ways into an
// engine that plays on its own thread; whenever the engine stops after a
// block, its project must hold the same bytes as the editor's.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/edits/edit_command_apply.h"
#include "engine/host/engine_host.h"
#include "tests/engine/distinct_project.h"
#include "tests/engine/edit_command_cases.h"
#include "tests/engine/engine_stress_support.h"
#include "tests/engine/project_bytes.h"

namespace tavi {
namespace {

constexpr int kSeeds = 20;
constexpr int kRoundsPerSeed = 30;

// Commands of every kind (and a few past the last) with valid and boundary
// selectors and values, indices in and out of range now and then.
class CommandStream {
 public:
  explicit CommandStream(unsigned seed) : rng_(seed) {}

  tm::EditCommand next() {
    constexpr std::uint32_t huge = 0xFFFFFFFFu;
    tm::EditCommand cmd = testing::command(static_cast<std::uint8_t>(below(tm::EditKind::Last + 4)));
    cmd.track = chance(8) ? below(8) : pick({8u, 9u, 255u, 0x80000000u, huge});
    cmd.step = chance(8) ? below(16) : pick({16u, 17u, 63u, 64u, huge});
    cmd.index = chance(4)   ? below(4)
                : chance(6) ? below(64)
                            : pick({5u, 7u, 8u, 13u, 14u, 63u, 64u, 255u, 256u, huge});
    cmd.value = value();
    cmd.part = chance(9) ? 0 : static_cast<std::uint8_t>(pick({1u, 3u, 255u}));
    if (cmd.kind == tm::EditKind::AddTrack || cmd.kind == tm::EditKind::MacroName) {
      const char* names[] = {"", "Kick", "Twenty-three characters"};
      std::memset(cmd.text, 'n', sizeof cmd.text);  // the last choice stays unterminated
      const std::uint32_t which = below(4);
      if (which < 3) tm::copyBounded(cmd.text, names[which], sizeof cmd.text);
    }
    return cmd;
  }

  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
  bool chance(std::uint32_t tenths) { return below(10) < tenths; }

 private:
  std::uint32_t pick(std::initializer_list<std::uint32_t> choices) { return choices.begin()[below(choices.size())]; }

  float value() {
    const float boundaries[] = {0,   0.5f, 0.51f, 1,   -1,   5,   7,    8,     9,    16,  17,   50,
                                80,  127,  128,   192, 1536, -64, 63,   -128,  0.01f, 20,  -0.5f, 200};
    switch (below(5)) {
      case 0: return static_cast<float>(below(3001)) / 1000.0f - 1.5f;
      case 1: return static_cast<float>(below(130)) + 0.1f * static_cast<float>(below(10));
      case 2: return static_cast<float>(below(2001)) / 100.0f;
      default: return boundaries[below(sizeof boundaries / sizeof boundaries[0])];
    }
  }

  std::mt19937 rng_;
};

// The audio thread: processes blocks while it is allowed to and otherwise
// waits, so that the test can look at the engine's project between blocks.
class AudioThread {
 public:
  explicit AudioThread(EngineHost& host) : host_(host), thread_([this] { run(); }) {}
  ~AudioThread() {
    quit_.store(true, std::memory_order_release);
    thread_.join();
  }
  AudioThread(const AudioThread&) = delete;
  AudioThread& operator=(const AudioThread&) = delete;

  void allow(int blocks) { allowed_.fetch_add(blocks, std::memory_order_release); }
  void waitUntilStopped() const {
    while (done_.load(std::memory_order_acquire) != allowed_.load(std::memory_order_relaxed))
      std::this_thread::yield();
  }
  int blocks() const { return done_.load(std::memory_order_acquire); }

 private:
  void run() {
    std::vector<float> left(512), right(512);
    std::uint32_t block = 0;
    const tm::ProcessContext context{1, 1, 0, 0.0};  // the part's own tempo
    while (!quit_.load(std::memory_order_acquire)) {
      if (done_.load(std::memory_order_relaxed) == allowed_.load(std::memory_order_acquire)) {
        std::this_thread::yield();
        continue;
      }
      const auto n = static_cast<std::int32_t>(64 + (block++ * 97u) % 449u);  // 64..512 frames
      host_.engine.process(left.data(), right.data(), n, context);
      done_.fetch_add(1, std::memory_order_release);
    }
  }

  EngineHost& host_;
  std::atomic<int> allowed_{0};
  std::atomic<int> done_{0};
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

struct StreamCounts {
  int commands = 0;
  int dropped = 0;
  int blocks = 0;
};

// One seed: rounds of edits, each applied to the editor's project and queued.
// In some rounds the engine plays blocks while the edits arrive, in the others
// it waits, so large rounds fill the ring; a dropped command is brought over
// by a whole project, as the editor does. After each round the engine plays
// one more block and stops, and the two projects are compared.
void runSeed(unsigned seed, StreamCounts& counts) {
  auto host = std::make_unique<EngineHost>();
  host->project = testing::distinctProject();
  host->pool = testing::stressPool(1.0f);
  host->engine.prepare(48000.0, 512);
  host->publishSampleTable();
  host->engine.loadProject(host->project);

  auto undone = std::make_unique<tm::Project>(host->project);  // what an undo goes back to
  CommandStream stream(seed);
  AudioThread audio(*host);
  for (int round = 0; round < kRoundsPerSeed; ++round) {
    const std::uint32_t size = stream.chance(6)   ? 1 + stream.below(24)
                               : stream.chance(5) ? 100 + stream.below(300)
                                                  : 1024 + stream.below(200);
    if (stream.chance(3)) audio.allow(1 + static_cast<int>(stream.below(4)));
    // Now and then the editor replaces the whole project in the middle of the
    // edits, as an undo does, and goes on editing.
    const std::uint32_t undoAt = stream.chance(3) ? stream.below(size) : size;
    for (std::uint32_t i = 0; i < size; ++i) {
      if (i == undoAt) {
        host->project = *undone;
        host->engine.postProjectSnapshot(new tm::Project(host->project), stream.chance(5));
      }
      const tm::EditCommand cmd = stream.next();
      tm::applyEditCommand(host->project, cmd);
      ++counts.commands;
      if (!host->engine.queueCommand(cmd)) {
        ++counts.dropped;
        host->engine.postProjectSnapshot(new tm::Project(host->project), true);
      }
    }
    audio.waitUntilStopped();
    host->engine.drainRetiredBlocks();
    audio.allow(1);
    audio.waitUntilStopped();
    ASSERT_EQ(testing::projectDifference(host->engine.project, host->project), "")
        << "seed " << seed << ", round " << round << ", block " << audio.blocks();
    if (round % 4 == 0) *undone = host->project;
  }
  counts.blocks += audio.blocks();
  audio.waitUntilStopped();
  host->engine.drainRetiredBlocks();
}

TEST(EngineCommandStream, EngineProjectEqualsTheEditorsAfterEveryStop) {
  StreamCounts counts;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    runSeed(seed, counts);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(counts.dropped, 0) << "the ring never filled";
  EXPECT_GT(counts.blocks, kSeeds * kRoundsPerSeed);
  std::printf("%d commands, %d dropped, %d blocks\n", counts.commands, counts.dropped, counts.blocks);
}

}  // namespace
}  // namespace tavi
