#include "storage/key_hash.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

// The bytes 0, 1, 2, ... up to `count`.
std::string counting(std::size_t count) {
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// The published SipHash-2-4 values for the key 00 01 .. 0f over the messages 00 01 .. of each
// length: an empty one, a one-byte one, one whole word, and a word and seven bytes.
TEST(KeyHash, SipHashGivesThePublishedValues) {
    const HashSecret secret{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    struct Case {
        std::size_t length;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {0, 0x726fdb47dd0e0e31ULL},
        {1, 0x74f839c593dc67fdULL},
        {8, 0x93f5f5799a932462ULL},
        {15, 0xa129ca6149be45e5ULL},
    };
    for (const Case& c : cases) EXPECT_EQ(sipHash24(counting(c.length), secret), c.hash) << c.length;
}

// Every byte of a key counts, wherever it stands: keys that differ in one byte, at each place of a
// long key and in its length alone, hash apart.
TEST(KeyHash, EveryByteOfTheKeyCounts) {
    const std::string base(64, 'k');
    std::set<std::uint64_t> hashes{keyHash(base)};
    for (std::size_t at = 0; at < base.size(); ++at) {
        std::string changed = base;
        changed[at] = 'j';
        EXPECT_TRUE(hashes.insert(keyHash(changed)).second) << at;
    }
    for (std::size_t length = 0; length < base.size(); ++length)
        EXPECT_TRUE(hashes.insert(keyHash(base.substr(0, length))).second) << length;
    EXPECT_TRUE(hashes.insert(keyHash(std::string(1, '\0'))).second);
}

// As the hash of a standard set of strings, looked up by a view of a key.
TEST(KeyHash, HashesAStandardSetLookedUpByViews) {
    std::unordered_set<std::string, KeyHasher, std::equal_to<>> keys{"a", "b", std::string(40, 'c')};
    EXPECT_TRUE(keys.contains(std::string_view("b")));
    EXPECT_TRUE(keys.contains(std::string_view(std::string(40, 'c'))));
    EXPECT_FALSE(keys.contains(std::string_view("c")));
}

}  // namespace
}  // namespace tavi::tm
