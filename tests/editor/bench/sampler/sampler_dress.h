#pragma once

// Records, a recorded take and three dressed sounds for the sampler view's
// tests: a sample in window mode, the same sample chopped into slices, and
// a granular sound, as the sampler refresh would give them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/bench/sampler/sampler_view.h"
#include "engine/param_catalogue.h"

namespace tavi::testing {

using Record = ParamWidget::ParamRecord;

/// The record of a machine's parameter at a value, as the refresh builds it.
inline Record samplerRecord(tm::MachineKind kind, const char* id, float value) {
  Record r;
  r.paramIndex = tm::paramIndexById(kind, id);
  r.info = tm::paramInfoAt(kind, r.paramIndex);
  r.value = value;
  r.logScale = std::strcmp(id, "lp") == 0;
  return r;
}

inline int paramOf(tm::MachineKind kind, const char* id) { return tm::paramIndexById(kind, id); }

/// Four drum-like hits in a row, each a decaying tone with a noisy click.
inline std::vector<float> recordedTake(int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames));
  std::uint32_t seed = 987654321u;
  const int hit = frames / 4;
  for (int i = 0; i < frames; ++i) {
    const int k = i / hit, n = i % hit;
    const float t = static_cast<float>(n) / static_cast<float>(hit);
    seed = seed * 1664525u + 1013904223u;
    const float noise = static_cast<float>(seed >> 8) * 0x1p-23f - 1.0f;
    const float tone = std::sin(static_cast<float>(n) * (0.02f + 0.012f * static_cast<float>(k)));
    out[static_cast<std::size_t>(i)] = (0.8f * tone + 0.5f * noise * std::exp(-t * 40.0f)) * std::exp(-t * 5.0f);
  }
  return out;
}

inline SampleView::TogglePill pill(const char* label, tm::MachineKind kind, const char* id, bool on) {
  SampleView::TogglePill p;
  p.label = label;
  p.on = on;
  p.paramIndex = paramOf(kind, id);
  return p;
}

/// The lanes of a sample sound: SPEED, TONE and AMP.
inline void dressSampleLanes(SamplerView& v, float seconds) {
  constexpr auto kind = tm::MachineKind::Sample;
  v.laneMode = 1;
  v.speed.setParams({samplerRecord(kind, "tune", -3.0f)});
  v.speed.duration = seconds;
  v.tone.setParams({samplerRecord(kind, "crush", 9.0f), samplerRecord(kind, "srr", 0.25f),
                    samplerRecord(kind, "lp", 2500.0f)});
  v.amp.setParams({samplerRecord(kind, "attack", 0.03f), samplerRecord(kind, "decay", 1.2f),
                   samplerRecord(kind, "level", 0.85f)});
}

/// A sample sound playing a free window of the take.
inline void dressWindowSound(SamplerView& v, const std::vector<float>& take, float seconds) {
  constexpr auto kind = tm::MachineKind::Sample;
  SampleView& p = v.samplePanel;
  p.title = "SAMPLE";
  p.setParams({samplerRecord(kind, "start", 0.12f), samplerRecord(kind, "end", 0.78f),
               samplerRecord(kind, "fadeIn", 0.15f), samplerRecord(kind, "fadeOut", 0.0f),
               samplerRecord(kind, "gain", 3.5f)});
  p.pills = {pill("LOOP", kind, "loop", true), pill("REV", kind, "reverse", false),
             pill("NORM", kind, "normalize", false)};
  p.mode = SampleView::Window;
  p.isSample = true;
  p.sliceMode = false;
  p.sliceMarkers = nullptr;
  p.sliceCount = 0;
  p.setSample(take.data(), static_cast<int>(take.size()), seconds);
  dressSampleLanes(v, seconds);
}

/// The same sound playing slice `slice` of a marker table.
inline void dressSliceSound(SamplerView& v, const std::vector<float>& take, float seconds,
                            const std::vector<float>& markers, float slice) {
  constexpr auto kind = tm::MachineKind::Sample;
  dressWindowSound(v, take, seconds);
  SampleView& p = v.samplePanel;
  p.setParams({samplerRecord(kind, "slice", slice)});
  p.mode = SampleView::Slices;
  p.sliceMode = true;
  p.sliceMarkers = markers.data();
  p.sliceCount = static_cast<std::uint32_t>(markers.size());
}

/// A granular sound reading the take around a position.
inline void dressGranularSound(SamplerView& v, const std::vector<float>& take, float seconds) {
  constexpr auto kind = tm::MachineKind::Granular;
  SampleView& p = v.samplePanel;
  p.title = "GRAINS";
  p.setParams({samplerRecord(kind, "position", 0.4f), samplerRecord(kind, "spray", 0.12f),
               samplerRecord(kind, "gain", 0.0f)});
  p.pills = {pill("NORM", kind, "normalize", true)};
  p.mode = SampleView::Grains;
  p.isSample = false;
  p.sliceMode = false;
  p.sliceMarkers = nullptr;
  p.sliceCount = 0;
  p.setSample(take.data(), static_cast<int>(take.size()), seconds);
  v.laneMode = 2;
  v.speed.setParams({samplerRecord(kind, "tune", 2.0f), samplerRecord(kind, "spread", 0.4f)});
  v.speed.duration = seconds;
  v.grains.setParams({samplerRecord(kind, "size", 60.0f), samplerRecord(kind, "density", 12.0f)});
  v.amp.setParams({samplerRecord(kind, "attack", 0.004f), samplerRecord(kind, "decay", 0.8f),
                   samplerRecord(kind, "level", 0.9f)});
}

}  // namespace tavi::testing
