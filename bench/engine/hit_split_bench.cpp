// Cost of finding the split point of a recorded hit (the analysis of a
// one-second and a ten-second sound) and of a whole split of a stereo slot,
// which the samples page runs on the user-interface thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/samples/hit_split.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/slot_split.h"
#include "engine/samples/wav_codec.h"

namespace {

using namespace tavi;

constexpr double kRate = 44100.0;

// Deterministic noise that falls by 60 dB per second, like a long cymbal.
std::vector<float> decayingNoise(std::int32_t frames, unsigned seed) {
  std::minstd_rand rng(seed);
  std::vector<float> x(static_cast<std::size_t>(frames));
  for (std::int32_t i = 0; i < frames; ++i) {
    const double white = static_cast<double>(rng()) / std::minstd_rand::max() * 2.0 - 1.0;
    x[static_cast<std::size_t>(i)] = static_cast<float>(white * std::pow(10.0, -3.0 * i / kRate));
  }
  return x;
}

void BM_AnalyseHitSplit(benchmark::State& state) {
  const auto frames = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> x = decayingNoise(frames, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tm::analyseHitSplit(x.data(), frames, kRate, tm::HitSplitSettings{}));
  }
  state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_AnalyseHitSplit)->Arg(44100)->Arg(441000)->Unit(benchmark::kMicrosecond);

void BM_SplitStereoSlot(benchmark::State& state) {
  constexpr std::int32_t kFrames = 44100;
  const std::vector<float> left = decayingNoise(kFrames, 2);
  const std::vector<float> right = decayingNoise(kFrames, 3);
  const std::vector<std::uint8_t> file = tm::writeWav(left.data(), right.data(), kFrames, kRate);
  for (auto _ : state) {
    state.PauseTiming();
    tm::SamplePool pool;
    tm::Project project;
    tm::addPoolSampleFromWav(pool, std::vector<std::uint8_t>(file));
    std::strcpy(project.slots[0].name, "crash.wav");
    state.ResumeTiming();
    benchmark::DoNotOptimize(tm::splitSlot(pool, project, 0));
  }
}
BENCHMARK(BM_SplitStereoSlot)->Unit(benchmark::kMicrosecond);

}  // namespace
