// Whole-engine blocks at 48 kHz in 512-frame blocks, one second of audio per
// iteration. "demo" plays the demo groove; "worstCase" keeps all 16 voices of
// 8 tracks sounding the heaviest drum body (FM, both exciters busy, a
// four-second ring) through every chain stage with the room on: each track's
// A voice is hit on every step while its B voice rings out the note that a
// sound change handed to it. "x_realtime" is seconds of audio per second of
// CPU; "voices" is how many voices were sounding at the end. "rollingDemo"
// plays the demo's sounds on eight tracks of thirty-second triplets whose
// every step fires 32 retrig hits a step apart, which run on to the loop's
// end: the groove that keeps the most hits waiting in the sequencer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/drum/drum_param.h"
#include "engine/edits/unique_ids.h"
#include "engine/factory/demo_project.h"
#include "engine/host/engine.h"
#include "engine/param_catalogue.h"

namespace tavi::tm {
namespace {

constexpr double sampleRate = 48000.0;
constexpr int blockFrames = 512;
constexpr int blocksPerSecond = 94;  // 48,128 frames
constexpr float fmBody = 7.0f;

void countRealtime(benchmark::State& state) {
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * blocksPerSecond * blockFrames / sampleRate, benchmark::Counter::kIsRate);
}

int soundingVoices(const Engine& engine) {
  return static_cast<int>(std::count_if(engine.voices.begin(), engine.voices.end(),
                                        [](const Voice& v) { return v.active != 0; }));
}

void renderSecond(Engine& engine, std::vector<float>& left, std::vector<float>& right) {
  const ProcessContext context;
  for (int b = 0; b < blocksPerSecond; ++b) engine.process(left.data(), right.data(), blockFrames, context);
  benchmark::DoNotOptimize(left.data());
}

void demo(benchmark::State& state) {
  auto engine = std::make_unique<Engine>();
  engine->prepare(sampleRate, blockFrames);
  std::vector<float> left(blockFrames), right(blockFrames);
  for (auto _ : state) renderSecond(*engine, left, right);
  countRealtime(state);
  state.counters["voices"] = soundingVoices(*engine);
}

Sound heaviestDrum() {
  Sound sound;
  resetSound(sound, MachineKind::Drum);
  float* p = sound.params.data();
  p[drumResType] = fmBody;
  p[drumResDecay] = 4.0f;
  p[drumResTone] = 0.6f;
  p[drumResAux1] = 0.5f;
  p[drumResAux2] = 0.5f;
  p[drumExc1Base + 0] = 6.0f;  // hiss through the pink filter
  p[drumExc1Base + 2] = 0.5f;
  p[drumExc1Base + 3] = 0.8f;
  p[drumExc1Base + 4] = 0.5f;
  p[drumExc2Base + 0] = 3.0f;  // noise burst
  p[drumExc2Base + 2] = 0.5f;
  p[drumExc2Base + 3] = 0.8f;
  p[drumExc1Width] = 0.7f;
  p[drumExc2Width] = 0.7f;
  float* chain = p + drumParamCount;
  chain[chainTsAttack] = 0.5f;
  chain[chainTsSustain] = -0.3f;
  chain[chainFltCutoff] = 3000.0f;
  chain[chainFltReso] = 0.4f;
  chain[chainFxDrive] = 4.0f;
  chain[chainFxShape] = 1.0f;
  chain[chainFxCrush] = 10.0f;
  chain[chainFxSrr] = 0.3f;
  chain[chainFlt2Cutoff] = 8000.0f;
  chain[chainFlt2Reso] = 0.3f;
  chain[chainFlt2Type] = 1.0f;
  chain[chainSpaceMix] = 0.4f;
  chain[chainSpaceSize] = 0.8f;
  return sound;
}

void worstCase(benchmark::State& state) {
  Project project{};
  Part& part = project.part;
  part.numTracks = 8;
  for (int t = 0; t < 8; ++t) {
    part.sounds[static_cast<std::size_t>(t)] = heaviestDrum();
    Track& track = part.tracks[static_cast<std::size_t>(t)];
    track.soundIndex = static_cast<std::int8_t>(t);
    for (Step& s : track.steps) s.on = 1;
  }
  auto engine = std::make_unique<Engine>();
  engine->prepare(sampleRate, blockFrames);
  engine->loadProject(project);
  std::vector<float> left(blockFrames), right(blockFrames);
  renderSecond(*engine, left, right);  // every A voice is sounding now

  int round = 0;
  for (auto _ : state) {
    // Swap every track to another (equally heavy) sound: the ringing note
    // moves to the B voice and the A voice starts the new one.
    ++round;
    for (int t = 0; t < 8; ++t) {
      Track& track = engine->project.part.tracks[static_cast<std::size_t>(t)];
      track.soundIndex = static_cast<std::int8_t>((t + round) % 8);
      StepEvent e;
      e.track = t;
      e.step = &track.steps[0];
      e.velocity = 1.0f;
      e.isTrigger = 1;
      engine->handleEvent(e);
    }
    renderSecond(*engine, left, right);
  }
  countRealtime(state);
  state.counters["voices"] = soundingVoices(*engine);
}

void rollingDemo(benchmark::State& state) {
  Project project = buildDemoProject();
  Part& part = project.part;
  for (int t = 0; t < 8; ++t) {
    Track& track = part.tracks[static_cast<std::size_t>(t)];
    if (t >= part.numTracks) track = part.tracks[static_cast<std::size_t>(t % part.numTracks)];
    track.rate = 5;
    for (Step& s : track.steps) {
      s.on = 1;
      s.retrigCount = 32;
      s.rateTicks = 24;
    }
  }
  part.numTracks = 8;
  assignUniqueIds(part);
  auto engine = std::make_unique<Engine>();
  engine->prepare(sampleRate, blockFrames);
  engine->loadProject(project);
  std::vector<float> left(blockFrames), right(blockFrames);
  for (auto _ : state) renderSecond(*engine, left, right);
  countRealtime(state);
  state.counters["voices"] = soundingVoices(*engine);
}

BENCHMARK(demo)->Unit(benchmark::kMillisecond);
BENCHMARK(rollingDemo)->Unit(benchmark::kMillisecond);
BENCHMARK(worstCase)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi::tm
