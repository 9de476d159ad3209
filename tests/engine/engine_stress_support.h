#pragma once

// Two threads driving one engine host the way the program does: the
// user-interface thread applies and queues edits, posts whole projects,
// replaces and republishes the sample pool and frees what the audio thread
// has let go of, while the audio thread processes blocks.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/edits/edit_command_apply.h"
#include "engine/factory/demo_project.h"
#include "engine/host/engine_host.h"
#include "engine/param_catalogue.h"

namespace tavi::testing {

inline constexpr int kStressSamples = 4;
inline constexpr int kStressSampleFrames = 4800;

// A pool of short sine samples; `pitch` makes each generation sound different.
inline tm::SamplePool stressPool(float pitch) {
  tm::SamplePool pool;
  for (int i = 0; i < kStressSamples; ++i) {
    auto sample = std::make_unique<tm::Sample>();
    sample->left.resize(kStressSampleFrames);
    for (int k = 0; k < kStressSampleFrames; ++k)
      sample->left[static_cast<std::size_t>(k)] = 0.5f * std::sin(0.01f * pitch * static_cast<float>((i + 1) * k));
    sample->frames = kStressSampleFrames;
    sample->peak = 0.5f;
    pool.samples.push_back(std::move(sample));
  }
  return pool;
}

// The demo groove with two more tracks that play pool samples on every step,
// so the voices read the published table all the time.
inline tm::Project stressProject() {
  tm::Project project = tm::buildDemoProject();
  tm::Part& part = project.part;
  for (int t = 6; t < 8; ++t) {
    tm::Sound& sound = part.sounds[static_cast<std::size_t>(t)];
    tm::resetSound(sound, tm::MachineKind::Sample);
    sound.params[0] = static_cast<float>(t - 6);  // "slot"
    sound.layers.zoneCount = 2;
    sound.layers.mode = 1;
    sound.layers.slot = {static_cast<std::uint8_t>(t - 6), static_cast<std::uint8_t>(t - 4)};
    tm::Track& track = part.tracks[static_cast<std::size_t>(t)];
    track.soundIndex = static_cast<std::int8_t>(t);
    for (tm::Step& s : track.steps) s.on = 1;
  }
  part.numTracks = 8;
  return project;
}

// Runs the audio thread until `iterations` rounds of user-interface work are
// done. `onAudioThread` wraps each block, for instruments such as an
// allocation guard.
inline void runStress(EngineHost& host, int iterations,
                      const std::function<void(const std::function<void()>&)>& onAudioThread) {
  host.project = stressProject();
  host.pool = stressPool(1.0f);
  host.engine.prepare(48000.0, 512);
  host.publishSampleTable();
  host.engine.loadProject(host.project);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> left(512), right(512);
    std::uint32_t block = 0;
    while (!done.load()) {
      tm::ProcessContext context;
      context.transportPlaying = context.sequencerRuns = host.running.load(std::memory_order_relaxed);
      const std::int32_t n = 64 + static_cast<std::int32_t>((block++ * 97u) % 449u);  // 64..512 frames
      onAudioThread([&] { host.engine.process(left.data(), right.data(), n, context); });
    }
  });

  for (int i = 0; i < iterations; ++i) {
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::SoundParam;
    cmd.track = static_cast<std::uint32_t>(i % 8);
    cmd.index = static_cast<std::uint32_t>(i % 20);
    cmd.value = static_cast<float>(i % 7) * 0.1f;
    tm::applyEditCommand(host.project, cmd);
    host.engine.queueCommand(cmd);
    cmd.kind = tm::EditKind::Tempo;
    cmd.value = 100.0f + static_cast<float>(i % 60);
    tm::applyEditCommand(host.project, cmd);
    host.engine.queueCommand(cmd);

    if (i % 5 == 0) host.engine.postProjectSnapshot(new tm::Project(host.project), i % 10 == 0);
    if (i % 3 == 0) {
      // Two publications back to back: the second rebuilds the table that
      // the block in progress may still read unless it waits.
      host.publishSampleTable();
      host.publishSampleTable();
    }
    if (i % 7 == 0) {
      // The editor's pool replacement: retire the old pool with a ticket.
      host.retiredPools.push_back(tm::RetiredPool{std::move(host.pool), 0, -1});
      host.pool = stressPool(1.0f + static_cast<float>(i % 5));
      host.publishSampleTable();
      host.retiredPools.back().releaseTicket = host.raiseReleaseRequest();
    }
    if (i % 50 == 25) host.running.store(host.running.load() != 0 ? 0 : 1);

    host.engine.drainRetiredBlocks();
    const std::uint32_t acknowledged = host.engine.releaseAcknowledged.load(std::memory_order_acquire);
    std::erase_if(host.retiredPools, [&](const tm::RetiredPool& r) {
      return static_cast<std::int32_t>(acknowledged - r.releaseTicket) >= 0;
    });
    std::this_thread::yield();
  }
  done.store(true);
  audio.join();
  host.engine.drainRetiredBlocks();
}

}  // namespace tavi::testing
