#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "documents/package.h"
#include "documents/project_loader.h"
#include "documents/project_writer.h"
#include "documents/text_field.h"
#include "engine/demo_project.h"
#include "engine/sample_loading.h"
#include "engine/wav_codec.h"
#include "storage/zip_writer.h"

// Heap accounting for the peak-memory figures: every C++ allocation of the process is counted.
namespace {
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void noteAllocation(void* p) {
    if (p == nullptr) return;
    const std::size_t now = liveBytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    noteAllocation(p);
    return p;
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    if (p != nullptr) liveBytes.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace tavi::tm {
namespace {

constexpr int kSamples = 64;
constexpr std::int32_t kFrames = 44100;  // one second

// Resets the peak to what is live now; the figure reported is how far above that it went.
struct PeakScope {
    std::size_t base = liveBytes.load();
    PeakScope() { peakBytes.store(base); }
    double megabytes() const { return static_cast<double>(peakBytes.load() - base) / (1 << 20); }
};

// The demo groove with 64 user samples of one second of stereo audio, each different.
struct BigProject {
    std::unique_ptr<Project> project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    std::size_t assetBytes = 0;
    BigProject() {
        std::vector<float> left(kFrames), right(kFrames);
        for (int s = 0; s < kSamples; ++s) {
            for (std::int32_t i = 0; i < kFrames; ++i) {
                left[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.001f * static_cast<float>((s + 1) * i));
                right[static_cast<std::size_t>(i)] = 0.5f * std::cos(0.001f * static_cast<float>((s + 2) * i));
            }
            const std::vector<std::uint8_t> wav = writeWav(left.data(), right.data(), kFrames, 44100.0);
            assetBytes += wav.size();
            loadSlotFromWavBytes(pool, s, wav);
            copyToField(project->slots[static_cast<std::size_t>(s)].name, "Sample " + std::to_string(s) + ".wav");
        }
        project->slotCount = kSamples;
        project->seed = 1;
    }
};

std::string benchFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()))).string();
}

// What the goal is measured against: the asset bytes copied twice.
void BM_CopyAssetBytesTwice(benchmark::State& state) {
    BigProject big;
    double peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        std::vector<std::vector<std::uint8_t>> first, second;
        for (const auto& sample : big.pool.samples) first.push_back(sample->fileBytes);
        for (const auto& bytes : first) second.push_back(bytes);
        benchmark::DoNotOptimize(second.data());
        peak = scope.megabytes();
    }
    state.counters["asset_MB"] = static_cast<double>(big.assetBytes) / (1 << 20);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_CopyAssetBytesTwice)->Unit(benchmark::kMillisecond);

// The bytes of the file alone, without the disk.
void BM_SerialiseProject(benchmark::State& state) {
    BigProject big;
    double peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        benchmark::DoNotOptimize(serialiseProjectPackage(*big.project, big.pool).data());
        peak = scope.megabytes();
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_SerialiseProject)->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State& state) {
    BigProject big;
    const std::string path = benchFile("tavi-save-bench");
    double peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        if (!writeProjectFile(path, *big.project, big.pool)) state.SkipWithError("save failed");
        peak = scope.megabytes();
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
    state.counters["peak_MB"] = peak;
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

// One open per iteration into fresh records, with the peak heap it took.
template <typename Open>
void runOpens(benchmark::State& state, Open open) {
    double peak = 0;
    for (auto _ : state) {
        std::unique_ptr<Project> project = std::make_unique<Project>();
        SamplePool pool;
        PeakScope scope;
        if (!open(*project, pool)) state.SkipWithError("open failed");
        peak = scope.megabytes();
    }
    state.counters["peak_MB"] = peak;
}

void BM_OpenProject(benchmark::State& state) {
    const std::string path = benchFile("tavi-open-bench");
    {
        BigProject big;
        writeProjectFile(path, *big.project, big.pool);
    }
    runOpens(state, [&](Project& project, SamplePool& pool) { return loadProjectFile(path, project, pool); });
    std::filesystem::remove(path);
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

// A package whose one extra entry unpacks to 256 MiB of zeros: within the limits, so the format
// sniff and the package reader each unpack it, and the open keeps it for the next save.
void BM_OpenZipBomb(benchmark::State& state) {
    const Project demo = buildDemoProject();
    const std::vector<std::uint8_t> plain = serialiseProjectPackage(demo, SamplePool{});
    const std::vector<std::uint8_t> bomb =
        writeZip({{"instance.json", plain, true}, {"bomb.bin", std::vector<std::uint8_t>(256u << 20, 0), true}},
                 nullptr)
            .bytes;
    runOpens(state, [&](Project& project, SamplePool& pool) { return loadProjectBytes(bomb, project, pool); });
    state.counters["file_MB"] = static_cast<double>(bomb.size()) / (1 << 20);
}
BENCHMARK(BM_OpenZipBomb)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tavi::tm

BENCHMARK_MAIN();
