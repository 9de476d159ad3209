// Reading archives that unpack one large stream. Eight central records sharing one deflated
// stream of 256 MiB of zeros, read with right and with wrong checksums: compare the two times,
// best with --benchmark_enable_random_interleaving. One entry of 256 MiB: the peak of resident
// memory while it is read, against the entry's size. Archives of many records, at two sizes: the
// time and the peak of resident memory of a read against the file's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench/storage/peak_memory.h"
#include "storage/zip/crc32.h"
#include "storage/zip/zip_reader.h"
#include "storage/zip/zip_writer.h"
#include "tests/storage/codec_test_support.h"
#include "tests/storage/zip/many_records.h"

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

// Resident memory at the peak of one read beyond what was resident before it.
void BM_ReadOneLargeEntryPeakRss(benchmark::State& state) {
    const Bytes& archive = oneLargeEntry();
    double peakMiB = 0.0;
    for (auto _ : state) {
        peakMiB = tavi::tm::bench::peakResidentMiBDuring([&] {
            const tavi::tm::ZipReadResult result = tavi::tm::readZip(archive.data(), archive.size(), nullptr, kLimits);
            if (!result.ok || result.entries.size() != 1 || result.entries[0].data.size() != kEntryBytes)
                state.SkipWithError("unexpected read");
            benchmark::DoNotOptimize(result.entries.data());
        });
    }
    state.counters["peak_rss_MiB"] = peakMiB;
    state.counters["peak_per_entry"] = peakMiB * kMiB / double(kEntryBytes);
}

// Archives of many records at two sizes, ten times apart (`scale` 1 and 10): many small
// deflated notes (1,000 and 10,000); many deflated copies of one document of one name (600 and
// 6,000); and many records all naming one stored entry, with sizes one byte apart and a wrong
// checksum (650 records of an entry of 256 KiB, and 6,500 of one of 2.5 MiB). The time and the
// peak of resident memory of a read of each should grow about as the file does.
enum class ManyRecords { Notes, Copies, OnePlace };

Bytes manyRecords(ManyRecords kind, std::size_t scale) {
    namespace mr = tavi::tm::test::many_records;
    switch (kind) {
        case ManyRecords::Notes: return mr::withNotes({}, 1000 * scale, true);
        case ManyRecords::Copies: return mr::copiesOfOneName("instance.json", mr::smallDocument(3000), 600 * scale);
        case ManyRecords::OnePlace: {
            const Bytes data = tavi::tm::test::randomBytes((256u << 10) * scale, 7);
            return mr::recordsNamingOnePlace(tavi::tm::writeZip({{"entry00000", data, false}}, nullptr).bytes,
                                             650 * scale, {1, true});
        }
    }
    return {};
}

void BM_ReadManyRecords(benchmark::State& state) {
    const Bytes archive = manyRecords(ManyRecords(state.range(0)), std::size_t(state.range(1)));
    const tavi::tm::ZipLimits limits{65535, 0x40000000, 0x80000000};
    double peakMiB = 0.0;
    for (auto _ : state) {
        peakMiB = tavi::tm::bench::peakResidentMiBDuring([&] {
            const tavi::tm::ZipReadResult result = tavi::tm::readZip(archive.data(), archive.size(), nullptr, limits);
            if (!result.ok) state.SkipWithError("unexpected read");
            benchmark::DoNotOptimize(result.entries.data());
        });
    }
    state.counters["archive_MB"] = double(archive.size()) / 1e6;
    state.counters["peak_rss_MiB"] = peakMiB;
}

BENCHMARK(BM_ReadSharedStream)->ArgName("flipped")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadOneLargeEntryPeakRss)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadManyRecords)
    ->ArgNames({"kind", "scale"})
    ->ArgsProduct({{int(ManyRecords::Notes), int(ManyRecords::Copies), int(ManyRecords::OnePlace)}, {1, 10}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
