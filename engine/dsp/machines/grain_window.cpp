#include "engine/dsp/machines/grain_window.h"

#include <array>
#include <cmath>
#include <numbers>

namespace tavi::tm {

namespace {

struct GrainWindowTable {
  std::array<float, grainWindowPoints + 1> values{};

  GrainWindowTable() noexcept {
    // One period over points 0 to 2047, so the window opens and closes at exactly 0.
    constexpr double period = grainWindowPoints - 1;
    for (int i = 0; i < grainWindowPoints; ++i)
      values[i] = static_cast<float>((1.0 - std::cos(2.0 * std::numbers::pi * i / period)) / 2.0);
    values[grainWindowPoints] = values[grainWindowPoints - 1];
  }
};

}  // namespace

const float* grainWindow() noexcept {
  static const GrainWindowTable table;
  return table.values.data();
}

}  // namespace tavi::tm
