#pragma once

#include <array>
#include <cstdint>

namespace tavi::tm {

// The live parameters of one voice: eight rows of contributions (row 0 the
// sound's base values, the others modulation) whose sum is the value that the
// machine and the chain hear, plus the tempo and the current control block's
// change stamp and length, which parameter ramps follow.
struct ParamLayers {
  static constexpr int rowCount = 8;
  static constexpr int slotCount = 64;

  float rows[rowCount][slotCount] = {};
  double tempo = 120.0;
  std::uint32_t stamp = 0;
  std::uint32_t rampLength = 1;

  // Live value of parameter p: the sum of its eight contributions.
  float value(int p) const noexcept {
    float sum = 0.0f;
    for (int r = 0; r < rowCount; ++r) sum += rows[r][p];
    return sum;
  }

  // Live values of the N parameters from `first` on (first + N at most
  // slotCount), for per-block set-ups that read all their rows once instead
  // of one value() call per use. One float at a time on purpose: the voice
  // has just written single entries of the rows, and wider loads spanning
  // those stores would stall on them instead of taking the values straight
  // from the store buffer.
  template <int N>
  std::array<float, N> values(int first) const noexcept {
    std::array<float, N> sums;
    for (int p = 0; p < N; ++p) sums[p] = value(first + p);
    return sums;
  }
};

}  // namespace tavi::tm
