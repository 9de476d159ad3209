#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Zip archives store every number little-endian.
namespace tavi::tm {

/// The 16-bit little-endian number at a byte position.
inline std::uint16_t readU16LE(const std::uint8_t* bytes, std::size_t pos) {
    return std::uint16_t(bytes[pos] | bytes[pos + 1] << 8);
}

/// The 32-bit little-endian number at a byte position.
inline std::uint32_t readU32LE(const std::uint8_t* bytes, std::size_t pos) {
    return std::uint32_t(bytes[pos]) | std::uint32_t(bytes[pos + 1]) << 8 | std::uint32_t(bytes[pos + 2]) << 16 |
           std::uint32_t(bytes[pos + 3]) << 24;
}

/// Appends a 16-bit value, lowest byte first.
inline void appendU16LE(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

/// Appends a 32-bit value, lowest byte first.
inline void appendU32LE(std::vector<std::uint8_t>& out, std::uint32_t value) {
    appendU16LE(out, std::uint16_t(value));
    appendU16LE(out, std::uint16_t(value >> 16));
}

namespace zip_signature {
inline constexpr std::uint32_t LocalHeader = 0x04034b50;
inline constexpr std::uint32_t CentralRecord = 0x02014b50;
inline constexpr std::uint32_t EndRecord = 0x06054b50;
}  // namespace zip_signature

/// The fixed part of a local header, before the entry's name and extra field.
inline constexpr std::size_t kZipLocalHeaderSize = 30;

/// Where the data of the entry whose local header is at `at` begins: after the header's fixed
/// part, its name and its extra field. The fixed part must lie within the bytes.
inline std::uint64_t zipLocalDataStart(const std::uint8_t* bytes, std::size_t at) {
    return at + kZipLocalHeaderSize + readU16LE(bytes, at + 26) + readU16LE(bytes, at + 28);
}

// How an entry's bytes are kept.
namespace zip_method {
inline constexpr std::uint16_t Stored = 0;
inline constexpr std::uint16_t Deflated = 8;
}  // namespace zip_method

}  // namespace tavi::tm
