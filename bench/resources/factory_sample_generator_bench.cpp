// Cost of rendering every factory asset, as the build does (files aside).

#include <benchmark/benchmark.h>

#include "resources/factory/factory_library.h"
#include "resources/factory/logo_painter.h"
#include "resources/factory/pcm16_wav.h"

namespace {

// The total is zeroed on every pass, so after the loop it holds the encoded size of one library,
// not the sum over all iterations.
void BM_RenderFactoryLibrary(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& file : tavi::factory::renderFactoryLibrary())
      bytes += tavi::factory::encodePcm16Wav(file.sound).size();
    benchmark::DoNotOptimize(bytes);
  }
  // A plain counter, neither a rate nor an average: one pass's size in units of 1,000,000 bytes.
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_RenderFactoryLibrary)->Unit(benchmark::kMillisecond);

void BM_EncodeLogo(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tavi::factory::encodeLogoPng(256));
}
BENCHMARK(BM_EncodeLogo)->Unit(benchmark::kMillisecond);

}  // namespace
