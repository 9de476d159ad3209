/*
 * Folds fixed-length hex text into a 64-bit number, giving no value when the length or a digit is
 * wrong.
 */
#include "storage/seed_text.h"

#include "storage/hex_digit.h"

namespace tavi::tm {

namespace {

constexpr std::size_t kSeedHexLength = 16;

}  // namespace

std::optional<std::uint64_t> parseSeed(std::string_view text) {
    if (text.size() != kSeedHexLength) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        // Sixteen four-bit shifts fill 64 bits exactly, so no digit is lost; "a1" goes 0xa, then
        // 0xa1.
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return value;
}

}  // namespace tavi::tm
