#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/model/machine_kind.h"
#include "engine/model/model_limits.h"

namespace tavi::tm {

// Sample layers of a sound: up to eight zones picked by velocity or in turn.
struct LayerSet {
  std::uint8_t zoneCount = 0;  // 0: the sound has no layers
  std::uint8_t mode = 0;       // 0 velocity, 1 round robin, 2 velocity then round robin
  std::array<std::uint8_t, kLayerZones> slot{};    // sample slot of each zone
  std::array<std::uint8_t, kLayerZones> velMax{};  // highest velocity of each zone
};

// How much a hit's velocity moves one parameter.
struct VelocityDest {
  std::uint8_t param = kNoParam;
  float depth = 0.0f;  // -1..1
};

// One sound of a kit. A default sound is a drum sound whose parameters are
// all 0, not the drum machine's defaults: resetSound gives a kind's defaults.
struct Sound {
  char id[kShortTextBytes] = {};
  MachineKind machine = MachineKind::Drum;
  std::array<float, kSoundParamCount> params{};  // by combined index
  LayerSet layers{};
  std::uint8_t velDestCount = 0;
  std::array<VelocityDest, kListCapacity> velDests{};
  char name[kNameTextBytes] = {};
};

/// Resets count sounds to their defaults.
inline void initSounds(Sound* sounds, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) sounds[i] = Sound{};
}

}  // namespace tavi::tm
