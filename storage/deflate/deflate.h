#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavi::tm {

/// Compresses the bytes into one final fixed-code DEFLATE block with greedy matching. Equal input
/// always gives equal output; incompressible input comes out slightly longer than it went in.
std::vector<std::uint8_t> deflateFixed(const std::uint8_t* bytes, std::size_t length);

}  // namespace tavi::tm
