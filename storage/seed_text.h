#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tavi::tm {

/// Reads a 64-bit seed written as exactly 16 hex digits (either case), most significant first.
std::optional<std::uint64_t> parseSeed(std::string_view text);

}  // namespace tavi::tm
