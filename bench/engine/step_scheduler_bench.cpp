// Sequencer cost on the audio thread, one block of 512 frames at a time.
// "EightBusyTracks": eight tracks whose every step is on and fires four
// retrig hits, with swing, micro-timing and randomness. "EightRollingTracks":
// eight tracks of thirty-second triplets whose every step fires 32 hits the
// given ticks apart, which run on to the loop's end: at 24 ticks they keep
// the most hits waiting at once ("most_waiting"), at 1 tick the most come
// due per block. "RemoveTrackWhileRolling": what a track removal costs the
// audio thread with that queue full: the removed track's hits are dropped and
// every other waiting hit follows its track down a place.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/edits/track_list_edits.h"
#include "engine/edits/unique_ids.h"
#include "engine/model/project.h"
#include "engine/sequencer/step_scheduler.h"

namespace {

using namespace tavi;

constexpr int kBlockFrames = 512;

tm::Project busyProject() {
  tm::Project project{};
  tm::Part& part = project.part;
  part.numTracks = 8;
  part.swing = 62.0f;
  part.accentAmount = 0.5f;
  for (int t = 0; t < 8; ++t) {
    tm::Track& track = part.tracks[t];
    track.soundIndex = static_cast<std::int8_t>(t);
    track.rate = static_cast<std::uint8_t>(t % 6);  // triplets and thirty-seconds too
    for (int s = 0; s < 16; ++s) {
      tm::Step& step = track.steps[s];
      step.on = 1;
      step.retrigCount = 4;
      step.rateTicks = 5;
      step.velCurve = -40;
      step.micro = static_cast<std::int8_t>((s * 13) % 40 - 20);
      step.randTime = 0.2f;
      step.randVel = 0.1f;
    }
  }
  tm::assignUniqueIds(part);
  return project;
}

tm::Project rollingProject(std::uint16_t ticks) {
  tm::Project project{};
  tm::Part& part = project.part;
  part.numTracks = 8;
  for (int t = 0; t < 8; ++t) {
    tm::Track& track = part.tracks[t];
    track.soundIndex = static_cast<std::int8_t>(t);
    track.rate = 5;
    for (int s = 0; s < 16; ++s) {
      tm::Step& step = track.steps[s];
      step.on = 1;
      step.retrigCount = 32;
      step.rateTicks = ticks;
      step.micro = static_cast<std::int8_t>((s * 13) % 40 - 20);
      step.randTime = 0.2f;
    }
  }
  tm::assignUniqueIds(part);
  return project;
}

void scheduleBlocks(benchmark::State& state, const tm::Project& project) {
  tm::StepScheduler scheduler;
  scheduler.setSampleRate(48000.0);
  scheduler.reset(&project.part);
  scheduler.projectSeed = 42;
  std::vector<tm::StepEvent> events;
  events.reserve(256);  // as the engine reserves it
  std::size_t released = 0;
  int mostWaiting = 0;
  for (auto _ : state) {
    tm::scheduleBlock(scheduler, kBlockFrames, events);
    released += events.size();
    mostWaiting = std::max(mostWaiting, static_cast<int>(scheduler.pendingCount));
    benchmark::DoNotOptimize(events.data());
  }
  const double frames = static_cast<double>(state.iterations()) * kBlockFrames;
  state.counters["ns_per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["events_per_block"] = static_cast<double>(released) / static_cast<double>(state.iterations());
  state.counters["most_waiting"] = mostWaiting;
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
}

void BM_ScheduleBlockEightBusyTracks(benchmark::State& state) { scheduleBlocks(state, busyProject()); }
BENCHMARK(BM_ScheduleBlockEightBusyTracks);

void BM_ScheduleBlockEightRollingTracks(benchmark::State& state) {
  scheduleBlocks(state, rollingProject(static_cast<std::uint16_t>(state.range(0))));
}
BENCHMARK(BM_ScheduleBlockEightRollingTracks)->ArgName("ticks")->Arg(1)->Arg(6)->Arg(24);

void BM_RemoveTrackWhileRolling(benchmark::State& state) {
  const tm::Project project = rollingProject(24);
  tm::Project removed = project;
  tm::removeTrack(removed.part, 0);
  const tm::TrackPlaces places = tm::placesAfterRemoval(project.part, 0);
  // The scheduler at the block that left the most hits waiting.
  auto running = std::make_unique<tm::StepScheduler>();
  auto rolling = std::make_unique<tm::StepScheduler>();
  running->setSampleRate(48000.0);
  running->reset(&project.part);
  std::vector<tm::StepEvent> events;
  events.reserve(256);
  for (int block = 0; block < 400; ++block) {
    tm::scheduleBlock(*running, kBlockFrames, events);
    if (running->pendingCount > rolling->pendingCount) *rolling = *running;
  }
  auto scheduler = std::make_unique<tm::StepScheduler>();
  for (auto _ : state) {
    state.PauseTiming();
    *scheduler = *rolling;
    scheduler->part = &removed.part;
    state.ResumeTiming();
    scheduler->followTracks(places);
    benchmark::DoNotOptimize(scheduler->pendingCount);
  }
  state.counters["waiting_before"] = rolling->pendingCount;
  state.counters["waiting_after"] = scheduler->pendingCount;
}
BENCHMARK(BM_RemoveTrackWhileRolling)->Unit(benchmark::kMicrosecond);

}  // namespace
