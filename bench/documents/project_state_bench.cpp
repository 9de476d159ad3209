/*
 * Times writing a full project record to pretty-printed JSON text and reading such text back into
 * a record. Both benchmarks build their input with one helper before the timed loop; it returns
 * the project and fills a separate list of sample references, which the writer takes beside the
 * project. The read benchmark makes its own text with the writer and checks once that it reads
 * back without diagnostics before any timing starts.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/edits/unique_ids.h"
#include "engine/param_catalogue.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_writer.h"

namespace tavi::tm {
namespace {

// The largest project the record holds: eight tracks of eight sounds, every step on with
// eight locks, and 64 slots of 64 slices each.
std::unique_ptr<Project> fullProject(std::vector<std::string>& refs) {
    std::unique_ptr<Project> project = makeProjectRecord();
    Part& part = project->part;
    part.numTracks = kTracksPerPart;
    for (std::size_t t = 0; t < kTracksPerPart; ++t) {
        Sound& sound = part.sounds[t];
        // The remainder spreads the machine kinds over the tracks: tracks 0 to 3 get kinds 0 to 3
        // and tracks 4 to 7 repeat them. The reset comes before the steps because their locks copy
        // values out of sound.params.
        resetSound(sound, static_cast<MachineKind>(t % 4));
        copyToField(sound.name, "Sound " + std::to_string(t));
        Track& track = part.tracks[t];
        track.soundIndex = static_cast<std::int8_t>(t);
        for (Step& step : track.steps) {
            step.on = 1;
            step.lockCount = kListCapacity;
            // Entry l pairs index l + 1 with that parameter's own value, so the eight locks cover
            // parameters 1 to 8 and leave out 0.
            for (std::size_t l = 0; l < kListCapacity; ++l)
                step.locks[l] = {static_cast<std::uint8_t>(l + 1), sound.params[l + 1]};
        }
    }
    project->slotCount = kSampleSlotCount;
    for (std::size_t s = 0; s < kSampleSlotCount; ++s) {
        SampleSlot& slot = project->slots[s];
        copyToField(slot.name, "Sample " + std::to_string(s) + ".wav");
        slot.sliceCount = kMaxSlices;
        // Slices ascend evenly from 0 and stay below 1: with 64 of them, slice 1 is 0.015625 and
        // slice 63 is 0.984375.
        for (std::size_t i = 0; i < kMaxSlices; ++i) slot.slices[i] = static_cast<float>(i) / kMaxSlices;
        // One reference is pushed per slot in slot order, so refs[s] belongs to slot s only if the
        // caller passes an empty list.
        refs.push_back("asset:" + std::string(64, 'a'));
    }
    assignUniqueIds(part);
    assignUniqueSampleIds(*project);
    return project;
}

void BM_WriteFullProject(benchmark::State& state) {
    std::vector<std::string> refs;
    const std::unique_ptr<Project> project = fullProject(refs);
    for (auto _ : state) {
        std::string text = toPrettyJson(writeProjectState(*project, refs, StateKind::Project, "0.0.6", ""));
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_WriteFullProject)->Unit(benchmark::kMillisecond);

void BM_ReadFullProject(benchmark::State& state) {
    std::vector<std::string> refs;
    const std::unique_ptr<Project> project = fullProject(refs);
    const std::string text = toPrettyJson(writeProjectState(*project, refs, StateKind::Project, "0.0.6", ""));
    std::unique_ptr<Project> target = makeProjectRecord();
    {
        JsonParser parser(text);
        JsonValue document;
        std::string message;
        std::vector<std::string> readRefs;
        Diagnostics diagnostics;
        // The order of the tests matters: the document is read only after it parsed, and the
        // diagnostics are looked at only after the read had its chance to add to them.
        if (!parseJsonDocument(parser, document, message) ||
            !readInstanceDocument(document, *target, readRefs, &diagnostics) || !diagnostics.empty()) {
            state.SkipWithError("the full project does not read back cleanly");
            return;
        }
    }
    for (auto _ : state) {
        // The parser, document, references and diagnostics are new in each pass, so nothing piles
        // up and their setup and teardown count in the time. The target record is reused, so its
        // allocation does not.
        JsonParser parser(text);
        JsonValue document;
        std::string message;
        parseJsonDocument(parser, document, message);
        std::vector<std::string> readRefs;
        Diagnostics diagnostics;
        benchmark::DoNotOptimize(readInstanceDocument(document, *target, readRefs, &diagnostics));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadFullProject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi::tm
