#pragma once

#include <cstdint>
#include <vector>

namespace tavi::factory {

/// Paints the program's symbol, a drum head ringed by sixteen step lights, as
/// `size` x `size` RGBA pixels (straight alpha).
std::vector<std::uint8_t> paintLogo(int size);

/// The symbol as PNG file bytes.
std::vector<std::uint8_t> encodeLogoPng(int size);

}  // namespace tavi::factory
