#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "storage/json/json_number_text.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

// Hand-edited documents can hold any double, and the parser also takes -inf and -nan. Converting
// such a value to float or to an integer type is undefined once it is out of range, so every
// narrowing of a document number is checked in double first. A NaN takes the member's default;
// a number past a field's range takes the end it passed (a float field the largest float, which
// the open then brings into the field's range and reports).

/// The number as a float when it is finite and within the float range.
inline std::optional<float> finiteFloat(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax || value < -kMax) return std::nullopt;
    return static_cast<float>(value);
}

/// The number truncated toward zero when the result lies within lowest..highest.
inline std::optional<std::int64_t> truncatedWithin(double value, std::int64_t lowest,
                                                   std::int64_t highest) {
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(lowest) || whole > static_cast<double>(highest)) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

/// The number rounded half away from zero and clamped to lowest..highest (an infinity gives the
/// end it passed); nothing for a NaN.
inline std::optional<std::int64_t> roundedClamped(double value, std::int64_t lowest,
                                                  std::int64_t highest) {
    if (std::isnan(value)) return std::nullopt;
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(lowest)) return lowest;
    if (rounded >= static_cast<double>(highest)) return highest;
    return static_cast<std::int64_t>(rounded);
}

/// A float member of the object (documentFloat), or the fallback when it is absent, not a
/// number or NaN.
inline float floatMemberOr(const JsonValue& object, std::string_view key, float fallback) {
    const JsonValue* value = findJsonMember(object, key);
    if (value == nullptr || value->kind != JsonKind::Number) return fallback;
    return documentFloat(value->number, fallback);
}

/// The value as a float (documentFloat) when it is a number other than NaN, whatever its size.
inline std::optional<float> numberAsFloat(const JsonValue* value) {
    if (value == nullptr || value->kind != JsonKind::Number || std::isnan(value->number)) return std::nullopt;
    return documentFloat(value->number, 0.0f);
}

/// The value as a usable float when it is a number that fits one.
inline std::optional<float> floatValue(const JsonValue* value) {
    if (value == nullptr || value->kind != JsonKind::Number) return std::nullopt;
    return finiteFloat(value->number);
}

}  // namespace tavi::tm
