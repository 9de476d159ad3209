#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "documents/kits/kit_room.h"
#include "engine/model/machine_kind.h"
#include "engine/model/part.h"

namespace tavi::tm {

// The data of the built-in kits, read by buildFactoryKit.

// A parameter that differs from the machine's default; an id the machine
// does not have is skipped.
struct KitParamValue {
  const char* id;
  float value;
};

// One velocity layer of a sample sound.
struct KitZone {
  std::uint8_t slot;
  std::uint8_t velMax;
};

// Sound i of a kit with the settings of track i, which plays it.
struct FactoryKitSound {
  const char* name;
  MachineKind machine;
  float gain;
  float pan;
  bool chromatic;
  const char* pattern;  // "X" 118, "x" 96, "o" 56, anything else off; null for no groove
  std::initializer_list<KitParamValue> params;
  std::initializer_list<KitZone> zones;  // sample sounds only
};

struct FactoryKit {
  const char* name;
  std::initializer_list<const char*> tags;
  float bpm;
  float swing;
  std::initializer_list<FactoryKitSound> sounds;
  float trimExponent;  // every track's gain times 10^e; 0 leaves the gains alone
  float roomA;         // room constants; a kit without sends has no room
  float roomB;
  float roomDamp;
  float roomMixScale;
  std::initializer_list<KitRoomSend> roomSends;
  void (*finish)(Part& part);  // what the table cannot say; may be null
};

inline constexpr int kFactoryKitCount = 9;

extern const std::array<FactoryKit, kFactoryKitCount> factoryKits;

}  // namespace tavi::tm
