#pragma once

#include <cstddef>
#include <cstdint>

namespace tavi::tm {

/// CRC-32 of the bytes as zip, gzip and PNG define it (reflected 0xEDB88320, pre- and post-inverted).
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length);

}  // namespace tavi::tm
