#include "storage/deflate/deflate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "storage/deflate/inflate.h"
#include "tests/storage/codec_test_support.h"

namespace tavi::tm {
namespace {

using test::Bytes;
using test::StreamBits;

Bytes deflateOf(const Bytes& data) { return deflateFixed(data.data(), data.size()); }

TEST(Deflate, ExactStreams) {
    const StreamBits header = StreamBits().bits(1, 1).bits(1, 2);
    struct Case {
        const char* what;
        Bytes input;
        Bytes expected;
    };
    const Case cases[] = {
        {"empty", {}, {0x03, 0x00}},
        // Fewer than three bytes left never start a match search.
        {"two equal bytes", {'a', 'a'}, StreamBits(header).fixedLiteral('a').fixedLiteral('a').fixedSymbol(256).bytes()},
        // One literal, then the longest match (symbol 285) and the rest (41: symbol 273, extra 6).
        {"300 equal bytes", Bytes(300, 'a'),
         StreamBits(header)
             .fixedLiteral('a')
             .fixedSymbol(285)
             .fixedDistance(0)
             .fixedSymbol(273)
             .bits(6, 3)
             .fixedDistance(0)
             .fixedSymbol(256)
             .bytes()},
    };
    for (const Case& c : cases) EXPECT_EQ(deflateOf(c.input), c.expected) << c.what;
}

// The same 200 bytes twice, the second copy exactly `distance` bytes after the first.
Bytes repeatAt(std::size_t distance) {
    Bytes data = test::randomBytes(distance + 200, 17);
    std::copy(data.begin(), data.begin() + 200, data.begin() + std::ptrdiff_t(distance));
    return data;
}

TEST(Deflate, MatchesReachOneWindowBack) {
    const Bytes within = repeatAt(32768);
    const Bytes beyond = repeatAt(32769);
    // Random bytes cost about nine bits each; a found repeat shrinks 200 of them to a few bits.
    EXPECT_LT(deflateOf(within).size() + 150, deflateOf(beyond).size());
}

TEST(Deflate, RandomDataGrows) {
    const Bytes data = test::randomBytes(10000, 23);
    EXPECT_GT(deflateOf(data).size(), data.size());
}

// Both our decoder and zlib must read every stream back to the input.
TEST(Deflate, RoundTripsThroughBothDecoders) {
    Bytes pattern;
    for (int i = 0; i < 70000; ++i) pattern.push_back(std::uint8_t(i % 7 + (i / 9000)));
    const std::pair<const char*, Bytes> inputs[] = {
        {"one byte", {1}},
        {"three bytes", {1, 2, 3}},
        {"mixed", test::mixedBytes(600000, 31)},
        {"random", test::randomBytes(70000, 37)},
        {"pattern", pattern},
        {"zeros", Bytes(100000, 0)},
    };
    for (const auto& [name, data] : inputs) {
        const Bytes stream = deflateOf(data);
        Bytes ours, theirs;
        std::string message;
        ASSERT_TRUE(inflateData(stream.data(), stream.size(), data.size(), ours, message)) << name << ": " << message;
        EXPECT_TRUE(ours == data) << name;
        ASSERT_TRUE(test::zlibInflateRaw(stream, data.size(), theirs)) << name;
        EXPECT_TRUE(theirs == data) << name;
    }
}

}  // namespace
}  // namespace tavi::tm
