#pragma once

#include <cstdint>

namespace tavi::tm {

// Static description of one sound parameter: the id that files store it under,
// its range and default, and for a choice the labels shown and the tokens
// written. Rows live in constant tables and never change at run time.
struct ParamInfo {
  const char* id;
  float minValue;
  float maxValue;
  float defaultValue;
  const char* unit;           // "" when the value has no unit
  std::uint8_t kind;          // paramContinuous or paramChoice
  const char* const* labels;  // one per choice, null for continuous rows
  const char* const* tokens;  // one per choice, null for continuous rows
};

inline constexpr std::uint8_t paramContinuous = 0;
inline constexpr std::uint8_t paramChoice = 1;

// Number of choices of a choice row (all choice rows start at 0).
constexpr int choiceCount(const ParamInfo& info) noexcept {
  return static_cast<int>(info.maxValue - info.minValue) + 1;
}

// Reads a choice or whole-number value: the summed value plus 0.5, truncated
// toward zero, so 1.49 is 1, 1.5 is 2 and a slightly negative -0.4 is 0.
// Sums far outside any table range (stacked modulation, NaN) are pinned first
// so the conversion to int stays defined; callers clamp to their range anyway.
inline int choiceIndex(float value) noexcept {
  constexpr float limit = 1.0e9f;
  const float v = value + 0.5f;
  return static_cast<int>(v >= -limit ? (v <= limit ? v : limit) : -limit);
}

}  // namespace tavi::tm
