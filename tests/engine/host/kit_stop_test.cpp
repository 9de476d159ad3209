// Every built-in kit's groove stopped at each of its steps, as a user stops
// the transport: the stop fades what sounds, so no step between two frames
// over it is larger than the steps the kit's own sounds make, and nothing
// sounds after the fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "documents/kits/builtin_kits.h"
#include "engine/factory/factory_slots.h"
#include "engine/host/engine.h"
#include "engine/model/project.h"
#include "engine/samples/sample_table_builder.h"

namespace tavi::tm {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kFade = 144;  // 3 ms at 48 kHz
constexpr int kSteps = 16;

// A built-in kit with the factory samples it plays.
struct Kit {
  Project project;
  SamplePool pool;
  std::unique_ptr<SampleTable> table = std::make_unique<SampleTable>();

  explicit Kit(int index) {
    project.part = buildFactoryKit(index);
    loadFactorySamples(project, pool);
    buildSampleTable(pool, *table, project.slots);
  }
};

// Plays the engine's groove and follows the largest step between two frames
// of either channel, the frames of every call counted on from the last.
struct Player {
  Engine& engine;
  std::vector<float> left = std::vector<float>(kBlock);
  std::vector<float> right = std::vector<float>(kBlock);
  float lastLeft = 0.0f;
  float lastRight = 0.0f;

  // Renders `frames` frames in blocks of at most kBlock; returns the largest step among them.
  float play(std::int64_t frames, std::uint8_t transport = 1) {
    float largest = 0.0f;
    for (std::int64_t done = 0; done < frames;) {
      const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(kBlock, frames - done));
      engine.process(left.data(), right.data(), n, ProcessContext{transport, transport});
      largest = std::max(largest, largestStep(n));
      done += n;
    }
    return largest;
  }

  float largestStep(int n) {
    float largest = 0.0f;
    for (int i = 0; i < n; ++i) {
      largest = std::max({largest, std::fabs(left[i] - lastLeft), std::fabs(right[i] - lastRight)});
      lastLeft = left[i];
      lastRight = right[i];
    }
    return largest;
  }

  // Stops the transport: the largest step over the fade, from the last frame
  // before the stop on; true in `silentAfter` when every frame after the
  // fade, for two blocks, is exactly 0.
  float stop(bool& silentAfter) {
    engine.process(left.data(), right.data(), kBlock, ProcessContext{0, 0});
    const float overFade = largestStep(kFade);
    silentAfter = std::all_of(left.begin() + kFade, left.end(), [](float x) { return x == 0.0f; }) &&
                  std::all_of(right.begin() + kFade, right.end(), [](float x) { return x == 0.0f; });
    engine.process(left.data(), right.data(), kBlock, ProcessContext{0, 0});
    silentAfter = silentAfter && std::all_of(left.begin(), left.end(), [](float x) { return x == 0.0f; }) &&
                  std::all_of(right.begin(), right.end(), [](float x) { return x == 0.0f; });
    lastLeft = lastRight = 0.0f;
    return overFade;
  }
};

bool hasPattern(const Track& track) {
  return std::any_of(track.steps.begin(), track.steps.end(), [](const Step& s) { return s.on != 0; });
}

TEST(KitStop, EveryBuiltInKitStoppedAtEachStepFadesWithoutAStepPastItsSoundsAndThenIsSilent) {
  auto engine = std::make_unique<Engine>();
  engine->prepare(kRate, kBlock);
  Player player{*engine};
  std::unique_ptr<Kit> previous;
  for (int k = 0; k < factoryKitCount(); ++k) {
    auto kit = std::make_unique<Kit>(k);
    const Part& part = kit->project.part;
    SCOPED_TRACE(part.kitName);
    engine->setSampleTable(kit->table.get());
    const auto framesPerStep = static_cast<std::int64_t>(std::llround(60.0 / part.bpm / 4.0 * kRate));
    bool silent = true;

    // The kit's sounds alone: each track that plays soloed for one loop of the groove. Every pass starts on voices
    // that a stop has silenced, so nothing of the one before it is heard.
    float alone = 0.0f;
    for (int t = 0; t < part.numTracks; ++t) {
      if (!hasPattern(part.tracks[static_cast<std::size_t>(t)])) continue;
      Project solo = kit->project;
      solo.part.muteMask = static_cast<std::uint8_t>(0xFF & ~(1u << t));
      engine->loadProject(solo);
      alone = std::max(alone, player.play(kSteps * framesPerStep));
      player.stop(silent);
    }
    previous.reset();  // the engine reads the new kit's table by now
    ASSERT_GT(alone, 0.01f);

    // The whole groove, stopped a quarter step after each step begins and started again where it stood.
    engine->loadProject(kit->project);
    std::int64_t played = 0;
    for (int s = 0; s < kSteps; ++s) {
      const std::int64_t stopAt = s * framesPerStep + framesPerStep / 4;
      player.play(stopAt - played);
      played = stopAt;
      const float overStop = player.stop(silent);
      EXPECT_LE(overStop, alone) << "stopped at step " << s;
      EXPECT_TRUE(silent) << "stopped at step " << s;
    }
    previous = std::move(kit);
  }
}

}  // namespace
}  // namespace tavi::tm
