#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// Returns the compact text of the value: no blank, tab or line break anywhere. These bytes
/// are hashed (a project's seed), so their form is fixed.
std::string writeJson(const JsonValue& value);

/// Returns the indented text of the value (two blanks per level), ending in one line feed.
std::string toPrettyJson(const JsonValue& value);

/// Appends the indented text of a value that stands at the given nesting depth.
void writeJsonPretty(const JsonValue& value, std::size_t depth, std::string& out);

/// Returns the text of a Number: its source text while that is a JSON number and still stands
/// for the value, otherwise the shortest text that reads back as the same double (null when not
/// finite).
std::string writeJsonNumber(const JsonValue& value);

/// Returns the string quoted, with quote, backslash and control bytes escaped; every other
/// byte, UTF-8 or not, is written unchanged.
std::string writeJsonString(std::string_view text);

}  // namespace tavi::tm
