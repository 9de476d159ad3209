// Opening and saving packages of many records, at two sizes ten times apart: the demo project
// beside many small deflated notes (1,000 and 10,000), as a folder of notes added to a package
// leaves it; and many deflated copies of the demo project's document, all named as the document
// (600 and 6,000). The time and the peak of resident memory should grow about as the file does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/storage/peak_memory.h"
#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "engine/factory/demo_project.h"
#include "tests/storage/zip/many_records.h"

namespace tavi::tm {
namespace {

namespace mr = test::many_records;

enum class Package { Notes, Copies };

std::vector<std::uint8_t> package(Package kind, std::size_t scale) {
    const std::vector<std::uint8_t> document = serialiseProjectPackage(buildDemoProject(), SamplePool{});
    if (kind == Package::Copies) return mr::copiesOfOneName("instance.json", document, 600 * scale);
    return mr::withNotes({{"instance.json", document, true}}, 1000 * scale, true);
}

void BM_OpenAndSaveManyRecords(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = package(Package(state.range(0)), std::size_t(state.range(1)));
    double peakMiB = 0.0;
    for (auto _ : state) {
        peakMiB = bench::peakResidentMiBDuring([&] {
            auto project = std::make_unique<Project>();
            SamplePool pool;
            std::string error;
            if (!loadProjectBytes(bytes, *project, pool, &error)) state.SkipWithError(error.c_str());
            benchmark::DoNotOptimize(serialiseProjectPackage(*project, pool).data());
        });
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    state.counters["peak_rss_MiB"] = peakMiB;
}
BENCHMARK(BM_OpenAndSaveManyRecords)
    ->ArgNames({"kind", "scale"})
    ->ArgsProduct({{int(Package::Notes), int(Package::Copies)}, {1, 10}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tavi::tm

BENCHMARK_MAIN();
