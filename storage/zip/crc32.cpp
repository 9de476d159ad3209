#include "storage/zip/crc32.h"

#include <array>

namespace tavi::tm {
namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Sixteen byte positions are folded per step. Table 0 is the classic byte-at-a-time table; table k
// advances a byte's contribution by k further zero bytes, so sixteen independent look-ups replace
// sixteen dependent ones. Built at compile time: constant data of the program.
constexpr int kSlices = 16;
using SliceTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr SliceTables makeTables() {
    SliceTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][i] = c;
    }
    for (int s = 1; s < kSlices; ++s)
        for (std::uint32_t i = 0; i < 256; ++i)
            t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    return t;
}

constexpr SliceTables kTables = makeTables();

inline std::uint32_t loadLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Folds 16 bytes into the register (no pre- or post-inversion here).
inline std::uint32_t step16(std::uint32_t c, const std::uint8_t* p) {
    const auto& t = kTables;
    const std::uint32_t a = loadLE32(p) ^ c;
    const std::uint32_t b = loadLE32(p + 4);
    const std::uint32_t d = loadLE32(p + 8);
    const std::uint32_t e = loadLE32(p + 12);
    return t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
           t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
           t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
           t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
}

// Product of two polynomials modulo the CRC polynomial, in the reflected bit order.
std::uint32_t multiplyModP(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if (a & m) product ^= b;
        b = (b & 1u) ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// What the register becomes after `bytes` zero bytes: a multiplication by x^(8 * bytes), built by
// squaring x^8 for each bit of the count.
std::uint32_t shiftByZeros(std::uint32_t c, std::size_t bytes) {
    std::uint32_t power = 1u << 23;  // x^8
    for (; bytes != 0; bytes >>= 1) {
        if (bytes & 1u) c = multiplyModP(power, c);
        power = multiplyModP(power, power);
    }
    return c;
}

// Below this a long buffer is not worth splitting into lanes.
constexpr std::size_t kLaneMinimum = 3 * 1024;
constexpr int kLanes = 3;

constinit thread_local std::uint64_t bytesRead = 0;

}  // namespace

std::uint64_t crc32BytesRead() { return bytesRead; }

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t length) {
    bytesRead += length;
    std::uint32_t c = 0xFFFFFFFFu;
    // One sliced register waits on its own previous result; three registers over three thirds of
    // the buffer keep the table loads busy, and the CRC is linear, so their results combine exactly.
    if (length >= kLaneMinimum) {
        const std::size_t lane = length / kLanes / 16 * 16;
        std::uint32_t c1 = 0, c2 = 0;
        for (std::size_t i = 0; i < lane; i += 16) {
            c = step16(c, bytes + i);
            c1 = step16(c1, bytes + lane + i);
            c2 = step16(c2, bytes + 2 * lane + i);
        }
        c = shiftByZeros(shiftByZeros(c, lane) ^ c1, lane) ^ c2;
        bytes += kLanes * lane;
        length -= kLanes * lane;
    }
    for (; length >= 16; bytes += 16, length -= 16) c = step16(c, bytes);
    while (length-- > 0) c = (c >> 8) ^ kTables[0][(c ^ *bytes++) & 0xFFu];
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t crc32Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
    // The inversions before and after cancel out: what the first run leaves in the register is
    // carried through the second run's length of zero bytes, and the second run's own CRC added.
    return shiftByZeros(first, secondLength) ^ second;
}

}  // namespace tavi::tm
