#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "tests/documents/growing_documents.h"

// What the benchmarks of opens and saves share: the demo project's document to grow, its bytes,
// and the open and the save of a file made for a size.

namespace tavi::tm::bench {

using growing::bytesOf;
using growing::demoDocument;

using MakeFile = std::vector<std::uint8_t> (*)(std::size_t);

inline void BM_Open(benchmark::State& state, MakeFile make) {
    const std::vector<std::uint8_t> bytes = make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto project = std::make_unique<Project>();
        SamplePool pool;
        if (!loadProjectBytes(bytes, *project, pool)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(pool.preservedFields.data());
    }
}

inline void BM_Save(benchmark::State& state, MakeFile make) {
    auto project = std::make_unique<Project>();
    SamplePool pool;
    if (!loadProjectBytes(make(static_cast<std::size_t>(state.range(0))), *project, pool)) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(serialiseProjectPackage(*project, pool).data());
}

}  // namespace tavi::tm::bench
