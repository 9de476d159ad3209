#pragma once

#include <array>
#include <cstdint>

#include "engine/model/model_limits.h"

namespace tavi::tm {

// One parameter that a macro drives: a track's sound parameter and the value
// the macro moves it towards.
struct MacroDest {
  std::uint8_t track = kNoTrack;
  std::uint8_t param = 0;   // combined index in the catalogue of that track's sound
  float target = 0.0f;
};

// A macro knob of the kit, moving up to eight parameters at once.
struct Macro {
  char name[kShortTextBytes] = {};
  float value = 0.0f;
  std::uint8_t destCount = 0;
  std::array<MacroDest, kListCapacity> dests{};
};

}  // namespace tavi::tm
