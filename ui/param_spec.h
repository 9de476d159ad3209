#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavi::ui {

// What a value measures; decides how it is written and which suffixes read well.
enum class UnitKind : std::uint32_t {
  Number = 0,
  Frequency = 1,  // hertz
  Time = 2,       // seconds
  Percent = 3,    // stored as a fraction, 1 is 100 %
  Decibels = 4,
  Cents = 5,
  Semitones = 6,
  Custom = 7,  // written with unitText
};

// How a 0..1 position spreads over the range.
enum class Curve : std::uint32_t { Linear = 0, Exponential = 1, Power = 2 };

// Range, curve, unit and labels of one editable number, with the shared rules
// for clamping, writing, reading and positioning it. Pure value type.
struct ParamSpec {
  std::string name;
  float min = 0.0f;  // min and max may come in either order
  float max = 1.0f;
  float defaultValue = 0.0f;
  UnitKind unit = UnitKind::Number;
  std::string unitText;
  Curve curve = Curve::Linear;
  float exponent = 1.0f;  // of the Power curve
  bool integer = false;
  std::int32_t decimals = -1;        // negative: chosen from the magnitude
  std::string offLabel;              // shown for values at or below the low end
  std::vector<std::string> choices;  // when set, the value is an index into these
  std::string help;

  // The value limited to the range, rounded when whole numbers are wanted.
  float clamp(float v) const;
  // Display text of a value.
  std::string format(float v) const;
  // The value of typed text, or nothing when it is not a value.
  std::optional<float> parse(std::string_view text) const;
  // The value at a position 0..1 along the curve.
  float fromNormalized(float t) const;
  // The position 0..1 of a value along the curve.
  float toNormalized(float value) const;
};

// printf's "%.*f", without the sign of a value that rounds to zero.
std::string formatFixed(float v, int decimals);

}  // namespace tavi::ui
