#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/project/package.h"
#include "documents/project/project_loader.h"
#include "documents/project/project_writer.h"
#include "engine/factory/demo_project.h"
#include "storage/json/json_value.h"
#include "storage/json/json_writer.h"

// What the benchmarks of opens and saves share: the demo project's document to grow, its bytes,
// and the open and the save of a file made for a size.

namespace tavi::tm::bench {

// The demo project as a save writes it, as a document to add members to.
inline JsonValue demoDocument() {
    const std::vector<std::uint8_t> plain = serialiseProjectPackage(buildDemoProject(), SamplePool{});
    std::optional<JsonValue> document = parseDocumentText(plain, "", nullptr);
    return document ? std::move(*document) : JsonValue{};
}

inline std::vector<std::uint8_t> bytesOf(const JsonValue& document) {
    const std::string text = writeJson(document);
    return {text.begin(), text.end()};
}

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
