/*
 * Computes SipHash over key bytes, with the round counts as template parameters: sipHash24 uses 2
 * and 4 under the caller's secret, keyHash and PrefixHashes 1 and 3 under one secret per process.
 * Whole eight-byte words go in through absorb, then finish adds the tail and the length.
 * PrefixHashes saves the state between those two steps, so a longer start of the key continues
 * from it and still gets keyHash's value.
 */
#include "storage/key_hash.h"

#include <bit>
#include <chrono>
#include <cstring>
#include <random>

namespace tavi::tm {
namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13) ^ v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16) ^ v2;
        v0 += v3;
        v3 = std::rotl(v3, 21) ^ v0;
        v2 += v1;
        v1 = std::rotl(v1, 17) ^ v2;
        v2 = std::rotl(v2, 32);
    }
};

// Up to eight bytes as a little-endian word, the bytes past `count` zero.
std::uint64_t littleEndian64(const char* p, std::size_t count = 8) {
    std::uint64_t word = 0;
    if (count > 0) std::memcpy(&word, p, count);  // an empty key's data may be null
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) swapped = (swapped << 8) | ((word >> (8 * i)) & 0xff);
        word = swapped;
    }
    return word;
}

SipState startState(HashSecret secret) {
    return {secret.k0 ^ 0x736f6d6570736575ULL, secret.k1 ^ 0x646f72616e646f6dULL, secret.k0 ^ 0x6c7967656e657261ULL,
            secret.k1 ^ 0x7465646279746573ULL};
}

template <int CompressionRounds>
void absorb(SipState& s, std::uint64_t m) {
    s.v3 ^= m;
    for (int i = 0; i < CompressionRounds; ++i) s.round();
    s.v0 ^= m;
}

// The hash, from the state after the bytes' whole words: the bytes left over (`tail`, fewer than
// eight), with the length's low byte on top, and the final rounds.
template <int CompressionRounds, int FinalRounds>
std::uint64_t finish(SipState s, std::string_view tail, std::size_t length) {
    // The tail has at most seven bytes, which leaves the top byte free for the length; the shift
    // keeps its low eight bits, so a length of 300 puts in 44.
    absorb<CompressionRounds>(s, littleEndian64(tail.data(), tail.size()) | static_cast<std::uint64_t>(length) << 56);
    s.v2 ^= 0xff;
    for (int i = 0; i < FinalRounds; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

template <int CompressionRounds, int FinalRounds>
std::uint64_t sipHash(std::string_view bytes, HashSecret secret) {
    SipState s = startState(secret);
    // For 19 bytes this is 16: two words are absorbed and three bytes go to finish.
    const std::size_t whole = bytes.size() - bytes.size() % 8;
    for (std::size_t at = 0; at < whole; at += 8) absorb<CompressionRounds>(s, littleEndian64(bytes.data() + at));
    return finish<CompressionRounds, FinalRounds>(s, bytes.substr(whole), bytes.size());
}

HashSecret drawSecret() {
    HashSecret secret;
    try {
        std::random_device source;
        auto draw64 = [&source] {
            // The device yields 32 bits a call, so two calls fill one half of the secret.
            return (static_cast<std::uint64_t>(source()) << 32) ^ static_cast<std::uint64_t>(source());
        };
        secret = {draw64(), draw64()};
    } catch (...) {
        // No random source: the clock and where this process was placed are still not in a file.
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        const auto here = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&secret));
        const auto code = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&drawSecret));
        // Calls sipHash directly: keyHash would ask keySecret for the secret whose initialisation
        // is still running here.
        secret = {sipHash<2, 4>(std::string_view(reinterpret_cast<const char*>(&now), sizeof now), {here, code}),
                  sipHash<2, 4>(std::string_view(reinterpret_cast<const char*>(&here), sizeof here), {now, code})};
    }
    return secret;
}

}  // namespace

std::uint64_t sipHash24(std::string_view bytes, HashSecret secret) { return sipHash<2, 4>(bytes, secret); }

namespace {

const HashSecret& keySecret() {
    // A local static is initialised once even when threads race for it. Key hashes hold for this
    // process alone and must not be saved to a file.
    static const HashSecret secret = drawSecret();
    return secret;
}

}  // namespace

constinit thread_local std::uint64_t detail::keyBytesWorked = 0;

std::uint64_t keyHash(std::string_view key) {
    countKeyBytes(key.size());
    return sipHash<1, 3>(key, keySecret());
}

// Holds a view, so the key's bytes must stay in place until the last upTo.
PrefixHashes::PrefixHashes(std::string_view key) : key_(key) {
    const SipState s = startState(keySecret());
    state_[0] = s.v0, state_[1] = s.v1, state_[2] = s.v2, state_[3] = s.v3;
}

std::uint64_t PrefixHashes::upTo(std::size_t length) {
    SipState s{state_[0], state_[1], state_[2], state_[3]};
    const std::size_t whole = length - length % 8;
    // Counts the words new to the state plus the tail, which is read afresh: upTo(5) counts 5,
    // then upTo(12) counts 8 + 4. A shorter length than before would make the subtraction wrap,
    // and the state cannot go back.
    countKeyBytes(whole - absorbed_ + length % 8);
    for (; absorbed_ < whole; absorbed_ += 8) absorb<1>(s, littleEndian64(key_.data() + absorbed_));
    // Saved before the tail goes in; finish works on its own copy, so the next call resumes at a
    // word boundary.
    state_[0] = s.v0, state_[1] = s.v1, state_[2] = s.v2, state_[3] = s.v3;
    return finish<1, 3>(s, key_.substr(whole, length - whole), length);
}

}  // namespace tavi::tm
