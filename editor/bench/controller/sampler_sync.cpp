// The sample and granular sounds' views read back from the project: the
// sample panel in its mode with the slot's audio and markers, its pills, the
// four lanes and the drawer of what no panel shows.
#include <algorithm>
#include <cstring>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/controller/derived_view_data.h"
#include "editor/bench/controller/slice_edits.h"
#include "engine/dsp/core/chain_params.h"
#include "engine/param_catalogue.h"

namespace tavi {

// Ids the machine lacks are skipped, so a widget's records close up and a position in the list of
// ids is not a position in widget.params. Callers can therefore name parameters that only some
// machines have.
void BenchController::bindWidgetParams(ParamWidget& widget, const tm::Sound& sound,
                                       std::initializer_list<const char*> ids) {
  std::vector<ParamWidget::ParamRecord> records;
  for (const char* id : ids) {
    const int p = tm::paramIndexById(sound.machine, id);
    if (p < 0) continue;
    records.push_back({p, tm::paramInfoAt(sound.machine, p), sound.params[static_cast<std::size_t>(p)],
                       std::strcmp(id, "lp") == 0});
  }
  // Must come before the overlay loop, which reads the parameter index of each record from the
  // widget.
  widget.setParams(std::move(records));
  const tm::Part& part = context_->project().part;
  const int t = context_->currentTrack(), step = context_->currentStep();
  // The range tests run first and short-circuit, so a track or step outside the pattern gives
  // false instead of indexing out of bounds.
  const bool stepOn = t >= 0 && t <= 7 && step >= 0 && step < 16 &&
                      part.tracks[static_cast<std::size_t>(t)].steps[static_cast<std::size_t>(step)].on != 0;
  // Stops at the shorter of the two lists, so parameters beyond the overlay places get no summary.
  for (std::size_t i = 0; i < widget.params.size() && i < widget.overlays.size(); ++i)
    widget.overlays[i] = modulationSummary(part, context_->currentSound(), t, step, stepOn, sound.machine,
                                           widget.params[i].paramIndex);
}

// The marker pointer and its count are cleared together, so the panel never holds a count without
// markers behind it.
void BenchController::clearSampleView() {
  SampleView& panel = page_->sampler.samplePanel;
  panel.setSample(nullptr, 0, 0.0f);
  panel.sliceMarkers = nullptr;
  panel.sliceCount = 0;
}

void BenchController::syncSamplerView(const tm::Sound& sound) {
  SamplerView& view = page_->sampler;
  SampleView& panel = view.samplePanel;
  const tm::Project& project = context_->project();
  const bool sample = sound.machine == tm::MachineKind::Sample;
  const int slotParam = tm::paramIndexById(sound.machine, "slot");
  // Adding 0.5 before the cast rounds a value that is not negative to the nearest slot: 4.6
  // becomes 5. A machine without a slot parameter gives -1, which the tests below treat as no
  // sample.
  const int slot = slotParam >= 0 ? static_cast<int>(sound.params[static_cast<std::size_t>(slotParam)] + 0.5f) : -1;
  const auto& samples = context_->pool().samples;
  float seconds = 0.0f;
  if (slot >= 0 && slot < static_cast<int>(samples.size()) && samples[static_cast<std::size_t>(slot)]) {
    const tm::Sample& s = *samples[static_cast<std::size_t>(slot)];
    // 22050 frames at 44100 Hz give 0.5 seconds. An empty sample or a rate of zero gives 0 instead
    // of a division by zero.
    seconds = s.frames >= 1 && s.sampleRate > 0.0 ? static_cast<float>(s.frames / s.sampleRate) : 0.0f;
    panel.setSample(s.left.data(), s.frames, seconds);
  } else {
    panel.setSample(nullptr, 0, 0.0f);
  }
  // Reset before the mode is chosen, since only the slice branch sets them again. Markers from a
  // previous sound would otherwise remain in the other modes.
  panel.sliceMarkers = nullptr;
  panel.sliceCount = 0;
  if (sample && soundValue(sound, "window_mode") >= 0.5f) {
    panel.mode = SampleView::Slices;
    panel.title = "SAMPLE";
    panel.isSample = true;
    panel.sliceMode = true;
    if (slot >= 0 && slot < 64 && project.slots[static_cast<std::size_t>(slot)].sliceCount > 0) {
      // The panel borrows the markers straight from the project's slot, so it sees moved positions
      // at once, but the count beside it is a copy that stays as it is until the next sync.
      panel.sliceMarkers = project.slots[static_cast<std::size_t>(slot)].slices.data();
      panel.sliceCount = project.slots[static_cast<std::size_t>(slot)].sliceCount;
    }
    bindWidgetParams(panel, sound, {"slice"});
  } else if (!sample) {
    panel.mode = SampleView::Grains;
    panel.title = "GRAINS";
    panel.isSample = false;
    panel.sliceMode = false;
    bindWidgetParams(panel, sound, {"position", "spray", "gain"});
  } else {
    panel.mode = SampleView::Window;
    panel.title = "SAMPLE";
    panel.isSample = true;
    panel.sliceMode = false;
    bindWidgetParams(panel, sound, {"start", "end", "fadeIn", "fadeOut", "gain"});
  }
  panel.pills.clear();
  const auto toggle = [&](const char* label, const char* id) {
    const int p = tm::paramIndexById(sound.machine, id);
    // A parameter the machine lacks adds no pill. The pill is on from 0.5 upwards, the same
    // threshold the window mode uses.
    if (p >= 0) panel.pills.push_back({label, sound.params[static_cast<std::size_t>(p)] >= 0.5f, p, {}});
  };
  if (sample) {
    toggle("LOOP", "loop");
    toggle("REV", "reverse");
  }
  toggle("NORM", "normalize");

  // Only the lane that belongs to the machine is bound below: tone for samples, grains for
  // granular sounds. The other one keeps what it was last given, so the lane mode has to agree
  // with the branch.
  view.laneMode = sample ? 1 : 2;
  if (sample)
    bindWidgetParams(view.tone, sound, {"crush", "srr", "lp"});
  else
    bindWidgetParams(view.grains, sound, {"size", "density"});
  bindWidgetParams(view.amp, sound, {"attack", "decay", "level"});
  view.speed.duration = std::max(seconds, 0.0f);
  if (sample)
    bindWidgetParams(view.speed, sound, {"tune"});
  else
    bindWidgetParams(view.speed, sound, {"tune", "spread"});

  // The drawer shows what no sampler panel does; its base is the sound itself.
  ParamDrawer& drawer = page_->drawer;
  drawer.entries.clear();
  for (int i = 0; i < 64; ++i) {
    if (!inSamplerDrawer(sound, i)) continue;
    const tm::ParamInfo info = tm::paramInfoAt(sound.machine, i);
    const float v = sound.params[static_cast<std::size_t>(i)];
    // The range and the value are each passed twice because the entry has separate places for its
    // base, and here the base is the sound's own value.
    drawer.entries.push_back(FaderEntry{i, info.id, "", info.minValue, info.maxValue, info.minValue, info.maxValue, v, v,
                                        static_cast<std::uint8_t>(stepSelected()),
                                        static_cast<std::uint8_t>(info.kind != tm::paramChoice)});
  }
  // Called once the list is complete, after the loop has refilled it.
  drawer.setEntries();
}

}  // namespace tavi
