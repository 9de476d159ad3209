#pragma once

#include <cstdint>

namespace tavi::tm {

// One grain of the granular machine: a windowed read of the sample from a
// start position at a fixed speed for a fixed number of samples.
struct Grain {
  std::uint8_t active = 0;
  double position = 0.0;  // frames of the sample
  double step = 1.0;      // frames per output sample
  std::int32_t age = 0;   // samples played
  std::int32_t length = 1;
};

}  // namespace tavi::tm
