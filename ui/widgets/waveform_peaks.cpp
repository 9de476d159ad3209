/*
 * Builds levels of min/max pairs, each half as long as the one below, and answers range queries
 * from them. range() reads single samples up to the block borders and then climbs the levels,
 * taking at most two entries from each.
 */
#include "ui/widgets/waveform_peaks.h"

#include <algorithm>
#include <limits>

namespace tavi::ui {

WaveformPeaks::WaveformPeaks(std::span<const float> samples_, double sampleRate_)
    : samples(samples_), sampleRate(sampleRate_) {
  // Only whole blocks get an entry: 100 samples give 6, and the last 4 samples are read directly
  // by range(). The levels then hold 6, 3 and 1 entries.
  std::vector<MinMax> base(samples.size() / kBlock);
  for (std::size_t b = 0; b < base.size(); ++b) {
    auto [lo, hi] = std::minmax_element(samples.begin() + b * kBlock, samples.begin() + (b + 1) * kBlock);
    base[b] = MinMax{*lo, *hi};
  }
  levels.push_back(std::move(base));
  // An odd last entry stays at its level; range() picks it up there.
  while (levels.back().size() >= 2) {
    // This refers into levels, so `up` must be complete before the push_back, which can move the
    // vectors.
    const std::vector<MinMax>& below = levels.back();
    std::vector<MinMax> up(below.size() / 2);
    for (std::size_t j = 0; j < up.size(); ++j)
      up[j] =
          MinMax{std::min(below[2 * j].min, below[2 * j + 1].min), std::max(below[2 * j].max, below[2 * j + 1].max)};
    levels.push_back(std::move(up));
  }
}

MinMax WaveformPeaks::range(std::size_t begin, std::size_t end) const {
  end = std::min(end, samples.size());
  if (begin >= end) return {};
  // Starts inverted so that the first fold replaces both ends; begin < end guarantees at least
  // one.
  MinMax m{std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
  auto fold = [&m](float lo, float hi) {
    m.min = std::min(m.min, lo);
    m.max = std::max(m.max, hi);
  };
  while (begin % kBlock != 0) {
    fold(samples[begin], samples[begin]);
    if (++begin == end) return m;
  }
  while (end % kBlock != 0 && end > begin) {
    --end;
    fold(samples[end], samples[end]);
  }
  std::size_t b0 = begin / kBlock, b1 = end / kBlock;
  for (std::size_t k = 0; b0 < b1 && k < levels.size(); ++k) {
    const std::vector<MinMax>& level = levels[k];
    // An odd start is the second half of a pair whose parent would reach too far left, so it is
    // folded here; an odd end is handled likewise. For [10, 70), samples 10 to 15 and 64 to 69 are
    // read singly, leaving blocks 1 to 3: block 1 comes from level 0, and blocks 2 and 3 from
    // entry 1 of level 1.
    if (b0 & 1u) {
      fold(level[b0].min, level[b0].max);
      ++b0;
    }
    if (b1 & 1u) {
      --b1;
      fold(level[b1].min, level[b1].max);
    }
    b0 /= 2;
    b1 /= 2;
  }
  return m;
}

}  // namespace tavi::ui
