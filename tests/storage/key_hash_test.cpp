#include "storage/key_hash.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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

// Every start of a key hashes as the start alone does, each byte of the key read about once
// however many starts are asked for; and a table finds a key by its hash worked out already.
TEST(KeyHash, StartsOfAKeyHashInOnePass) {
    const std::string key = counting(64);
    const std::size_t lengths[] = {0, 1, 7, 8, 8, 9, 15, 16, 17, 40, 63, 64};
    std::vector<std::uint64_t> alone;
    for (std::size_t length : lengths) alone.push_back(keyHash(std::string_view(key).substr(0, length)));
    PrefixHashes prefixes(key);
    const std::uint64_t before = keyBytesWorked();
    for (std::size_t i = 0; i < std::size(lengths); ++i) EXPECT_EQ(prefixes.upTo(lengths[i]), alone[i]) << lengths[i];
    // The whole key once, and the bytes after the last whole word of each start.
    EXPECT_LE(keyBytesWorked() - before, key.size() + 7 * std::size(lengths));

    const std::unordered_set<std::string, KeyHasher, std::equal_to<>> keys{key.substr(0, 9), key.substr(0, 17)};
    EXPECT_TRUE(keys.contains(HashedKey{std::string_view(key).substr(0, 17), alone[8]}));
    EXPECT_FALSE(keys.contains(HashedKey{std::string_view(key).substr(0, 16), alone[7]}));
}

// A table of strings hashes the key looked up and nothing else: a long key stored beside short
// ones is not read again by the look-ups that pass it in its bucket's list.
TEST(KeyHash, ATableHashesOnlyTheKeysLookedUp) {
    std::unordered_set<std::string, KeyHasher, std::equal_to<>> keys{std::string(100000, 'x')};
    for (int i = 0; i < 100; ++i) keys.insert("k" + std::to_string(i));
    std::size_t asked = 0;
    const std::uint64_t before = keyBytesWorked();
    for (int i = 0; i < 1000; ++i) {
        const std::string absent = "a" + std::to_string(i);
        asked += absent.size();
        EXPECT_FALSE(keys.contains(std::string_view(absent)));
    }
    EXPECT_EQ(keyBytesWorked() - before, asked);
}

constexpr std::string_view kProbeKey = "v-kick:res_tune";
constexpr const char* kProbeLine = "probe hash %" SCNx64;

// Run by the test below, in a process of its own: prints the probe key's hash there.
TEST(KeyHash, DISABLED_PrintsTheProbeKeysHash) { std::printf("probe hash %" PRIx64 "\n", keyHash(kProbeKey)); }

// The probe key's hash in a fresh run of this program, when it printed one.
std::optional<std::uint64_t> probeHashOfAFreshProcess() {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self +
                                "' --gtest_also_run_disabled_tests --gtest_filter=KeyHash.DISABLED_PrintsTheProbeKeysHash";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::optional<std::uint64_t> hash;
    char line[256];
    std::uint64_t value = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        if (std::sscanf(line, kProbeLine, &value) == 1) hash = value;
    pclose(pipe);
    return hash;
}

// The secret is drawn afresh by every process: a file's keys cannot be chosen offline to collide
// in the next run. One left zero, or fixed, gives the probe key one hash in every process.
TEST(KeyHash, EveryProcessHashesUnderItsOwnSecret) {
    const std::optional<std::uint64_t> first = probeHashOfAFreshProcess();
    const std::optional<std::uint64_t> second = probeHashOfAFreshProcess();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*first, *second);
    EXPECT_NE(*first, keyHash(kProbeKey));
    EXPECT_NE(*second, keyHash(kProbeKey));
}

}  // namespace
}  // namespace tavi::tm
