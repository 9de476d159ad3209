#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/model/model_limits.h"

namespace tavi::tm {

// The project's settings of one sample slot; slot i belongs to pool index i.
struct SampleSlot {
  char id[kShortTextBytes] = {};
  char factoryKey[kShortTextBytes] = {};  // key of a factory sample; empty for the user's audio
  char name[kLongTextBytes] = {};         // display name; empty means the slot is not in use
  char tags[kTagCapacity][kShortTextBytes] = {};
  std::uint8_t tagCount = 0;
  std::uint16_t sliceCount = 0;
  std::array<float, kMaxSlices> slices{};  // fractions of the sample's length
  std::uint8_t src = 0;                    // credits row of a factory sample; 0 the user's audio
};

/// Resets count sample slots to their defaults.
inline void initSampleSlots(SampleSlot* slots, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) slots[i] = SampleSlot{};
}

}  // namespace tavi::tm
