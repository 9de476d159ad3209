#include "storage/zip/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/storage/codec_test_support.h"

namespace tavi::tm {
namespace {

using test::Bytes;

TEST(Crc32, KnownValues) {
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    const char* digits = "123456789";
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(digits), std::strlen(digits)), 0xCBF43926u);
}

// The sliced loop and its byte-wise tail must agree with a plain reference at every length and
// alignment, so short and odd lengths matter as much as long ones.
TEST(Crc32, MatchesZlibOnRandomData) {
    std::vector<std::size_t> lengths = {0, 1, 55, 56, 63, 64, 65, 1024 * 1024 + 1};
    for (std::size_t n = 2; n < 48; ++n) lengths.push_back(n);
    for (std::size_t n : {3071, 3072, 3073, 3120, 100003}) lengths.push_back(n);  // around the lane split
    const Bytes data = test::randomBytes(1024 * 1024 + 8, 7);
    for (std::size_t n : lengths) {
        for (std::size_t offset : {0, 1, 3}) {
            if (offset + n > data.size()) continue;
            const std::uint8_t* p = data.data() + offset;
            EXPECT_EQ(crc32(p, n), std::uint32_t(::crc32(0L, p, uInt(n)))) << "length " << n << " offset " << offset;
        }
    }
}

// Two runs joined, and the second taken back out of the whole, at lengths around the powers of two
// that the zero-byte shift is built from.
TEST(Crc32, CombinesRunsAsZlibDoes) {
    const Bytes data = test::randomBytes(70000, 11);
    for (std::size_t first : {0, 1, 7, 1000}) {
        for (std::size_t second : {0, 1, 2, 3, 255, 256, 257, 4096, 65537}) {
            const std::uint8_t* p = data.data();
            const std::uint32_t a = crc32(p, first), b = crc32(p + first, second), both = crc32(p, first + second);
            EXPECT_EQ(crc32Combine(a, b, second), both) << first << " + " << second;
            EXPECT_EQ(crc32Combine(a, b, second), std::uint32_t(::crc32_combine(a, b, z_off_t(second))));
            EXPECT_EQ(crc32Combine(a, both, second), b) << first << " + " << second;
        }
    }
}

}  // namespace
}  // namespace tavi::tm
