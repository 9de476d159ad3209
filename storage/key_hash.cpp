#include "storage/key_hash.h"

#include <chrono>
#include <random>

namespace tavi::tm {
namespace {

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = rotl(v1, 13) ^ v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = rotl(v1, 17) ^ v2;
        v2 = rotl(v2, 32);
    }
};

std::uint64_t littleEndian64(const unsigned char* p) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | p[i];
    return word;
}

template <int CompressionRounds, int FinalRounds>
std::uint64_t sipHash(std::string_view bytes, HashSecret secret) {
    SipState s{secret.k0 ^ 0x736f6d6570736575ULL, secret.k1 ^ 0x646f72616e646f6dULL,
               secret.k0 ^ 0x6c7967656e657261ULL, secret.k1 ^ 0x7465646279746573ULL};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    const std::size_t whole = n - n % 8;
    auto absorb = [&s](std::uint64_t m) {
        s.v3 ^= m;
        for (int i = 0; i < CompressionRounds; ++i) s.round();
        s.v0 ^= m;
    };
    for (std::size_t at = 0; at < whole; at += 8) absorb(littleEndian64(p + at));
    // The last word: the bytes left over, and the length's low byte on top.
    std::uint64_t last = static_cast<std::uint64_t>(n) << 56;
    for (std::size_t i = whole; i < n; ++i) last |= static_cast<std::uint64_t>(p[i]) << (8 * (i - whole));
    absorb(last);
    s.v2 ^= 0xff;
    for (int i = 0; i < FinalRounds; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

HashSecret drawSecret() {
    HashSecret secret;
    try {
        std::random_device source;
        auto draw64 = [&source] {
            return (static_cast<std::uint64_t>(source()) << 32) ^ static_cast<std::uint64_t>(source());
        };
        secret = {draw64(), draw64()};
    } catch (...) {
        // No random source: the clock and where this process was placed are still not in a file.
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const auto here = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&secret));
        const auto code = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&drawSecret));
        secret = {sipHash<2, 4>(std::string_view(reinterpret_cast<const char*>(&now), sizeof now), {here, code}),
                  sipHash<2, 4>(std::string_view(reinterpret_cast<const char*>(&here), sizeof here), {now, code})};
    }
    return secret;
}

}  // namespace

std::uint64_t sipHash13(std::string_view bytes, HashSecret secret) { return sipHash<1, 3>(bytes, secret); }

std::uint64_t sipHash24(std::string_view bytes, HashSecret secret) { return sipHash<2, 4>(bytes, secret); }

HashSecret processHashSecret() {
    static const HashSecret secret = drawSecret();
    return secret;
}

std::uint64_t keyHash(std::string_view key) { return sipHash13(key, processHashSecret()); }

}  // namespace tavi::tm
