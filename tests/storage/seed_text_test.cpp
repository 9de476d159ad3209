/*
 * Checks that parseSeed takes sixteen hex digits of either case, zero included, and gives no value
 * otherwise.
 */
#include "storage/seed_text.h"

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

TEST(SeedText, ReadsExactlySixteenHexDigits) {
    EXPECT_EQ(parseSeed("0123456789AbCdEf"), 0x0123456789abcdefULL);
    EXPECT_EQ(parseSeed("ffffffffffffffff"), 0xffffffffffffffffULL);
    EXPECT_EQ(parseSeed("0000000000000000"), 0ULL);
    // "0x23456789abcdef" and the text with a leading space are sixteen characters long, so length
    // alone cannot refuse them.
    for (const char* bad : {"123456789abcdef", "0123456789abcdef0", "0x23456789abcdef",
                            "0123456789abcdeg", "", " 123456789abcdef"}) {
        EXPECT_FALSE(parseSeed(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace tavi::tm
