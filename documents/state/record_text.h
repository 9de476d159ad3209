#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "storage/json/json_value.h"

namespace tavi::tm {

/// Copies the text into a fixed-width field of `width` bytes: cut to fit with its terminator,
/// never inside a UTF-8 character, and ending at an embedded NUL.
void copyToField(char* field, std::size_t width, std::string_view text);

/// Field-sized overload for the records' character arrays.
template <std::size_t N>
void copyToField(char (&field)[N], std::string_view text) {
    copyToField(field, N, text);
}

/// The text of a fixed-width field: up to its terminator, or the whole field when it has none.
template <std::size_t N>
std::string_view fieldText(const char (&field)[N]) {
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return {field, length};
}

/// Returns the first `count` fields of a list (at most all of them) as an array of strings.
template <std::size_t N, std::size_t W>
JsonValue writeTextFields(const char (&fields)[N][W], std::size_t count) {
    JsonValue array = makeJsonArray();
    for (std::size_t i = 0; i < std::min(count, N); ++i) array.items.push_back(makeJsonStringCopy(fieldText(fields[i])));
    return array;
}

}  // namespace tavi::tm
