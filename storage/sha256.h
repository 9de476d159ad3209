#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavi::tm {

/// The eight 32-bit working words of a SHA-256 computation.
using Sha256State = std::array<std::uint32_t, 8>;

/// Compresses one 64-byte block into the state.
void sha256Block(Sha256State& state, const std::uint8_t* block);

/// SHA-256 of the bytes as 64 lower-case hex digits; assets are named by it.
std::string sha256Hex(const std::uint8_t* bytes, std::size_t length);

}  // namespace tavi::tm
