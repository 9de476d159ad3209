/*
 * Compresses a byte buffer in one pass into a single DEFLATE block. The code tables are worked out
 * at compile time; at run time, hash chains over the last 32 KiB propose earlier positions, the
 * longest match found is taken at once, and the bit writer packs the symbols. The search looks at
 * a bounded number of candidates, which caps the time spent on repetitive input.
 */
#include "storage/deflate/deflate.h"

#include <algorithm>
#include <array>

#include "storage/deflate/deflate_bit_writer.h"
#include "storage/deflate/deflate_tables.h"

namespace tavi::tm {
namespace {

namespace dt = deflate_tables;

constexpr int kHashBits = 15;
constexpr std::uint32_t kHashMask = (1u << kHashBits) - 1;
constexpr int kMaxChainCandidates = 64;  ///< bounds the search work per position
constexpr std::size_t kMinMatch = 3;

struct FixedCode {
    std::uint16_t code = 0;  ///< bit-reversed, ready to put least significant bit first
    std::uint8_t bits = 0;
};

// Numbers codes by length, then by symbol. For the fixed literal code, 24 codes of 7 bits start at
// 0, the 8-bit ones at (0 + 24) << 1 = 48 and the 9-bit ones at (48 + 152) << 1 = 400. Symbol 0
// thus gets 00110000, stored reversed as 00001100.
template <std::size_t N>
constexpr std::array<FixedCode, N> canonicalCodes(const std::array<int, N>& lengths) {
    std::array<int, 16> count{};
    for (int len : lengths) ++count[len];
    // Length 0 means a symbol has no code, so it must not shift the first real code.
    count[0] = 0;
    std::array<std::uint32_t, 16> next{};
    std::uint32_t code = 0;
    for (int len = 1; len < 16; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::array<FixedCode, N> codes{};
    for (std::size_t s = 0; s < N; ++s) {
        const int len = lengths[s];
        std::uint32_t c = next[len]++, r = 0;
        for (int i = 0; i < len; ++i, c >>= 1) r = (r << 1) | (c & 1u);
        codes[s] = FixedCode{std::uint16_t(r), std::uint8_t(len)};
    }
    return codes;
}

constexpr std::array<int, dt::kFixedLiteralCodes> fixedLiteralLengths() {
    std::array<int, dt::kFixedLiteralCodes> l{};
    for (int s = 0; s < dt::kFixedLiteralCodes; ++s) l[s] = dt::fixedLiteralLength(s);
    return l;
}

constexpr std::array<int, dt::kFixedDistanceCodes> fixedDistanceLengths() {
    std::array<int, dt::kFixedDistanceCodes> l{};
    l.fill(dt::kFixedDistanceLength);
    return l;
}

constexpr auto kLiteralCodes = canonicalCodes(fixedLiteralLengths());
constexpr auto kDistanceCodes = canonicalCodes(fixedDistanceLengths());

// Length 258 has its own symbol (285) although 284 with all extra bits set would also reach it.
constexpr std::array<std::uint8_t, dt::kMaxMatch + 1> makeLengthIndex() {
    std::array<std::uint8_t, dt::kMaxMatch + 1> index{};
    for (std::uint32_t len = kMinMatch; len < dt::kMaxMatch; ++len) {
        // Finds the last base not above the length: 20 gives index 12 (base 19), leaving 1 for the
        // extra bits. The search stops at 27, since 28 is kept for length 258.
        std::uint8_t c = 0;
        while (c + 1 < 28 && dt::kLengthBase[c + 1] <= len) ++c;
        index[len] = c;
    }
    index[dt::kMaxMatch] = 28;
    return index;
}

constexpr auto kLengthIndex = makeLengthIndex();

// Steps back from the first base above the distance: for 6 that is 7, so the result is index 4
// with base 5. The distance must be at least 1.
int distanceIndex(std::uint32_t distance) {
    const auto it = std::upper_bound(dt::kDistanceBase.begin(), dt::kDistanceBase.end(), distance);
    return int(it - dt::kDistanceBase.begin()) - 1;
}

// Reads three bytes, so callers must first check that they exist. Different triples can share a
// hash; the byte comparison in the search sorts them out.
inline std::uint32_t hashAt(const std::uint8_t* p) {
    return ((std::uint32_t(p[0]) << 5 ^ p[1]) << 5 ^ p[2]) & kHashMask;
}

void putSymbol(BitWriter& w, const FixedCode& c) { w.put(c.code, c.bits); }

}  // namespace

std::vector<std::uint8_t> deflateFixed(const std::uint8_t* bytes, std::size_t length) {
    BitWriter w;
    // Covers the worst case of 9 bits per literal, plus 10 bits for the block header and end code.
    w.reserve(length + length / 8 + 8);
    w.put(1, 1);  // final block
    w.put(1, 2);  // fixed codes

    // Positions more than a window back are never followed, so the chain keeps one window of links
    // instead of one per input byte.
    std::vector<std::int64_t> head(std::size_t(1) << kHashBits, -1);
    std::vector<std::int64_t> chain(dt::kWindowSize, -1);
    const std::int64_t n = std::int64_t(length);
    // Links the position to the previous one with the same hash, so a chain runs from newest to
    // oldest. The old head must be saved before it is replaced.
    auto insert = [&](std::int64_t p) {
        const std::uint32_t h = hashAt(bytes + p);
        chain[std::size_t(p) & (dt::kWindowSize - 1)] = head[h];
        head[h] = p;
    };

    std::int64_t i = 0;
    while (i < n) {
        std::int64_t best = 0, bestDistance = 0;
        if (i + 2 < n) {
            const std::int64_t longest = std::min<std::int64_t>(n - i, dt::kMaxMatch);
            std::int64_t candidate = head[hashAt(bytes + i)];
            for (int tries = 0; candidate >= 0 && tries < kMaxChainCandidates; ++tries) {
                // Later candidates are only older, so the search can stop. A distance of exactly
                // 32768 still works because position i, which shares that candidate's slot, is
                // inserted only after the search.
                if (i - candidate > std::int64_t(dt::kWindowSize)) break;
                // The comparison may run past i into the bytes being matched, so a run of one
                // repeated byte becomes a match at distance 1.
                std::int64_t count = 0;
                while (count < longest && bytes[candidate + count] == bytes[i + count]) ++count;
                // Only a strictly longer match replaces the best, so equal lengths keep the
                // nearest, which never needs more extra bits.
                if (count > best) {
                    best = count;
                    bestDistance = i - candidate;
                    if (best == longest) break;
                }
                candidate = chain[std::size_t(candidate) & (dt::kWindowSize - 1)];
            }
        }
        if (best >= std::int64_t(kMinMatch)) {
            const int li = kLengthIndex[best];
            putSymbol(w, kLiteralCodes[257 + li]);
            w.put(std::uint32_t(best - dt::kLengthBase[li]), dt::kLengthExtra[li]);
            const int di = distanceIndex(std::uint32_t(bestDistance));
            putSymbol(w, kDistanceCodes[di]);
            w.put(std::uint32_t(bestDistance - dt::kDistanceBase[di]), dt::kDistanceExtra[di]);
            // Positions inside the match are indexed too, so later data can match from the middle
            // of it.
            for (std::int64_t p = i; p < i + best; ++p)
                if (p + 2 < n) insert(p);
            i += best;
        } else {
            putSymbol(w, kLiteralCodes[bytes[i]]);
            if (i + 2 < n) insert(i);
            ++i;
        }
    }
    // Needed even for empty input, which comes out as two bytes: three header bits, this 7-bit
    // code and padding.
    putSymbol(w, kLiteralCodes[dt::kEndOfBlock]);
    return w.finish();
}

}  // namespace tavi::tm
