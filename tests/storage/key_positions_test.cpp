#include "storage/key_positions.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

// Many keys, grown past every size the table starts with, an empty key and keys that differ only
// at their end: each keeps the first place it was given and no key is found that was not put in.
TEST(KeyPositions, KeepsTheFirstPlaceOfEachKeyAcrossGrowth) {
    std::vector<std::string> keys{""};
    for (int i = 0; i < 1000; ++i) keys.push_back("a-shared-start-" + std::to_string(i));
    KeyPositions positions;
    EXPECT_EQ(positions.find("a-shared-start-0"), KeyPositions::npos);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto [at, fresh] = positions.tryEmplace(keys[i], i);
        EXPECT_TRUE(fresh);
        EXPECT_EQ(at, i);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto [at, fresh] = positions.tryEmplace(keys[i], i + 100000);
        EXPECT_FALSE(fresh);
        EXPECT_EQ(at, i);
        EXPECT_EQ(positions.find(keys[i]), i);
    }
    EXPECT_EQ(positions.find("a-shared-start-1000"), KeyPositions::npos);
    EXPECT_EQ(positions.find("a-shared-start-"), KeyPositions::npos);
}

std::uint64_t allInOne(std::string_view) { return 0; }
std::uint64_t allAtTheLastPlace(std::string_view) { return ~std::uint64_t{0}; }
std::uint64_t byLength(std::string_view key) { return key.size(); }

struct Sizing {
    const char* name;
    KeyHashFunction hash;
    std::size_t count;
    bool reserved;  // room asked for beforehand, else grown one key at a time
};

// Tables filled to each power of two they are sized by, and one key either side, with the real
// hash and with hashes that put every key at one place (the first, or the last so that probes
// wrap): every key keeps its place, and keys that are absent, looked up or put in, are found
// absent. A table with no free place left would never end such a look-up.
TEST(KeyPositions, AbsentKeysEndInTablesOfEverySizeAndEveryCollision) {
    std::vector<Sizing> sizings;
    for (const auto& [name, hash] : {std::pair{"keyHash", &keyHash}, std::pair{"all in one", &allInOne},
                                     std::pair{"all at the last place", &allAtTheLastPlace}})
        for (std::size_t count : {1, 8, 15, 16, 17, 32, 64, 1023, 1024, 1025})
            for (bool reserved : {true, false}) sizings.push_back({name, hash, count, reserved});
    sizings.push_back({"by length", &byLength, 300, false});
    for (const Sizing& sizing : sizings) {
        SCOPED_TRACE(testing::Message() << sizing.name << ", " << sizing.count << (sizing.reserved ? ", reserved" : ""));
        std::vector<std::string> keys;
        for (std::size_t i = 0; i < sizing.count; ++i) keys.push_back("key-" + std::to_string(i));
        const std::vector<std::string> absent{"", "key-", "key-" + std::to_string(sizing.count), "yek-0"};
        KeyPositions positions(sizing.hash);
        if (sizing.reserved) positions.reserve(sizing.count);
        for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(positions.tryEmplace(keys[i], i).second) << keys[i];
        for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(positions.find(keys[i]), i) << keys[i];
        for (const std::string& key : absent) EXPECT_FALSE(positions.contains(key)) << key;
        for (std::size_t i = 0; i < absent.size(); ++i) {
            const auto [at, fresh] = positions.tryEmplace(absent[i], 5000 + i);
            EXPECT_TRUE(fresh) << absent[i];
            EXPECT_EQ(at, 5000 + i) << absent[i];
        }
        EXPECT_EQ(positions.find(keys.back()), keys.size() - 1);
        EXPECT_EQ(positions.find(absent.back()), 5000 + absent.size() - 1);
        EXPECT_FALSE(positions.contains("still absent"));
    }
}

}  // namespace
}  // namespace tavi::tm
