// Cost of the audition inside a project save and open: the demo groove written as a clip
// with its steps extension, and read back through the extension or, after an edit of the
// notes elsewhere, by placing the notes.
#include <benchmark/benchmark.h>

#include "clip/audition_reader.h"
#include "clip/audition_writer.h"
#include "clip/param_values.h"
#include "engine/factory/demo_project.h"
#include "storage/json/json_value.h"

namespace tavi::tm {
namespace {

void BM_WriteDemoAudition(benchmark::State& state) {
    const Project demo = buildDemoProject();
    for (auto _ : state) benchmark::DoNotOptimize(writeAudition(demo.part, slotsInUse(demo)));
}
BENCHMARK(BM_WriteDemoAudition);

void readDemo(benchmark::State& state, bool editNotes) {
    const Project demo = buildDemoProject();
    JsonValue audition = writeAudition(demo.part, slotsInUse(demo));
    if (editNotes) findJsonMember(audition, "notes")->items[0] = makeJsonNumber(0.0);
    for (auto _ : state) {
        Project project = demo;
        Diagnostics findings;
        readAudition(audition, project, &findings, "/audition");
        benchmark::DoNotOptimize(project.part.tracks[0].steps[0].on);
    }
}

void BM_ReadDemoAuditionFromGrid(benchmark::State& state) { readDemo(state, false); }
BENCHMARK(BM_ReadDemoAuditionFromGrid);

void BM_ReadDemoAuditionFromNotes(benchmark::State& state) { readDemo(state, true); }
BENCHMARK(BM_ReadDemoAuditionFromNotes);

}  // namespace
}  // namespace tavi::tm
