#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/host/engine.h"
#include "engine/host/preview_hand_over.h"
#include "engine/host/retired_pool.h"
#include "engine/model/project.h"
#include "engine/model/sample_pool.h"
#include "engine/model/sample_table.h"

namespace tavi {

// The one object that the editor and the audio callback share: the audio
// engine, the editor's own project and sample pool, the two sample tables the
// engine plays from, the preview voice's hand-over and what the editor shows
// of the device. Fields that both threads touch are atomics; everything else
// belongs to the user-interface thread.
struct EngineHost {
  tm::Engine engine;
  tm::Project project{};
  tm::SamplePool pool{};
  std::array<tm::SampleTable, 2> tables{};
  std::uint32_t tableIndex = 0;  // which of `tables` was published last
  std::atomic<std::uint8_t> running{1};  // transport; the groove plays as soon as the device runs
  // Preview voice: the editor fills a slot and publishes it; the callback
  // takes the newest and plays it once from its start.
  tm::PreviewHandOver preview;
  double sampleRate = 44100.0;
  double outputLatencyMs = 0.0;
  std::vector<tm::RetiredPool> retiredPools;

  EngineHost() = default;
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  /// Makes the engine play the pool and the project's slots as they are now.
  void publishSampleTable();
  /// Raises a release request; the returned ticket is acknowledged once no voice reads older audio.
  std::uint32_t raiseReleaseRequest() noexcept;
};

}  // namespace tavi
