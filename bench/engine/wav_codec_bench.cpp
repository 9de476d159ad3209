// Decode throughput of the WAV reader on a 10 MB 24-bit stereo file, the
// largest common shape of user samples; also the float writer for reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/samples/wav_codec.h"

namespace {

using namespace tavi;

constexpr std::size_t kDataBytes = 10u << 20;
constexpr std::size_t kFrameBytes = 6;  // two 24-bit samples

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A 24-bit stereo PCM file of deterministic noise.
std::vector<std::uint8_t> make24BitStereo() {
  const std::uint32_t data = static_cast<std::uint32_t>(kDataBytes / kFrameBytes * kFrameBytes);
  std::vector<std::uint8_t> file;
  file.reserve(44 + data);
  for (const char c : {'R', 'I', 'F', 'F'}) file.push_back(static_cast<std::uint8_t>(c));
  putLe(file, 36 + data, 4);
  for (const char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) file.push_back(static_cast<std::uint8_t>(c));
  putLe(file, 16, 4);
  putLe(file, 1, 2);           // integer PCM
  putLe(file, 2, 2);           // channels
  putLe(file, 48000, 4);
  putLe(file, 48000 * 6, 4);
  putLe(file, 6, 2);
  putLe(file, 24, 2);
  for (const char c : {'d', 'a', 't', 'a'}) file.push_back(static_cast<std::uint8_t>(c));
  putLe(file, data, 4);
  std::uint32_t state = 12345;
  for (std::uint32_t i = 0; i < data; ++i) {
    state = state * 1664525u + 1013904223u;
    file.push_back(static_cast<std::uint8_t>(state >> 24));
  }
  return file;
}

void BM_ReadWav24BitStereo(benchmark::State& state) {
  const std::vector<std::uint8_t> file = make24BitStereo();
  for (auto _ : state) {
    tm::WavData wav;  // fresh buffers each time, as a real load has
    const bool ok = tm::readWav(file.data(), file.size(), wav);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(wav.left.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ReadWav24BitStereo)->Unit(benchmark::kMillisecond);

void BM_WriteWavFloatStereo(benchmark::State& state) {
  const std::vector<float> left(kDataBytes / 8, 0.25f);
  const std::vector<float> right(kDataBytes / 8, -0.25f);
  for (auto _ : state) {
    auto file = tm::writeWav(left.data(), right.data(), static_cast<std::int32_t>(left.size()), 48000.0);
    benchmark::DoNotOptimize(file.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kDataBytes));
}
BENCHMARK(BM_WriteWavFloatStereo)->Unit(benchmark::kMillisecond);

}  // namespace
