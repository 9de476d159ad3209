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

}  // namespace
}  // namespace tavi::tm
