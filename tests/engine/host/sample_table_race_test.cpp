// The editor rewrites slice positions and republishes the sample table while
// the audio thread starts slice-mode notes from the published one. Run under
// ThreadSanitizer, this shows whether the two threads ever share the slice
// positions; in other builds it checks that the notes play.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "engine/host/engine_host.h"
#include "engine/param_catalogue.h"
#include "tests/engine/engine_stress_support.h"

namespace tavi {
namespace {

constexpr int kSliceTracks = testing::kStressSamples;  // one track per pool sample
constexpr int kPublications = 3000;
constexpr std::uint32_t kMinBlocks = 4000;  // about 7 s of audio: over a thousand note starts
constexpr double kFastTempo = 300.0;  // with 1/32 steps: a note start every 1200 frames per track

// Every track plays its own slot in slice mode, on every step.
tm::Project sliceProject() {
  tm::Project project;
  tm::Part& part = project.part;
  part.numTracks = kSliceTracks;
  for (int t = 0; t < kSliceTracks; ++t) {
    tm::Sound& sound = part.sounds[static_cast<std::size_t>(t)];
    tm::resetSound(sound, tm::MachineKind::Sample);
    sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Sample, "slot"))] =
        static_cast<float>(t);
    sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Sample, "window_mode"))] = 1.0f;
    sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Sample, "slice"))] =
        static_cast<float>(t);
    tm::Track& track = part.tracks[static_cast<std::size_t>(t)];
    track.soundIndex = static_cast<std::int8_t>(t);
    track.rate = 2;  // 1/32
    for (tm::Step& s : track.steps) s.on = 1;
  }
  return project;
}

// Generation `g` of the slices of every slot: a different count and spacing
// each time, so each rebuild writes every position a note may read.
void writeSlices(tm::Project& project, int g) {
  for (int slot = 0; slot < kSliceTracks; ++slot) {
    tm::SampleSlot& s = project.slots[static_cast<std::size_t>(slot)];
    s.sliceCount = static_cast<std::uint16_t>(8 + (g + slot) % 57);
    for (std::uint16_t i = 0; i < s.sliceCount; ++i)
      s.slices[i] = static_cast<float>(i) / static_cast<float>(s.sliceCount) + 0.001f * static_cast<float>(g % 7);
  }
}

TEST(SampleTableRace, SliceEditsDuringPlaybackNeverTouchThePublishedTable) {
  auto host = std::make_unique<EngineHost>();
  host->project = sliceProject();
  writeSlices(host->project, 0);
  host->pool = testing::stressPool(1.0f);
  host->engine.prepare(48000.0, 512);
  host->publishSampleTable();
  host->engine.loadProject(host->project);

  std::atomic<bool> done{false};
  std::atomic<std::uint32_t> blocks{0};
  bool finite = true;
  float loudest = 0.0f;
  std::thread audio([&] {
    std::vector<float> left(512), right(512);
    tm::ProcessContext context;
    context.tempo = kFastTempo;
    while (!done.load()) {
      // Short, uneven blocks: many note starts, at every point of a rebuild.
      const std::int32_t n = 32 + static_cast<std::int32_t>((blocks.fetch_add(1) * 37u) % 97u);
      host->engine.process(left.data(), right.data(), n, context);
      for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        finite = finite && std::isfinite(left[k]) && std::isfinite(right[k]);
        loudest = std::max(loudest, std::fabs(left[k]));
      }
    }
  });

  for (int g = 1; g <= kPublications || blocks.load() < kMinBlocks; ++g) {
    writeSlices(host->project, g);
    host->publishSampleTable();
    std::this_thread::yield();
  }
  done.store(true);
  audio.join();

  EXPECT_TRUE(finite);
  EXPECT_GT(loudest, 0.0f);  // the slice-mode notes did sound
}

}  // namespace
}  // namespace tavi
