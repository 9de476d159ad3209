#pragma once

#include <cstdint>

namespace tavi::factory {

// Seeded white-noise source. Every instrument owns one with a fixed seed so the
// factory library comes out bit for bit the same on every build.
struct NoiseRng {
  std::uint32_t state = 0x9E3779B9u;

  explicit NoiseRng(std::uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}

  /// Next raw 32-bit value (xorshift32).
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }

  /// Uniform value in [0, 1).
  double uniform() { return static_cast<double>(next() >> 8) * (1.0 / 16777216.0); }

  /// Uniform value in [-1, 1).
  double bipolar() { return uniform() * 2.0 - 1.0; }
};

}  // namespace tavi::factory
