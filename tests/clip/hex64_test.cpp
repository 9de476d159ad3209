/*
 * Checks that hex64 pads with leading zeros to a fixed sixteen lower-case digits, from zero up to
 * the largest 64-bit value.
 */
#include "clip/hex64.h"

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

TEST(Hex64, SixteenLowerCaseDigitsMostSignificantFirst) {
    EXPECT_EQ(hex64(0), "0000000000000000");
    EXPECT_EQ(hex64(0xdeadbeef), "00000000deadbeef");
    EXPECT_EQ(hex64(0x746176696d6fa5edULL), "746176696d6fa5ed");
    EXPECT_EQ(hex64(~0ULL), "ffffffffffffffff");
}

}  // namespace
}  // namespace tavi::tm
