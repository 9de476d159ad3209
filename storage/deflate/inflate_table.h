#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tavi::tm {

/// One slot of a Huffman decode table: what a code means and how many bits it takes.
struct InflateEntry {
    std::uint16_t value = 0;  ///< literal byte, length or distance base, or subtable offset
    std::uint8_t bits = 0;    ///< code length; for a subtable link, the root bits
    std::uint8_t op = 0;      ///< one of the InflateOp kinds, with extra-bit or subtable bits below
};

/// Kinds of table slots; the low nibble carries the extra-bit count (Base) or subtable bits (Link).
namespace InflateOp {
inline constexpr std::uint8_t Literal = 0x00;
inline constexpr std::uint8_t Base = 0x10;
inline constexpr std::uint8_t EndOfBlock = 0x20;
inline constexpr std::uint8_t BadSymbol = 0x30;  ///< a code for a symbol the format does not use
inline constexpr std::uint8_t Link = 0x40;
inline constexpr std::uint8_t Invalid = 0x80;  ///< no code starts with these bits
}  // namespace InflateOp

/// How the symbols of a code translate into table slots.
enum class InflateAlphabet : std::uint8_t { CodeLengths, LiteralLength, Distance };

/// A canonical Huffman code as a two-level look-up table indexed by the next input bits (least
/// significant first). Invalid slots claim the longest code length, so that running out of input
/// and meeting a bad code are told apart exactly as a bit-at-a-time walk would.
class InflateTable {
public:
    /// Builds the table; returns 0 for a complete (or empty) code, >0 incomplete, <0 over-subscribed.
    int build(const std::uint8_t* lengths, int count, InflateAlphabet alphabet, int rootBits);

    /// Slot for the next bits of input (bits beyond the input are zero).
    const InflateEntry& lookup(std::uint64_t bits) const {
        const InflateEntry& e = slots_[bits & rootMask_];
        if (!(e.op & InflateOp::Link)) return e;
        return slots_[e.value + ((bits >> e.bits) & ((1u << (e.op & 0x0F)) - 1))];
    }

    /// Number of codes of each length, 0..15.
    const std::array<std::uint16_t, 16>& counts() const { return counts_; }

private:
    std::vector<InflateEntry> slots_;
    std::array<std::uint16_t, 16> counts_{};
    std::uint32_t rootMask_ = 0;
};

}  // namespace tavi::tm
