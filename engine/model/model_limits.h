#pragma once

#include <cstddef>
#include <cstdint>

namespace tavi::tm {

// Fixed sizes of the project records. The project is one flat block, so
// every list has a fixed capacity and a count of entries in use.
inline constexpr std::size_t kTracksPerPart = 8;
inline constexpr std::size_t kSoundsPerPart = 8;
inline constexpr std::size_t kMacrosPerPart = 4;
inline constexpr std::size_t kStepsPerTrack = 16;
inline constexpr std::size_t kLfosPerTrack = 2;
inline constexpr std::size_t kModEnvsPerTrack = 2;
inline constexpr std::size_t kSoundParamCount = 64;   // combined machine + chain index space
inline constexpr std::size_t kListCapacity = 8;       // locks, randomisations, routes, destinations
inline constexpr std::size_t kTagCapacity = 8;
inline constexpr std::size_t kLayerZones = 8;
inline constexpr std::size_t kSampleSlotCount = 64;
inline constexpr std::size_t kMaxSlices = 64;

// Widths of the fixed text fields, terminator included.
inline constexpr std::size_t kShortTextBytes = 24;
inline constexpr std::size_t kNameTextBytes = 48;
inline constexpr std::size_t kLongTextBytes = 64;

// "None" markers of byte indices.
inline constexpr std::uint8_t kNoParam = 255;
inline constexpr std::uint8_t kNoTrack = 255;
inline constexpr std::uint8_t kNoChokeGroup = 255;

}  // namespace tavi::tm
