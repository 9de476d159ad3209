#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "documents/project/package.h"
#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "documents/state/record_text.h"
#include "engine/factory/demo_project.h"
#include "engine/samples/sample_loading.h"
#include "engine/samples/wav_codec.h"
#include "storage/sha256.h"
#include "storage/zip/zip_reader.h"
#include "storage/zip/zip_writer.h"
#include "tests/storage/codec_test_support.h"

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

// One second of stereo audio; different variants give different audio.
std::vector<std::uint8_t> secondOfStereo(int variant) {
    std::vector<float> left(kFrames), right(kFrames);
    for (std::int32_t i = 0; i < kFrames; ++i) {
        left[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.001f * static_cast<float>((variant + 1) * i));
        right[static_cast<std::size_t>(i)] = 0.5f * std::cos(0.001f * static_cast<float>((variant + 2) * i));
    }
    return writeWav(left.data(), right.data(), kFrames, 44100.0);
}

// The demo groove with 64 user samples of one second of stereo audio, each different, or all
// of them the same one.
struct BigProject {
    std::unique_ptr<Project> project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    std::size_t assetBytes = 0;
    explicit BigProject(bool shared = false) {
        for (int s = 0; s < kSamples; ++s) {
            const std::vector<std::uint8_t> wav = secondOfStereo(shared ? 0 : s);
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

// What opening the package of 64 distinct samples cannot beat: reading the package once (each
// entry unpacked and each asset's hash checked once) and decoding each sample once.
void BM_ReadPackageAndDecodeOnce(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    {
        BigProject big;
        bytes = serialiseProjectPackage(*big.project, big.pool);
    }
    for (auto _ : state) {
        const std::optional<Package> package = readPackage(bytes, "instance.json", nullptr, ZipLimits{});
        std::size_t frames = 0;
        for (const ZipEntry& asset : package->assets) {
            WavData wav;
            if (readWav(asset.data.data(), asset.data.size(), wav)) frames += static_cast<std::size_t>(wav.frames);
        }
        if (frames != std::size_t(kSamples) * kFrames) state.SkipWithError("package did not read");
    }
}
BENCHMARK(BM_ReadPackageAndDecodeOnce)->Unit(benchmark::kMillisecond);

// 64 slots naming one asset of one second of stereo audio.
void BM_OpenSharedAsset(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    {
        BigProject shared(true);
        bytes = serialiseProjectPackage(*shared.project, shared.pool);
    }
    runOpens(state, [&](Project& project, SamplePool& pool) { return loadProjectBytes(bytes, project, pool); });
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
}
BENCHMARK(BM_OpenSharedAsset)->Unit(benchmark::kMillisecond);

// What the shared-asset open is measured against: one decoding, and the audio and file bytes
// copied into the other 63 slots.
void BM_DecodeOnceAndCopy(benchmark::State& state) {
    const std::vector<std::uint8_t> wav = secondOfStereo(0);
    for (auto _ : state) {
        WavData decoded;
        readWav(wav.data(), wav.size(), decoded);
        std::vector<std::unique_ptr<Sample>> samples;
        for (int s = 0; s < kSamples; ++s) {
            auto sample = std::make_unique<Sample>();
            sample->left = decoded.left;
            sample->right = decoded.right;
            sample->fileBytes = wav;
            samples.push_back(std::move(sample));
        }
        benchmark::DoNotOptimize(samples.data());
    }
}
BENCHMARK(BM_DecodeOnceAndCopy)->Unit(benchmark::kMillisecond);

// A package whose one extra entry unpacks to 256 MiB of zeros: within the limits, so the open
// unpacks it (once) and keeps it for the next save.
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

// ---- Small hostile files that unpack to gigabytes ------------------------------------------

// Eight central records naming one deflated stream of 256 MiB of zeros, read as an archive.
void BM_ReadRecordsSharingOneStream(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = test::recordsSharingOneEntry(
        writeZip({{"e0", std::vector<std::uint8_t>(256u << 20, 0), true}}, nullptr).bytes, 8);
    double peak = 0;
    for (auto _ : state) {
        PeakScope scope;
        const ZipReadResult archive = readZip(bytes.data(), bytes.size(), nullptr, ZipLimits{});
        if (archive.entries.empty()) state.SkipWithError("nothing read");
        peak = scope.megabytes();
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ReadRecordsSharingOneStream)->Unit(benchmark::kMillisecond)->Iterations(2);

// An 8-bit WAV of 4 MiB of silent frames: 16 MiB of floats once decoded.
std::vector<std::uint8_t> bigEightBitWav() {
    const std::uint32_t frames = 4u << 20;
    std::vector<std::uint8_t> wav = writeWav(nullptr, nullptr, 0, 44100.0);
    wav[20] = 1, wav[22] = 1, wav[32] = 1, wav[34] = 8;  // integer PCM, mono, one byte a frame
    for (int i = 0; i < 4; ++i) wav[28 + i] = std::uint8_t(44100u >> (8 * i));
    for (int i = 0; i < 4; ++i) wav[40 + i] = std::uint8_t(frames >> (8 * i));
    for (int i = 0; i < 4; ++i) wav[4 + i] = std::uint8_t((36 + frames) >> (8 * i));
    wav.resize(wav.size() + frames, 128);
    return wav;
}

// 64 slots of a project naming one asset of 4 MiB 8-bit audio (1 GiB once decoded into every
// slot), and the same through an older project's "samples/" entry. Both opens fail.
void BM_OpenSharedAssetOverTheBudget(benchmark::State& state) {
    const std::vector<std::uint8_t> wav = bigEightBitWav();
    std::vector<std::uint8_t> bytes;
    if (state.range(0) == 0) {
        // Saved with a small stand-in whose hash is then swapped for the big asset's.
        BigProject shared(true);
        const std::vector<std::uint8_t> saved = serialiseProjectPackage(*shared.project, shared.pool);
        const std::vector<ZipEntry> entries = readZip(saved.data(), saved.size(), nullptr, ZipLimits{}).entries;
        std::string document(entries[0].data.begin(), entries[0].data.end());
        const std::vector<std::uint8_t>& standIn = shared.pool.samples[0]->fileBytes;
        const std::string from = sha256Hex(standIn.data(), standIn.size());
        const std::string to = sha256Hex(wav.data(), wav.size());
        for (std::size_t at = document.find(from); at != std::string::npos; at = document.find(from, at))
            document.replace(at, from.size(), to);
        bytes = writeZip({{"instance.json", std::vector<std::uint8_t>(document.begin(), document.end()), true},
                          {"assets/" + to, wav, true}},
                         nullptr)
                    .bytes;
    } else {
        std::string names;
        for (int i = 0; i < kSamples; ++i) names += i == 0 ? "\"one.wav\"" : ", \"one.wav\"";
        const std::string project = "{\"samples\": [" + names + "]}";
        bytes = writeZip({{"project.json", std::vector<std::uint8_t>(project.begin(), project.end()), true},
                          {"samples/one.wav", wav, true}},
                         nullptr)
                    .bytes;
    }
    double peak = 0;
    for (auto _ : state) {
        std::unique_ptr<Project> project = std::make_unique<Project>();
        SamplePool pool;
        PeakScope scope;
        benchmark::DoNotOptimize(loadProjectBytes(bytes, *project, pool));
        peak = scope.megabytes();
    }
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_OpenSharedAssetOverTheBudget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tavi::tm

BENCHMARK_MAIN();
