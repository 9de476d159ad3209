#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/model_limits.h"

namespace tavi::tm {

// One decoded sample of the pool: its audio, its peak and the file bytes it
// was decoded from. A fresh record (0 frames) is an empty place holder.
// Lives on the heap, owned by the pool, so its buffers stay put while the
// pointer array around it grows.
struct Sample {
  std::vector<float> left;   // left or only channel, `frames` values
  std::vector<float> right;  // empty for mono
  double sampleRate = 44100.0;
  std::int32_t frames = 0;
  float peak = 1.0f;  // largest |value|; 1.0 when silent
  std::vector<std::uint8_t> fileBytes;
  // The slot's slice positions as of the last table build. Tables keep
  // their own copies, so this list may change while one is published.
  std::vector<float> slices;

  Sample() = default;
  Sample(const Sample&) = delete;
  Sample& operator=(const Sample&) = delete;
  Sample(Sample&&) = default;
  Sample& operator=(Sample&&) = default;
};

}  // namespace tavi::tm
