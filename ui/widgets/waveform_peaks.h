#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tavi::ui {

struct MinMax {
  float min = 0.0f;
  float max = 0.0f;
};

// Min/max pyramid over a mono sample buffer, so the extremes of any range
// cost O(log n) however far the view is zoomed out. Built once per buffer;
// the samples are not copied and must outlive the peaks.
struct WaveformPeaks {
  // Samples of one peak entry at the finest level.
  static constexpr std::size_t kBlock = 16;

  std::span<const float> samples;
  double sampleRate = 0.0;
  // Level 0: one entry per whole block; level k + 1: one per pair of level k.
  std::vector<std::vector<MinMax>> levels;

  // No samples and no levels.
  WaveformPeaks() = default;
  // Builds the levels over the samples.
  WaveformPeaks(std::span<const float> samples, double sampleRate);

  // Smallest and largest sample of [begin, end); (0, 0) for an empty range.
  MinMax range(std::size_t begin, std::size_t end) const;
};

}  // namespace tavi::ui
