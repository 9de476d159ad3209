#pragma once

#include <array>
#include <cstdint>

namespace tavi::tm {

// Short feedback comb that colours noise into the metallic hiss of the drum
// exciters: 53 taps ring near 900 Hz at 48 kHz with a bright, inharmonic edge.
struct DrumComb {
  static constexpr int taps = 53;
  static constexpr float feedback = 0.85f;  // long enough to ring, short enough to stay noisy

  std::array<float, taps> line{};
  std::uint32_t index = 0;

  // Empties the line.
  void clear() noexcept {
    line.fill(0.0f);
    index = 0;
  }

  // Feeds one sample through the comb.
  float tick(float x) noexcept {
    const float y = line[index] * feedback + x;
    line[index] = y;
    index = index + 1 == taps ? 0 : index + 1;
    return y;
  }
};

}  // namespace tavi::tm
