#pragma once

#include <cstdint>
#include <string>

namespace tavi::tm {

/// Returns the value as 16 lower-case hex digits, most significant first.
std::string hex64(std::uint64_t value);

}  // namespace tavi::tm
