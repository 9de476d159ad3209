// One note of the drum (per body), sample and granular machines at 48 kHz in
// 512-frame blocks, the way a voice renders it. The "x_realtime" counter is
// seconds of audio per second of CPU: the real-time factor of one voice.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/dsp/drum/drum_machine.h"
#include "engine/dsp/drum/drum_param.h"
#include "engine/dsp/drum/wavetable_bank.h"
#include "engine/dsp/machines/granular_machine.h"
#include "engine/dsp/machines/sample_machine.h"

namespace tavi::tm {
namespace {

constexpr double sampleRate = 48000.0;
constexpr int blockFrames = 512;
constexpr int noteFrames = 48000;  // one second per iteration

void countRealtime(benchmark::State& state) {
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * noteFrames / sampleRate,
                                                    benchmark::Counter::kIsRate);
}

// Renders one second of `machine` from a trigger, block by block.
template <typename M>
void playNote(M& machine, const ParamLayers& layers, bool stereo) {
  float left[blockFrames];
  float right[blockFrames];
  machine.trigger(60.0f, 1.0f);
  for (int start = 0; start < noteFrames; start += blockFrames) {
    const int frames = std::min(blockFrames, noteFrames - start);
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    if (stereo) {
      machine.renderStereo(left, right, frames, layers);
    } else {
      machine.render(left, frames, layers);
    }
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
  }
}

// A test tone in slot 0 for the sample-reading machines and bodies.
struct ToneTable {
  std::vector<float> tone;
  SampleTable table;
  ToneTable() : tone(96000) {
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(0.05 * i));
    table[0].left = tone.data();
    table[0].frames = static_cast<std::int32_t>(tone.size());
    table[0].sampleRate = 48000.0;
  }
};

// range(0): body type; range(1): 1 stereo with both exciters widened.
// Both exciters play (hiss through the pink filter and a noise burst) and the
// distortion sits in the body, so this is a busy note, not a bare body.
void drumNote(benchmark::State& state) {
  const ToneTable tones;
  ParamLayers layers;
  for (int i = 0; i < drumParamCount; ++i) layers.rows[0][i] = drumParams[i].defaultValue;
  const auto set = [&](int p, float v) { layers.rows[0][p] = v; };
  set(drumResType, static_cast<float>(state.range(0)));
  set(drumResDecay, 4.0f);  // rings for the whole second
  set(drumResTone, 0.6f);
  set(drumResAux1, 0.5f);
  set(drumResAux2, 0.5f);
  set(drumExc1Base + 0, 6.0f);  // hiss
  set(drumExc1Base + 2, 0.5f);
  set(drumExc1Base + 3, 0.8f);
  set(drumExc1Base + 4, 0.5f);  // pink
  set(drumExc2Base + 0, 3.0f);  // noise burst
  set(drumExc2Base + 2, 0.5f);
  set(drumExc2Base + 3, 0.8f);
  set(drumExc1Width, state.range(1) != 0 ? 0.7f : 0.0f);
  set(drumExc2Width, state.range(1) != 0 ? 0.7f : 0.0f);
  auto drum = std::make_unique<DrumMachine>();
  drum->prepare(sampleRate);
  drum->sampleTable = &tones.table;
  wavetableBank();  // its one-time build is measured on its own below
  for (auto _ : state) playNote(*drum, layers, state.range(1) != 0);
  countRealtime(state);
}
BENCHMARK(drumNote)
    ->ArgNames({"body", "stereo"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8}, {0}})
    ->Args({3, 1})
    ->Args({6, 1})
    ->Unit(benchmark::kMillisecond);

// range(0): 1 looped with crush, rate reduction and low-pass on; range(1): stereo.
void sampleNote(benchmark::State& state) {
  const ToneTable tones;
  ParamLayers layers;
  for (int i = 0; i < sampleParamCount; ++i) layers.rows[0][i] = sampleParams[i].defaultValue;
  layers.rows[0][SampleMachine::paramTune] = 3.0f;
  if (state.range(0) != 0) {
    layers.rows[0][SampleMachine::paramLoop] = 1.0f;
    layers.rows[0][SampleMachine::paramCrush] = 8.0f;
    layers.rows[0][SampleMachine::paramSrr] = 0.3f;
    layers.rows[0][SampleMachine::paramLp] = 3000.0f;
    layers.rows[0][SampleMachine::paramFadeIn] = 0.1f;
  }
  auto machine = std::make_unique<SampleMachine>();
  machine->prepare(sampleRate);
  machine->sampleTable = &tones.table;
  for (auto _ : state) playNote(*machine, layers, state.range(1) != 0);
  countRealtime(state);
}
BENCHMARK(sampleNote)->ArgNames({"effects", "stereo"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// range(0): grain density in Hz, with 200 ms grains (20 overlap at 100 Hz).
void granularNote(benchmark::State& state) {
  const ToneTable tones;
  ParamLayers layers;
  for (int i = 0; i < granularParamCount; ++i) layers.rows[0][i] = granularParams[i].defaultValue;
  layers.rows[0][GranularMachine::paramDensity] = static_cast<float>(state.range(0));
  layers.rows[0][GranularMachine::paramSize] = 200.0f;
  layers.rows[0][GranularMachine::paramSpray] = 0.3f;
  layers.rows[0][GranularMachine::paramSpread] = 0.3f;
  layers.rows[0][GranularMachine::paramDecay] = 8.0f;
  auto machine = std::make_unique<GranularMachine>();
  machine->prepare(sampleRate);
  machine->sampleTable = &tones.table;
  for (auto _ : state) playNote(*machine, layers, true);
  countRealtime(state);
}
BENCHMARK(granularNote)->ArgName("density")->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// The wavetable bank's one-time build, which the first wavetable note pays.
void wavetableBankBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto bank = std::make_unique<WavetableBank>();
    benchmark::DoNotOptimize(bank->data.data());
  }
}
BENCHMARK(wavetableBankBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi::tm
