#pragma once

#include <cstdint>

namespace tavi::tm {

// Advances a 32-bit xorshift generator (shifts 13, 17, 5) and returns the new
// state. Cheap, allocation-free noise for the audio thread; a state of 0 would
// stay 0, so seeds are never 0.
inline std::uint32_t xorshift32(std::uint32_t& state) noexcept {
  std::uint32_t x = state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state = x;
  return x;
}

// White noise in [-1, 1) from a draw of the generator.
inline float noiseFromDraw(std::uint32_t draw) noexcept {
  constexpr float unitScale = 2.3283064e-10f;  // 2^-32
  return 2.0f * (static_cast<float>(draw) * unitScale) - 1.0f;
}

// White noise in [-1, 1) from the next draw of `state`.
inline float whiteNoise(std::uint32_t& state) noexcept { return noiseFromDraw(xorshift32(state)); }

}  // namespace tavi::tm
