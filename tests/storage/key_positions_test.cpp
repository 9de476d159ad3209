#include "storage/key_positions.h"

#include <string>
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

}  // namespace
}  // namespace tavi::tm
