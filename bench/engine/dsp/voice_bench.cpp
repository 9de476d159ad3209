// Sixteen drum voices kept busy the way a full kit plays them: a new note on
// every voice each 16th at 120 bpm, two LFOs and two modulation envelopes per
// voice, rendered in stereo 512-frame blocks on the 8-frame control grid; with
// "effects" a resonant filter and the room run on every voice too, and
// "backwards" plays every note reversed (each note rendered one second ahead).
// "x_realtime" is seconds of audio per second of CPU for all sixteen together.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/drum/drum_param.h"
#include "engine/dsp/voice/voice.h"

namespace tavi::tm {
namespace {

constexpr double sampleRate = 48000.0;
constexpr int blockFrames = 512;
constexpr int secondFrames = 48000;
constexpr int sixteenthFrames = 6000;  // a 16th note at 120 bpm
constexpr int voiceCount = 16;

std::unique_ptr<Voice> busyDrumVoice(int index, bool effects, bool backwards) {
  auto v = std::make_unique<Voice>();
  v->prepare(sampleRate);
  v->selectMachine(static_cast<std::uint8_t>(MachineKind::Drum));
  float* base = v->params.rows[0];
  base[drumResType] = static_cast<float>(1 + index % 8);  // every body model in turn
  base[drumExc1Base + 3] = 0.8f;                          // exciter level
  base[drumExc1Width] = 0.5f;
  if (effects) {
    base[drumParamCount + chainFltCutoff] = 3000.0f;
    base[drumParamCount + chainFltReso] = 0.4f;
    base[drumParamCount + chainSpaceMix] = 0.3f;
  }
  base[drumParamCount + chainVoiceRev] = backwards ? 1.0f : 0.0f;
  v->resetLiveParams();

  TrackLfo lfo;
  lfo.on = 1;
  lfo.dest = drumResTune;
  lfo.depth = 0.1f;
  lfo.rate = 3.0f;
  v->setLfo(0, lfo);
  lfo.dest = drumParamCount + chainFltCutoff;
  lfo.shape = 1;
  lfo.rate = 0.7f;
  v->setLfo(1, lfo);
  TrackModEnv env;
  env.on = 1;
  env.dest = drumResTone;
  env.depth = 0.5f;
  env.decay = 0.3f;
  v->setModEnv(0, env);
  env.dest = drumParamCount + chainFltCutoff;
  env.depth = -0.2f;
  env.attack = 0.01f;
  v->setModEnv(1, env);
  return v;
}

void BM_SixteenBusyDrumVoices(benchmark::State& state) {
  const bool effects = state.range(0) != 0;
  const bool backwards = state.range(1) != 0;
  std::vector<std::unique_ptr<Voice>> voices;
  for (int i = 0; i < voiceCount; ++i) voices.push_back(busyDrumVoice(i, effects, backwards));
  std::vector<float> left(blockFrames), right(blockFrames), mixLeft(blockFrames), mixRight(blockFrames);
  long clock = 0;
  for (auto _ : state) {
    for (int start = 0; start < secondFrames; start += blockFrames) {
      const int frames = std::min(blockFrames, secondFrames - start);
      std::fill(mixLeft.begin(), mixLeft.end(), 0.0f);
      std::fill(mixRight.begin(), mixRight.end(), 0.0f);
      // Notes fall on the block that holds the 16th; close enough for a cost measure.
      const bool noteDue = clock % sixteenthFrames + frames > sixteenthFrames || clock % sixteenthFrames == 0;
      for (auto& v : voices) {
        if (noteDue) v->startNote(60.0f, 0.9f);
        std::fill(left.begin(), left.begin() + frames, 0.0f);
        std::fill(right.begin(), right.begin() + frames, 0.0f);
        v->renderStereo(left.data(), right.data(), frames);
        for (int i = 0; i < frames; ++i) {
          mixLeft[i] += left[i];
          mixRight[i] += right[i];
        }
      }
      clock += frames;
      benchmark::DoNotOptimize(mixLeft.data());
      benchmark::DoNotOptimize(mixRight.data());
    }
  }
  state.counters["x_realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) * secondFrames / sampleRate,
                                                    benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SixteenBusyDrumVoices)
    ->ArgNames({"effects", "backwards"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi::tm
