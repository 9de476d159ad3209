#pragma once

#include <array>
#include <cstdint>

#include "engine/model/model_limits.h"

namespace tavi::tm {

// A value that replaces the sound's parameter on one step.
struct StepLock {
  std::uint8_t param = kNoParam;  // combined parameter index; 255 none
  float value = 0.0f;
};

// A parameter that is randomised on every hit; a depth of 0 or less never
// stays in a list.
struct ParamRand {
  std::uint8_t param = kNoParam;  // combined parameter index; 255 none
  float depth = 0.0f;
};

// One step of a track: whether and how it triggers, its locks, retrigs and
// per-hit randomness.
struct Step {
  std::uint8_t on = 0;
  std::uint8_t muted = 0;  // stays in the groove but does not sound
  std::uint8_t slide = 0;  // glide into this step's note
  std::uint8_t note = 60;  // MIDI note; 60 is the sound's own pitch
  std::uint8_t velocity = 100;
  std::int8_t micro = 0;             // 128ths of a step, -64..63
  std::uint16_t lengthTicks = 1;     // 24 ticks to a step, 1..1536
  std::uint8_t lockCount = 0;
  std::array<StepLock, kListCapacity> locks{};
  std::uint8_t retrigCount = 0;      // 0 and 1 both fire one hit
  std::uint16_t rateTicks = 0;       // retrig spacing, 24 ticks to a step
  std::int8_t velCurve = 0;          // velocity ramp over the retrigs, value / 128
  std::uint8_t randCount = 0;
  std::array<ParamRand, kListCapacity> rands{};
  float randVel = 0.0f;
  float randTime = 0.0f;
  float randPan = 0.0f;
  std::uint8_t panLocked = 0;        // play at panValue instead of the track's pan
  float panValue = 0.0f;
};

}  // namespace tavi::tm
