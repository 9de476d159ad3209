// One VA note through the voice chain, as a voice renders it: 512-frame blocks
// at 48 kHz. The "x_realtime" counter is seconds of audio per second of CPU.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "engine/dsp/chain/voice_chain.h"
#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/machines/va_machine.h"

namespace tavi::tm {
namespace {

constexpr double sampleRate = 48000.0;
constexpr int blockFrames = 512;
constexpr int noteFrames = 48000;  // one second per iteration
// Chain parameters follow the machine's own in the same row, so chain parameter j sits at
// vaParamCount + j. The chain's process calls get this same offset and must agree with it.
constexpr int base = vaParamCount;

void setChain(ParamLayers& layers, int row, float v) { layers.rows[0][base + row] = v; }

// Builds the values in layer row 0: defaults for machine and chain first, then the overrides,
// which the default loops would wipe out if they ran later. With allStagesOn false, driveShape has
// no effect.
ParamLayers noteLayers(bool allStagesOn, float driveShape) {
  ParamLayers layers;
  for (int i = 0; i < vaParamCount; ++i) layers.rows[0][i] = vaParams[i].defaultValue;
  for (int j = 0; j < chainParamCount(); ++j) layers.rows[0][base + j] = chainParams[j].defaultValue;
  layers.rows[0][VaMachine::paramDecay] = 4.0f;  // the note lasts the whole second
  if (allStagesOn) {
    setChain(layers, chainTsAttack, 0.5f);
    setChain(layers, chainTsSustain, -0.3f);
    setChain(layers, chainFltCutoff, 3000.0f);
    setChain(layers, chainFltReso, 0.3f);
    setChain(layers, chainAmpAttack, 0.005f);
    setChain(layers, chainAmpHold, 0.1f);
    setChain(layers, chainAmpDecay, 2.0f);
    setChain(layers, chainFxDrive, 3.0f);
    setChain(layers, chainFxShape, driveShape);
    setChain(layers, chainFxCrush, 12.0f);
    setChain(layers, chainFxSrr, 0.2f);
    setChain(layers, chainFlt2Cutoff, 200.0f);
    setChain(layers, chainFlt2Type, 1.0f);
    setChain(layers, chainSpaceSize, 0.6f);
    setChain(layers, chainSpaceMix, 0.3f);
    setChain(layers, chainSpaceDamp, 0.4f);
  }
  return layers;
}

// range(0): 1 every chain stage on, 0 all idle; range(1): 1 stereo, 0 mono;
// range(2): the drive curve (0 cubic, 1 tanh, 2 fold).
void vaVoice(benchmark::State& state) {
  const bool allStagesOn = state.range(0) != 0;
  const bool stereo = state.range(1) != 0;
  // Built once and only read afterwards, so filling the parameters is not part of the measured
  // time.
  const ParamLayers layers = noteLayers(allStagesOn, static_cast<float>(state.range(2)));
  auto va = std::make_unique<VaMachine>();
  auto chain = std::make_unique<VoiceChain>();
  va->prepare(sampleRate);
  chain->prepare(sampleRate);
  float left[blockFrames];
  float right[blockFrames];
  for (auto _ : state) {
    // Each iteration starts a new note on the same two objects, so the trigger and the level reset
    // have to come before the first block.
    va->trigger(60.0f, 1.0f);
    chain->resetLevels();
    for (int start = 0; start < noteFrames; start += blockFrames) {
      // 48000 is not a multiple of 512: 93 full blocks cover 47616 frames and the last block has
      // 384. Without the minimum the note would run past one second and the counter below would be
      // wrong.
      const int frames = std::min(blockFrames, noteFrames - start);
      // The buffer still holds the previous block's processed output, so it is cleared before the
      // machine renders into it.
      std::fill(left, left + frames, 0.0f);
      if (stereo) {
        std::fill(right, right + frames, 0.0f);
        va->renderStereo(left, right, frames, layers);
        // The chain works on the buffers the machine has just filled, so it must run second and
        // with the same frame count.
        chain->processStereo(left, right, frames, layers, base);
      } else {
        va->render(left, frames, layers);
        chain->processMono(left, frames, layers, base);
      }
      chain->updateTail();
      benchmark::DoNotOptimize(left);
      benchmark::DoNotOptimize(right);
    }
  }
  // Iterations times one second of audio, which kIsRate divides by the measured time: 200 notes in
  // 0.5 s give 400.
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * noteFrames / sampleRate,
                                                    benchmark::Counter::kIsRate);
}

// The idle chain runs in mono and stereo with shape 0, since the shape is ignored there. The
// curves are compared only in stereo with every stage on, where the last three rows differ in
// nothing else.
BENCHMARK(vaVoice)
    ->ArgNames({"stages_on", "stereo", "shape"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 2})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi::tm
