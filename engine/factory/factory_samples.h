#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tavi::tm {

// One sound of the factory library. Complete rows embed "<key>.wav"; layered
// rows embed only "<key>_hit.wav" and "<key>_body.wav".
struct FactorySample {
  const char* file;         // "<key>.wav"; for a layered row the base of its layer names
  const char* displayName;  // shown to the user and given to slots
  const char* tags;         // words separated by single spaces
  std::uint32_t credit;     // row of sampleCredits, 1..4
  std::uint8_t layered;     // 1: only the hit and body layers exist
};

// Who made a collection of samples and under which licence it is shipped.
struct SampleCredit {
  const char* collection;
  const char* author;
  const char* licence;
  const char* licenceLink;
  std::uint8_t attribution;  // 1 when the licence asks for the author to be named
  const char* shortId;       // what project files store for a slot's source
};

inline constexpr std::uint32_t kFactoryRowCount = 68;
inline constexpr std::uint32_t kCompleteFactoryCount = 33;  // rows 0..32; the rest are layered

// Which part of a factory row a slot holds.
inline constexpr std::uint32_t kFactoryLayerWhole = 0;
inline constexpr std::uint32_t kFactoryLayerHit = 1;
inline constexpr std::uint32_t kFactoryLayerBody = 2;

// Prefix of a factory sample's reference in project files.
inline constexpr const char* kFactoryRefPrefix = "factory:acoustic/";

extern const std::array<FactorySample, kFactoryRowCount> factorySamples;

// Row 0 is the user's own audio; rows 1..4 the shipped collections.
extern const std::array<SampleCredit, 5> sampleCredits;

/// "factory:acoustic/" followed by the key.
std::string factoryRefFor(const std::string& key);

/// The key of a factory reference; false (key untouched) when the prefix is
/// missing, false with an empty key when nothing follows it.
bool parseFactoryRef(const std::string& text, std::string& key);

/// The hit or body layer's file name: "_hit" or "_body" before the last dot.
std::string layerFileName(const char* file, bool body);

/// The name without the part from its last dot on.
std::string fileStem(const std::string& name);

/// The factory key of a row's whole sample (layer 0), hit (1) or body (2); empty past the table.
std::string factoryKeyOf(std::uint32_t row, std::uint32_t layer);

/// Writes "<display name> hit" or "... body" into the buffer and returns it; empty past the table.
char* layerDisplayName(std::uint32_t row, bool body, char* buffer, std::int32_t size);

}  // namespace tavi::tm
