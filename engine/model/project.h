#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "engine/model/model_limits.h"
#include "engine/model/part.h"
#include "engine/model/sample_slot.h"

namespace tavi::tm {

// The whole editable state of the instrument. One flat block without
// pointers: undo snapshots, the audio thread's copy and kit loads are plain
// whole copies.
struct Project {
  Part part{};
  std::uint8_t partCount = 1;  // the record has room for exactly one part
  std::array<SampleSlot, kSampleSlotCount> slots{};
  std::uint8_t slotCount = 0;
  char name[kNameTextBytes] = {};
  std::uint16_t version = 1;
  char author[kNameTextBytes] = {};
  std::uint64_t seed = 0;  // drawn from std::random_device for a fresh project
};

// Copying a project must stay one memory copy that can cross threads; a
// pointer, a std::string or a vector anywhere inside would break that.
static_assert(std::is_trivially_copyable_v<Project>,
              "tm::Project must stay a flat record without pointers");
static_assert(std::is_standard_layout_v<Project>, "tm::Project must stay a plain record");

}  // namespace tavi::tm
