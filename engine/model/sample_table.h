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

// The 64 slot views that the audio thread reads. The audio they point at
// belongs to the pool it was built from; the slice positions are the table's
// own, so rebuilding the idle table never writes what the published one
// shows. The storage is fixed, so a published table's pointers never move.
struct SampleTable {
  using SliceList = std::array<float, kMaxSlices>;

  std::array<SampleTableEntry, kSampleSlotCount> entries{};
  std::array<SliceList, kSampleSlotCount> sliceStorage{};  // entry i's `slices` point into row i

  /// Constructs 64 cleared entries.
  SampleTable() = default;
  /// Copies the views; slice positions held by `other` are copied and viewed here.
  SampleTable(const SampleTable& other) : entries(other.entries), sliceStorage(other.sliceStorage) {
    rebaseSlicesFrom(other);
  }
  /// Same as the copy constructor.
  SampleTable& operator=(const SampleTable& other) {
    if (this != &other) {
      entries = other.entries;
      sliceStorage = other.sliceStorage;
      rebaseSlicesFrom(other);
    }
    return *this;
  }

  /// Sets every entry back to its cleared values.
  void clear() { entries.fill(SampleTableEntry{}); }

  const SampleTableEntry& operator[](std::size_t i) const { return entries[i]; }
  SampleTableEntry& operator[](std::size_t i) { return entries[i]; }

 private:
  // A copy that kept pointing into `other` would read positions that the
  // next rebuild of `other` overwrites, or that die with it.
  void rebaseSlicesFrom(const SampleTable& other) {
    for (std::size_t i = 0; i < kSampleSlotCount; ++i)
      if (entries[i].slices == other.sliceStorage[i].data()) entries[i].slices = sliceStorage[i].data();
  }
};

}  // namespace tavi::tm
