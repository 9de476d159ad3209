#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/model/macro.h"
#include "engine/model/model_limits.h"
#include "engine/model/sound.h"
#include "engine/model/track.h"

namespace tavi::tm {

// The kit and its groove: tracks, sounds, macros, the kit's own description
// and the part-wide timing. The kit's fields sit flat in the part.
struct Part {
  std::array<Track, kTracksPerPart> tracks{};
  std::array<Sound, kSoundsPerPart> sounds{};
  std::array<Macro, kMacrosPerPart> macros{};
  char kitName[kNameTextBytes] = {};
  std::uint16_t kitVersion = 1;
  char kitAuthor[kNameTextBytes] = {};
  char kitTags[kTagCapacity][kShortTextBytes] = {};
  std::uint8_t kitTagCount = 0;
  char name[kShortTextBytes] = {};  // the part's own name, not the kit's
  std::uint8_t numTracks = 0;       // the first numTracks tracks are in use
  std::uint8_t grooveEdited = 0;
  std::uint8_t muteMask = 0;        // bit t mutes track t
  std::uint16_t length = 16;        // steps
  float swing = 50.0f;              // percent; 50 is straight
  float bpm = 120.0f;
  float accentAmount = 0.0f;        // 0 switches accents off
  std::uint8_t accentEvery = 4;
  float accentCurve = 0.5f;         // how the accent splits between raising and lowering
  std::uint64_t seed = 0;           // 0 selects the built-in default seed
  // Kits applied to this part since it was made or opened; what an opened file kept of its kit
  // is written back only while this is what the open found.
  std::uint32_t kitLoads = 0;

  /// Resets the sounds and macros to their defaults, leaving everything else.
  void initSoundsAndMacros() {
    sounds = {};
    macros = {};
  }
};

/// Resets count parts to their defaults.
inline void initParts(Part* parts, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) parts[i] = Part{};
}

}  // namespace tavi::tm
