#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/model/model_limits.h"
#include "engine/model/step.h"

namespace tavi::tm {

// One of a track's LFOs, modulating one parameter of its sound.
struct TrackLfo {
  std::uint8_t on = 0;
  std::uint8_t dest = 0;       // combined parameter index
  float rate = 1.0f;           // Hz when free running, 0.01..50
  std::uint8_t shape = 0;      // 0 sine, 1 triangle, 2 saw up, 3 saw down, 4 square, 5 random
  float depth = 0.0f;          // -1..1
  std::uint8_t trig = 0;       // 0 free, 1 trig, 2 hold, 3 one, 4 half
  std::uint8_t sync = 0;       // rate from rateDiv and the tempo
  std::uint8_t rateDiv = 5;    // musical division 0..9 ("1/8")
};

// One of a track's attack-hold-decay modulation envelopes.
struct TrackModEnv {
  std::uint8_t on = 0;
  std::uint8_t dest = 0;       // combined parameter index
  float attack = 0.0f;         // seconds, 0..8
  float hold = 0.0f;           // seconds, 0..8
  float decay = 0.2f;          // seconds, 0..16
  float depth = 0.0f;          // fraction of the destination's range, -1..1
  std::uint8_t sync = 0;       // attack and decay from the divisions and the tempo
  std::uint8_t atkDiv = 2;     // "1/16"
  std::uint8_t decDiv = 5;     // "1/8"
};

// One row of the groove: its steps, the sound it plays and how it plays it.
// The state documents call it a "voice".
struct Track {
  char id[kShortTextBytes] = {};
  std::array<Step, kStepsPerTrack> steps{};
  std::uint16_t length = 16;       // steps in the loop, 1..16
  std::uint8_t rate = 1;           // 0 1/8, 1 1/16, 2 1/32, 3 1/8T, 4 1/16T, 5 1/32T
  std::uint8_t chromatic = 0;      // play each step's note instead of 60
  float swing = -1.0f;             // own swing in percent; -1 follows the part
  std::int8_t soundIndex = -1;     // 0..7, -1 none
  float gain = 1.0f;
  float pan = 0.0f;
  std::uint8_t chokeGroup = kNoChokeGroup;
  std::array<TrackLfo, kLfosPerTrack> lfos{};
  std::array<TrackModEnv, kModEnvsPerTrack> modEnvs{};
  std::uint8_t trackRandCount = 0;
  std::array<ParamRand, kListCapacity> trackRands{};
};

/// Resets count tracks to their defaults.
inline void initTracks(Track* tracks, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) tracks[i] = Track{};
}

}  // namespace tavi::tm
