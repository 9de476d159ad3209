// SHA-256, CRC-32 and inflate side by side with their peers (sha256sum, zlib) on the same
// 64 MiB of mixed data. Compare the bytes_per_second of each pair.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/deflate/inflate.h"
#include "storage/sha256.h"
#include "storage/zip/crc32.h"
#include "tests/storage/codec_test_support.h"

namespace {

using tavi::tm::test::Bytes;

constexpr std::size_t kDataBytes = 64u << 20;

// Built on the first call and shared from then on. Each benchmark fetches it before its timing
// loop, so generating the data is not measured.
const Bytes& mixedData() {
    static const Bytes data = tavi::tm::test::mixedBytes(kDataBytes, 2026);
    return data;
}

// Raw deflate, with no zlib header or checksum, which is why the zlib reader below must open it
// with negative window bits.
const Bytes& zlibStream() {
    static const Bytes stream = tavi::tm::test::zlibDeflateRaw(mixedData(), 6);
    return stream;
}

const std::filesystem::path& dataFile() {
    static const std::filesystem::path path = [] {
        const auto p = std::filesystem::temp_directory_path() / "tavi_codecs_bench.bin";
        tavi::tm::test::writeFile(p, mixedData());
        return p;
    }();
    return path;
}

// Inflate is also credited with its 64 MiB of output, not its compressed input, so each iteration
// counts 67,108,864 bytes in every benchmark.
void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kDataBytes));
}

void BM_Sha256_Ours(benchmark::State& state) {
    const Bytes& data = mixedData();
    for (auto _ : state) benchmark::DoNotOptimize(tavi::tm::sha256Hex(data.data(), data.size()));
    countBytes(state);
}

// The tool as a user runs it: a process reading the file (from the page cache after the first run).
void BM_Sha256_Sha256sum(benchmark::State& state) {
    const std::string command = "sha256sum '" + dataFile().string() + "' > /dev/null";
    // Each iteration also pays for starting a shell and the tool; only the exit status is checked,
    // as the digest is discarded.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
    countBytes(state);
}

void BM_Crc32_Ours(benchmark::State& state) {
    const Bytes& data = mixedData();
    for (auto _ : state) benchmark::DoNotOptimize(tavi::tm::crc32(data.data(), data.size()));
    countBytes(state);
}

void BM_Crc32_Zlib(benchmark::State& state) {
    const Bytes& data = mixedData();
    for (auto _ : state) benchmark::DoNotOptimize(::crc32(0L, data.data(), uInt(data.size())));
    countBytes(state);
}

void BM_Inflate_Ours(benchmark::State& state) {
    const Bytes& stream = zlibStream();
    Bytes out;
    out.reserve(kDataBytes);
    std::string message;
    for (auto _ : state) {
        // Clearing keeps the capacity reserved above, so later iterations do not pay for
        // allocating it again.
        out.clear();
        if (!tavi::tm::inflateData(stream.data(), stream.size(), kDataBytes, out, message))
            state.SkipWithError(message.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    countBytes(state);
}

void BM_Inflate_Zlib(benchmark::State& state) {
    const Bytes& stream = zlibStream();
    Bytes out(kDataBytes);
    for (auto _ : state) {
        z_stream z{};
        // Minus 15 selects raw deflate with a 32 KiB window (2 to the 15th). Setup and teardown
        // are inside the timed loop, since a z_stream is used for one stream here.
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(stream.data());
        z.avail_in = uInt(stream.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        // The output buffer holds the whole result, so a single Z_FINISH call can reach the end of
        // the stream; any other return means it did not. After a failure inflateEnd still runs and
        // frees the state.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    countBytes(state);
}

BENCHMARK(BM_Sha256_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time is essential here: the work happens in a child process, whose CPU time is not
// counted as this process's own. The others use it too, so that the pairs compare alike.
BENCHMARK(BM_Sha256_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Crc32_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Crc32_Zlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Inflate_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
