#pragma once

#include <cstdint>

namespace tavi {

// What one slot fader shows: a parameter of the current sound with its range,
// the range it is typed in, and whether it edits the selected hit's lock.
struct FaderEntry {
  std::int32_t param = -1;  // index in the sound's combined catalogue; -1 = blank
  const char* label = nullptr;
  const char* unit = "";
  float min = 0.0f;
  float max = 1.0f;
  float displayLow = 0.0f;
  float displayHigh = 1.0f;
  float value = 0.0f;
  float base = 0.0f;  // the drum's own value, without the hit's lock
  std::uint8_t locked = 0;
  std::uint8_t continuous = 1;
};

}  // namespace tavi
