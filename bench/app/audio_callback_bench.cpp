// Cost of one device request of 512 frames at 48 kHz with the demo groove playing: the engine's block, the preview
// check and the jam, interleaved.
#include <benchmark/benchmark.h>
#include <miniaudio.h>

#include <memory>
#include <vector>

#include "app/audio_callback.h"
#include "engine/factory/demo_project.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_slots.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"

namespace {

using namespace tavi;

constexpr double rate = 48000.0;

// Prepares everything as opening the device does, without a device.
void audioCallbackBlock(benchmark::State& bench) {
  const bool jamOn = bench.range(0) != 0;
  tm::useEmbeddedFactorySamples();
  auto host = std::make_unique<EngineHost>();
  auto jam = std::make_unique<tm::FridayJam>();
  auto state = std::make_unique<tm::AudioCallbackState>();
  auto device = std::make_unique<ma_device>();
  host->project = tm::buildDemoProject();
  host->engine.prepare(rate, tm::audioBlockFrames);
  tm::loadFactorySamples(host->project, host->pool);
  host->publishSampleTable();
  host->engine.loadProject(host->project);
  jam->prepare(rate, tm::audioBlockFrames);
  jam->enabled = jamOn ? 1 : 0;
  jam->anytime = 1;
  state->host = host.get();
  state->jam = jam.get();
  device->pUserData = state.get();

  std::vector<float> out(2 * tm::audioBlockFrames);
  for (auto _ : bench) {
    tm::audioCallback(device.get(), out.data(), nullptr, tm::audioBlockFrames);
    benchmark::DoNotOptimize(out.data());
  }
  const double blockSeconds = tm::audioBlockFrames / rate;
  bench.counters["realtime_x"] =
      benchmark::Counter(blockSeconds * static_cast<double>(bench.iterations()), benchmark::Counter::kIsRate);
  bench.SetLabel(jamOn ? "demo groove + jam" : "demo groove");
}
BENCHMARK(audioCallbackBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
