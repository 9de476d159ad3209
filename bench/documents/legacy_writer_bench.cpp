// The kit snapshot the kit browser takes in every frame in which the project was edited: a
// full part of eight tracks, eight sounds and four macros of eight destinations each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "documents/legacy/legacy_writer.h"
#include "documents/state/project_state.h"
#include "documents/state/record_text.h"
#include "engine/param_catalogue.h"

namespace {

using namespace tavi;

// Every count is set beside the array it covers, and sounds and tracks are filled by one shared
// index, so the part needs at least as many tracks as kSoundsPerPart.
std::unique_ptr<tm::Project> fullPart() {
  std::unique_ptr<tm::Project> project = tm::makeProjectRecord();
  tm::Part& part = project->part;
  tm::copyToField(part.kitName, "Full kit");
  part.numTracks = 8;
  part.accentAmount = 0.3f;
  for (std::size_t i = 0; i < tm::kSoundsPerPart; ++i) {
    tm::Sound& sound = part.sounds[i];
    // Kinds repeat every four sounds: sound 5 gets kind 1. This runs before the params loop, which
    // adds to the values already there.
    tm::resetSound(sound, static_cast<tm::MachineKind>(i % 4));
    tm::copyToField(sound.id, "sound-" + std::to_string(i));
    // The quotes inside the name must be escaped in JSON, so that work is timed too.
    tm::copyToField(sound.name, "Sound \"" + std::to_string(i) + "\"");
    // The offset grows with the index: param 0 keeps its value, param 3 gains 0.370368.
    for (std::size_t p = 0; p < tm::paramCountForKind(sound.machine); ++p) sound.params[p] += 0.123456f * static_cast<float>(p);
    sound.layers.zoneCount = 8;
    sound.velDestCount = 8;
    for (std::uint8_t k = 0; k < 8; ++k) sound.velDests[k] = {k, 0.25f};

    tm::Track& track = part.tracks[i];
    tm::copyToField(track.id, "track-" + std::to_string(i));
    track.soundIndex = static_cast<std::int8_t>(i);
    track.swing = 57.5f;
    // These braces fill the fields by position, so reordering the struct's fields would change
    // what is set here.
    for (tm::TrackLfo& lfo : track.lfos) lfo = {1, 3, 2.5f, 1, 0.5f, 1, 1, 4};
    for (tm::TrackModEnv& env : track.modEnvs) env = {1, 4, 0.01f, 0.02f, 0.3f, -0.4f, 1, 2, 5};
    track.trackRandCount = 8;
    for (std::uint8_t k = 0; k < 8; ++k) track.trackRands[k] = {k, 0.1f};
    for (tm::Step& step : track.steps) step.on = 1;  // cleared by the snapshot, but copied first
  }
  for (tm::Macro& macro : part.macros) {
    tm::copyToField(macro.name, "Macro");
    macro.value = 0.5f;
    macro.destCount = 8;
    for (std::uint8_t d = 0; d < 8; ++d) macro.dests[d] = {d, 2, 0.75f};
  }
  return project;
}

// The project is built once, outside the timing; each pass pays for making the text and freeing
// it.
void BM_KitSnapshot(benchmark::State& state) {
  const std::unique_ptr<tm::Project> project = fullPart();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = tm::kitToLegacyJson(project->part);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // Size of one snapshot, not a sum over the passes.
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_KitSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace
