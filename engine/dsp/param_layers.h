#pragma once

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
};

}  // namespace tavi::tm
