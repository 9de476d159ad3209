// Opening a package whose directory lists one name many times over, as a tool that appends to an
// archive again and again leaves it: the records whole (the first read, the others told as left
// out by saves) or all damaged (the first kept as stored, the others told as left out). What the
// open says of each record must cost the same whatever the other records of its name, so ten
// times the records should take about ten times as long.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "documents/project/project_loader.h"
#include "engine/factory/demo_project.h"
#include "tests/documents/growing_documents.h"

namespace tavi::tm {
namespace {

using growing::packageOfOneName;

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
