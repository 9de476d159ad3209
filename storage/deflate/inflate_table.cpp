/*
 * Turns a list of code lengths into decode slots. The build counts the lengths, rejects an
 * over-subscribed set, derives the first canonical code of each length, then writes each used
 * symbol's slot at its bit-reversed code. Codes longer than the root continue in subtables
 * appended to the same vector, reached through link slots.
 */
#include "storage/deflate/inflate_table.h"

#include "storage/deflate/deflate_tables.h"

namespace tavi::tm {
namespace {

// The extra-bit count shares a byte with the kind, so a base with 3 extra bits gets op 0x13.
// Symbols past the base tables still get a slot, because their codes take up code space.
InflateEntry slotFor(int symbol, int length, InflateAlphabet alphabet) {
    namespace dt = deflate_tables;
    InflateEntry e;
    e.bits = std::uint8_t(length);
    switch (alphabet) {
        case InflateAlphabet::CodeLengths:
            e.value = std::uint16_t(symbol);
            e.op = InflateOp::Literal;
            break;
        case InflateAlphabet::LiteralLength:
            if (symbol < 256) {
                e.value = std::uint16_t(symbol);
                e.op = InflateOp::Literal;
            } else if (symbol == dt::kEndOfBlock) {
                e.op = InflateOp::EndOfBlock;
            } else if (symbol - 257 < int(dt::kLengthBase.size())) {
                e.value = dt::kLengthBase[symbol - 257];
                e.op = InflateOp::Base | dt::kLengthExtra[symbol - 257];
            } else {
                e.op = InflateOp::BadSymbol;
            }
            break;
        case InflateAlphabet::Distance:
            if (symbol < int(dt::kDistanceBase.size())) {
                e.value = dt::kDistanceBase[symbol];
                e.op = InflateOp::Base | dt::kDistanceExtra[symbol];
            } else {
                e.op = InflateOp::BadSymbol;
            }
            break;
    }
    return e;
}

std::uint32_t reverseBits(std::uint32_t code, int length) {
    std::uint32_t r = 0;
    for (int i = 0; i < length; ++i) {
        r = (r << 1) | (code & 1u);
        code >>= 1;
    }
    return r;
}

}  // namespace

// Each length indexes the 16 counters, so it must be 0 to 15. A negative return leaves the earlier
// slots and root mask in place, with only the counts replaced.
int InflateTable::build(const std::uint8_t* lengths, int count, InflateAlphabet alphabet, int rootBits) {
    constexpr int kMaxBits = deflate_tables::kMaxCodeBits;
    counts_.fill(0);
    for (int s = 0; s < count; ++s) ++counts_[lengths[s]];

    // Codes still free at the current length: lengths 1, 2, 2 give 1, then 0, a complete code.
    int left = 1;
    if (counts_[0] != count) {
        for (int len = 1; len <= kMaxBits; ++len) {
            left <<= 1;
            left -= counts_[len];
            if (left < 0) return left;
        }
    } else {
        left = 0;
    }

    int maxLen = 0;
    for (int len = 1; len <= kMaxBits; ++len)
        if (counts_[len] != 0) maxLen = len;
    const int root = maxLen > 0 && maxLen < rootBits ? maxLen : rootBits;
    const int subBits = maxLen > root ? maxLen - root : 0;
    rootMask_ = (1u << root) - 1;

    InflateEntry invalid;
    invalid.bits = kMaxBits;
    invalid.op = InflateOp::Invalid;
    slots_.assign(std::size_t(1) << root, invalid);

    std::array<std::uint32_t, 16> next{};
    std::uint32_t code = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        // The zero-length count enters here too, but only above the low len bits, which are all
        // that reverseBits reads.
        code = (code + counts_[len - 1]) << 1;
        next[len] = code;
    }
    next[0] = 0;

    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (len == 0) continue;
        const std::uint32_t rev = reverseBits(next[len]++, len);
        const InflateEntry slot = slotFor(s, len, alphabet);
        if (len <= root) {
            // Every index whose low len bits match gets the slot: with root 2, the 1-bit code 0
            // fills slots 0 and 2.
            for (std::uint32_t i = rev; i <= rootMask_; i += 1u << len) slots_[i] = slot;
            continue;
        }
        // Longer codes share a root prefix and continue in a subtable wide enough for the longest.
        const std::uint32_t head = rev & rootMask_;
        if (!(slots_[head].op & InflateOp::Link)) {
            InflateEntry link;
            // The size before the resize is the new subtable's offset; an offset, unlike a
            // pointer, survives reallocation.
            link.value = std::uint16_t(slots_.size());
            link.bits = std::uint8_t(root);
            link.op = std::uint8_t(InflateOp::Link | subBits);
            slots_[head] = link;
            slots_.resize(slots_.size() + (std::size_t(1) << subBits), invalid);
        }
        const std::size_t base = slots_[head].value;
        for (std::uint32_t i = rev >> root; i < (1u << subBits); i += 1u << (len - root)) slots_[base + i] = slot;
    }
    return left;
}

}  // namespace tavi::tm
