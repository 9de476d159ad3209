#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavi {

// One track of the bench's track list as the refresh fills it.
struct TrackRow {
  std::string label;
  std::array<std::uint8_t, 16> steps{};  // 1 where the step is on
  std::uint8_t muted = 0;
  std::int32_t choke = -1;  // choke group 0..7, -1 none
};

}  // namespace tavi
