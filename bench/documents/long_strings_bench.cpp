// Opens of documents with one long string of each kind a document holds (ids of every section,
// a macro destination's key, names, a tag, a lane's name, a kept member's key and value), grown
// from 10,000 to 100,000 bytes, with and without an id the open repairs in the document: the
// time and the memory each takes should grow with the string, not with its square. The string is
// colons mostly, so that every start of it could name an id, as a destination's key does. The
// open's peak of memory held is a counter beside each time ("peak_bytes", one open, outside the
// timing).
#include "tests/allocation_counter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "documents/project/project_loader.h"
#include "tests/documents/growing_documents.h"

namespace tavi::tm {
namespace {

using namespace growing;

bool open(const std::vector<std::uint8_t>& bytes) {
    auto project = std::make_unique<Project>();
    auto pool = std::make_unique<SamplePool>();
    Diagnostics words;
    return loadProjectBytes(bytes, *project, *pool, nullptr, &words);
}

void timeOpens(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    bool opened = true;
    state.counters["peak_bytes"] = static_cast<double>(test::peakBytesDuring([&] { opened = open(bytes); }));
    if (!opened) state.SkipWithError("open failed");
    for (auto _ : state) benchmark::DoNotOptimize(open(bytes));
}

// A long string where the kind says; arguments: its bytes, and 1 for an id repaired.
void BM_OpenLongString(benchmark::State& state, LongString where) {
    timeOpens(state, documentWithString(where, longText(std::size_t(state.range(0))), state.range(1) != 0));
}

// A macro destination's key of "nope", the argument's count of colons and "cutoff"; the second
// argument 1 for an id repaired.
void BM_OpenColonKey(benchmark::State& state) {
    timeOpens(state, documentWithString(LongString::MacroDestKey, colonKey(std::size_t(state.range(0))),
                                        state.range(1) != 0));
}
BENCHMARK(BM_OpenColonKey)
    ->ArgNames({"colons", "repair"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

#define TAVI_LONG_STRING(kind)                                     \
    BENCHMARK_CAPTURE(BM_OpenLongString, kind, LongString::kind) \
        ->ArgNames({"bytes", "repair"})                            \
        ->ArgsProduct({{10000, 100000}, {0, 1}})                   \
        ->Unit(benchmark::kMillisecond)

TAVI_LONG_STRING(SampleId);
TAVI_LONG_STRING(SoundId);
TAVI_LONG_STRING(VoiceId);
TAVI_LONG_STRING(MacroDestKey);
TAVI_LONG_STRING(SoundName);
TAVI_LONG_STRING(SampleName);
TAVI_LONG_STRING(VoiceName);
TAVI_LONG_STRING(MacroName);
TAVI_LONG_STRING(KitName);
TAVI_LONG_STRING(Tag);
TAVI_LONG_STRING(LaneName);
TAVI_LONG_STRING(KeptKey);
TAVI_LONG_STRING(KeptValue);

}  // namespace
}  // namespace tavi::tm
