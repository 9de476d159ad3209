#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tavi::tm {

/// Returns the text of a fixed-width record field, stopping at its terminator or, should a
/// record lack one, at the end of the field.
template <std::size_t N>
std::string_view fixedText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

}  // namespace tavi::tm
