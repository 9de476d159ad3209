#pragma once

#include <cstdint>

namespace tavi::tm {

// State of one of a voice's two attack-hold-decay modulation envelopes. It is
// evaluated in closed form from the samples since the note start, so its shape
// does not depend on how often it is advanced.
struct VoiceModEnv {
  std::uint8_t on = 0;
  std::uint32_t dest = 0;  // slots of 64 and above are ignored
  float depth = 0.0f;      // peak contribution, in the destination's units
  float attack = 0.0f;     // seconds
  float hold = 0.0f;
  float decay = 0.2f;
  std::uint8_t sync = 0;  // attack and decay from the tempo divisions
  std::uint8_t attackDivision = 2;
  std::uint8_t decayDivision = 5;
  std::int32_t counter = 0;  // samples since the note start
  std::uint8_t running = 0;  // 0 before the first note and once the decay has died away
  float value = 0.0f;        // current contribution
};

}  // namespace tavi::tm
