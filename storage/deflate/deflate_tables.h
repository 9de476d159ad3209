#pragma once

#include <array>
#include <cstdint>

// The fixed tables of the DEFLATE format, shared by the encoder and the decoder.
namespace tavi::tm::deflate_tables {

/// Length symbols 257..285: base length and number of extra bits.
inline constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> kLengthExtra = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

/// Distance symbols 0..29: base distance and number of extra bits.
inline constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> kDistanceExtra = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

/// The order in which a dynamic block stores the code lengths of the code-length code.
inline constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {
    16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline constexpr int kEndOfBlock = 256;
inline constexpr int kFixedLiteralCodes = 288;
inline constexpr int kFixedDistanceCodes = 30;
inline constexpr int kMaxCodeBits = 15;
inline constexpr std::uint32_t kWindowSize = 32768;  ///< farthest a match may reach back
inline constexpr std::uint32_t kMaxMatch = 258;

/// Code length of a literal/length symbol under the fixed code.
constexpr int fixedLiteralLength(int symbol) {
    return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}

/// Code length of every distance symbol under the fixed code.
inline constexpr int kFixedDistanceLength = 5;

}  // namespace tavi::tm::deflate_tables
