// Reading archives that unpack one large stream. Eight central records sharing one deflated
// stream of 256 MiB of zeros, read with right and with wrong checksums: compare the two times,
// best with --benchmark_enable_random_interleaving. One entry of 256 MiB: the peak of resident
// memory while it is read, against the entry's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "storage/zip/crc32.h"
#include "storage/zip/zip_reader.h"
#include "storage/zip/zip_writer.h"
#include "tests/storage/codec_test_support.h"

namespace {

using tavi::tm::test::Bytes;

constexpr std::size_t kEntryBytes = 256u << 20;
constexpr int kSharingRecords = 8;
constexpr double kMiB = 1024.0 * 1024.0;
const tavi::tm::ZipLimits kLimits{10000, 0x40000000, 0x80000000};

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

std::uint32_t readU32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// An archive of one deflated entry "e0" of 256 MiB of zeros, about 260 KB: zlib's tightest
// stream, written as a stored entry whose central record is then made to say what it holds
// (the reader takes sizes, method and checksum from there only).
const Bytes& oneLargeEntry() {
    static const Bytes archive = [] {
        Bytes stream;
        std::uint32_t crc = 0;
        {
            const Bytes zeros(kEntryBytes, 0);
            stream = tavi::tm::test::zlibDeflateRaw(zeros, 9);
            crc = tavi::tm::crc32(zeros.data(), zeros.size());
        }
        std::vector<tavi::tm::ZipEntry> entries(1);
        entries[0].name = "e0";
        entries[0].data = std::move(stream);
        Bytes bytes = tavi::tm::writeZip(entries, nullptr).bytes;
        const std::size_t record = readU32(bytes, bytes.size() - 22 + 16);
        bytes[record + 10] = 8;  // deflated
        put32(bytes, record + 16, crc);
        put32(bytes, record + 24, std::uint32_t(kEntryBytes));
        return bytes;
    }();
    return archive;
}

// Eight records naming the one stream; with `flipped`, every record's checksum is one bit off.
Bytes sharedStream(bool flipped) {
    Bytes archive = tavi::tm::test::recordsSharingOneEntry(oneLargeEntry(), kSharingRecords);
    if (!flipped) return archive;
    std::size_t q = readU32(archive, archive.size() - 22 + 16);
    for (int i = 0; i < kSharingRecords; ++i) {
        archive[q + 16] ^= 1;
        q += 46 + (archive[q + 28] | archive[q + 29] << 8) + (archive[q + 30] | archive[q + 31] << 8) +
             (archive[q + 32] | archive[q + 33] << 8);
    }
    return archive;
}

void BM_ReadSharedStream(benchmark::State& state) {
    const bool flipped = state.range(0) != 0;
    const Bytes archive = sharedStream(flipped);
    std::size_t warnings = 0;
    for (auto _ : state) {
        tavi::tm::Diagnostics diagnostics;
        const tavi::tm::ZipReadResult result = tavi::tm::readZip(archive.data(), archive.size(), &diagnostics, kLimits);
        if (!result.ok || result.entries.size() != (flipped ? 0u : 1u)) state.SkipWithError("unexpected read");
        warnings = diagnostics.size();
        benchmark::DoNotOptimize(result.entries.data());
    }
    state.counters["archive_KB"] = double(archive.size()) / 1000.0;
    state.counters["warnings"] = double(warnings);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); 0 where there is none.
double statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0) return std::stod(line.substr(field.size() + 1));
    return 0.0;
}

// Resident memory at the peak of one read beyond what was resident before it. Writing 5 to
// clear_refs starts the kernel's high-water mark again from the present.
void BM_ReadOneLargeEntryPeakRss(benchmark::State& state) {
    const Bytes& archive = oneLargeEntry();
    double peakMiB = 0.0;
    for (auto _ : state) {
        const double before = statusKb("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";
        {
            const tavi::tm::ZipReadResult result = tavi::tm::readZip(archive.data(), archive.size(), nullptr, kLimits);
            if (!result.ok || result.entries.size() != 1 || result.entries[0].data.size() != kEntryBytes)
                state.SkipWithError("unexpected read");
            benchmark::DoNotOptimize(result.entries.data());
        }
        peakMiB = (statusKb("VmHWM") - before) / 1024.0;
    }
    state.counters["peak_rss_MiB"] = peakMiB;
    state.counters["peak_per_entry"] = peakMiB * kMiB / double(kEntryBytes);
}

BENCHMARK(BM_ReadSharedStream)->ArgName("flipped")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadOneLargeEntryPeakRss)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
