#include "storage/sha256.h"

#include <cstring>

namespace tavi::tm {
namespace {

constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr Sha256State kInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t loadBE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// One round. The eight working words rotate through the argument list instead of being moved,
// so a fully unrolled group of eight keeps every word in its register.
inline void round(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t& d, std::uint32_t e,
                  std::uint32_t f, std::uint32_t g, std::uint32_t& h, std::uint32_t kw) {
    const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + (g ^ (e & (f ^ g))) + kw;
    const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) | (c & (a | b)));
    d += t1;
    h = t1 + t2;
}

// The message schedule lives in a ring of sixteen words, each replaced just before its round.
inline std::uint32_t expand(std::uint32_t (&w)[16], int i) {
    const std::uint32_t w15 = w[(i + 1) & 15], w2 = w[(i + 14) & 15];
    const std::uint32_t s0 = rotr(w15, 7) ^ rotr(w15, 18) ^ (w15 >> 3);
    const std::uint32_t s1 = rotr(w2, 17) ^ rotr(w2, 19) ^ (w2 >> 10);
    return w[i & 15] += s0 + w[(i + 9) & 15] + s1;
}

}  // namespace

void sha256Block(Sha256State& state, const std::uint8_t* block) {
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = loadBE32(block + 4 * i);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Eight rounds with the words' roles rotated back to where they started. The first sixteen
    // rounds take the block's words as they are; the rest extend the schedule as they go.
    const auto eightRounds = [&](int i, auto word) {
        round(a, b, c, d, e, f, g, h, kRound[i] + word(i));
        round(h, a, b, c, d, e, f, g, kRound[i + 1] + word(i + 1));
        round(g, h, a, b, c, d, e, f, kRound[i + 2] + word(i + 2));
        round(f, g, h, a, b, c, d, e, kRound[i + 3] + word(i + 3));
        round(e, f, g, h, a, b, c, d, kRound[i + 4] + word(i + 4));
        round(d, e, f, g, h, a, b, c, kRound[i + 5] + word(i + 5));
        round(c, d, e, f, g, h, a, b, kRound[i + 6] + word(i + 6));
        round(b, c, d, e, f, g, h, a, kRound[i + 7] + word(i + 7));
    };
    const auto loaded = [&](int i) { return w[i]; };
    const auto extended = [&](int i) { return expand(w, i); };
    eightRounds(0, loaded);
    eightRounds(8, loaded);
    for (int i = 16; i < 64; i += 8) eightRounds(i, extended);
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

std::string sha256Hex(const std::uint8_t* bytes, std::size_t length) {
    Sha256State state = kInitial;
    const std::size_t whole = length / 64;
    for (std::size_t i = 0; i < whole; ++i) sha256Block(state, bytes + 64 * i);

    // The tail, the 0x80 marker and the bit length take one block when they fit in 64 bytes, else two.
    const std::size_t rest = length % 64;
    std::uint8_t pad[128] = {};
    if (rest > 0) std::memcpy(pad, bytes + 64 * whole, rest);
    pad[rest] = 0x80;
    const std::size_t padded = rest + 9 <= 64 ? 64 : 128;
    const std::uint64_t bits = std::uint64_t(length) * 8;
    for (int i = 0; i < 8; ++i) pad[padded - 1 - i] = std::uint8_t(bits >> (8 * i));
    sha256Block(state, pad);
    if (padded == 128) sha256Block(state, pad + 64);

    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 8; ++k) hex[8 * i + k] = kHex[(state[i] >> (28 - 4 * k)) & 0xF];
    return hex;
}

}  // namespace tavi::tm
