// Opening a package whose directory lists one name many times over, as a tool that appends to an
// archive again and again leaves it: the records whole (the first read, the others told as left
// out by saves) or all damaged (the first kept as stored, the others told as left out). What the
// open says of each record must cost the same whatever the other records of its name, so ten
// times the records should take about ten times as long.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "engine/factory/demo_project.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_writer.h"

namespace tavi::tm {
namespace {

constexpr char kName[] = "notes/same_name";  // every record's name, as long as each made below

// A package of the demo project and `count` records named kName, each with data of its own;
// with `damaged`, every record's checksum is wrong.
std::vector<std::uint8_t> packageOfOneName(std::size_t count, bool damaged) {
    auto project = std::make_unique<Project>(buildDemoProject());
    SamplePool pool;
    const std::vector<std::uint8_t> document = serialiseProjectPackage(*project, pool);
    std::vector<ZipEntry> entries = {{"instance.json", document, true}};
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        name = "notes/" + std::string(sizeof kName - 7 - name.size(), '0') + name;
        const std::string text = "note " + std::to_string(i);
        entries.push_back({name, std::vector<std::uint8_t>(text.begin(), text.end()), false});
    }
    std::vector<std::uint8_t> zip = writeZip(entries, nullptr).bytes;
    // Every record but the document's takes the one name, in the directory and its local header.
    std::size_t q = readU32LE(zip.data(), zip.size() - 22 + 16);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint16_t length = readU16LE(zip.data(), q + 28);
        if (i > 0) {
            const std::size_t local = readU32LE(zip.data(), q + 42);
            std::copy(kName, kName + length, zip.begin() + std::ptrdiff_t(q + 46));
            std::copy(kName, kName + length, zip.begin() + std::ptrdiff_t(local + 30));
            if (damaged) zip[q + 16] ^= 1;
        }
        q += 46 + length;
    }
    return zip;
}

void BM_OpenRecordsOfOneName(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = packageOfOneName(std::size_t(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        auto project = std::make_unique<Project>(buildDemoProject());
        SamplePool pool;
        Diagnostics diagnostics;
        std::string error;
        if (!loadProjectBytes(bytes, *project, pool, &error, &diagnostics)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(diagnostics.data());
    }
}
BENCHMARK(BM_OpenRecordsOfOneName)
    ->ArgNames({"records", "damaged"})
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi::tm

BENCHMARK_MAIN();
