#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "storage/diagnostics.h"
#include "storage/json/json_value.h"

namespace tavi::tm {

/// What the values of a named-value object must be.
enum class NamedValueKind : std::int32_t {
    Numbers = 0,           ///< parameter amounts
    Names = 1,             ///< strings: voice and sound names
    NumbersOrChoices = 2,  ///< parameter values: a number or a choice id
};

/// Reads every member of the object, in document order. A value of the wrong kind is reported
/// and stored all the same: the consumer decides what to apply. A repeated key replaces the
/// earlier value.
std::vector<JsonMember> readNamedValues(const JsonValue& object, std::string_view pointer,
                                        Diagnostics* sink, NamedValueKind kind);

/// Returns the members as an object again.
JsonValue writeNamedValues(const std::vector<JsonMember>& values);

}  // namespace tavi::tm
