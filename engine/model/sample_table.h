#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/model/model_limits.h"

namespace tavi::tm {

// What a machine needs to play one slot: plain views into a pool sample.
// An entry with 0 frames is empty and plays as silence.
struct SampleTableEntry {
  const float* left = nullptr;
  std::int32_t frames = 0;
  double sampleRate = 44100.0;
  const float* slices = nullptr;  // fractions of the length; null when none
  std::uint32_t sliceCount = 0;
  const float* right = nullptr;   // null for mono
  float peak = 1.0f;
};

// The 64 slot views that the audio thread reads. Never owns memory: every
// pointer points into a sample of the pool it was built from.
struct SampleTable {
  std::array<SampleTableEntry, kSampleSlotCount> entries{};

  /// Constructs 64 cleared entries.
  SampleTable() = default;

  /// Sets every entry back to its cleared values.
  void clear() { entries.fill(SampleTableEntry{}); }

  const SampleTableEntry& operator[](std::size_t i) const { return entries[i]; }
  SampleTableEntry& operator[](std::size_t i) { return entries[i]; }
};

}  // namespace tavi::tm
