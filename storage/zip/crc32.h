#pragma once

#include <cstddef>
#include <cstdint>

namespace tavi::tm {

/// CRC-32 of the bytes as zip, gzip and PNG define it (reflected 0xEDB88320, pre- and post-inverted).
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length);

/// The CRC-32 of two runs of bytes one after the other, from the CRC-32 of each and the length of
/// the second. The same gives the CRC-32 of the second run from those of the first and of both.
std::uint32_t crc32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength);

/// The bytes every CRC-32 on this thread has read so far: a plain count, which checks of the work
/// a reader does weigh.
std::uint64_t crc32BytesRead();

}  // namespace tavi::tm
