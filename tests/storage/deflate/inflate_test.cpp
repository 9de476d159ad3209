#include "storage/deflate/inflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "tests/allocation_counter.h"
#include "tests/storage/codec_test_support.h"

namespace tavi::tm {
namespace {

using test::Bytes;
using test::StreamBits;

struct Outcome {
    bool ok = false;
    std::string text;  // the output as text on success, the message on failure
};

Outcome inflateToText(const Bytes& stream, std::uint64_t declared) {
    Bytes out;
    std::string message;
    if (!inflateData(stream.data(), stream.size(), declared, out, message)) return {false, message};
    return {true, std::string(out.begin(), out.end())};
}

// ---- Hand-made dynamic blocks -------------------------------------------------------------
// Their code-length code: symbols 0, 1 and 2 take two bits, 16 and 18 three bits.
using ClLengths = std::array<std::uint8_t, 19>;
constexpr ClLengths kClLengths = {2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 3};
constexpr int kClOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

using ClSymbols = std::vector<std::pair<int, int>>;  // symbol, extra bits

ClSymbols runLengths(const std::vector<int>& lengths) {
    ClSymbols out;
    for (std::size_t i = 0; i < lengths.size();) {
        std::size_t run = 0;
        while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138) ++run;
        if (run >= 11) {
            out.push_back({18, int(run - 11)});
            i += run;
        } else {
            out.push_back({lengths[i], 0});
            ++i;
        }
    }
    return out;
}

StreamBits dynamicHeader(int nlit, int ndist, const ClSymbols& symbols, const ClLengths& cl = kClLengths) {
    StreamBits s;
    s.bits(1, 1).bits(2, 2).bits(nlit - 257, 5).bits(ndist - 1, 5).bits(18 - 4, 4);
    for (int i = 0; i < 18; ++i) s.bits(cl[kClOrder[i]], 3);
    for (auto [symbol, extra] : symbols) {
        if (symbol <= 2) s.code(symbol, 2);
        if (symbol == 16) s.code(6, 3).bits(extra, 2);
        if (symbol == 18) s.code(7, 3).bits(extra, 7);
    }
    return s;
}

// 257 literal/length lengths with the given codes set, everything else zero.
std::vector<int> literalLengths(std::initializer_list<std::pair<int, int>> set) {
    std::vector<int> l(257, 0);
    for (auto [symbol, length] : set) l[symbol] = length;
    return l;
}

ClSymbols join(const std::vector<int>& lit, const std::vector<int>& dist) {
    std::vector<int> all = lit;
    all.insert(all.end(), dist.begin(), dist.end());
    return runLengths(all);
}

TEST(Inflate, HandMadeStreams) {
    struct Case {
        const char* what;
        Bytes stream;
        std::uint64_t declared;
        bool ok;
        std::string text;
    };
    const auto onlyEnd = literalLengths({{256, 1}});
    const Case cases[] = {
        {"empty fixed block", {0x03, 0x00}, 0, true, ""},
        {"no input", {}, 10, false, "stream ends early"},
        {"block type 3", {0x07}, 10, false, "invalid block type"},
        {"stored", {0x01, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}, 5, true, "hello"},
        {"stored, length not complemented", {0x01, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o'}, 5, false,
         "stored block length does not match its complement"},
        {"stored, cut short", {0x01, 5, 0, 0xFA, 0xFF, 'h', 'e'}, 5, false, "stream ends early"},
        {"stored, longer than declared", {0x01, 5, 0, 0xFA, 0xFF, 'h', 'e', 'l', 'l', 'o'}, 4, false,
         "more data than declared"},
        {"non-final block and nothing after", {0x00, 0, 0, 0xFF, 0xFF}, 5, false, "stream ends early"},
        {"distance equal to the output so far",
         StreamBits().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral('b').fixedSymbol(257).fixedDistance(1)
             .fixedSymbol(256).bytes(),
         10, true, "ababa"},
        {"distance beyond the output so far",
         StreamBits().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral('b').fixedSymbol(257).fixedDistance(2)
             .fixedSymbol(256).bytes(),
         10, false, "distance reaches before the start"},
        {"fewer bytes than declared",
         StreamBits().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral('b').fixedLiteral('c').fixedSymbol(256)
             .bytes(),
         4, true, "abc"},
        {"a literal past the declared size",
         StreamBits().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedLiteral('b').fixedLiteral('c').fixedSymbol(256)
             .bytes(),
         2, false, "more data than declared"},
        {"a match past the declared size",  // length 10 is symbol 264
         StreamBits().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedSymbol(264).fixedDistance(0).fixedSymbol(256)
             .bytes(),
         5, false, "more data than declared"},
        {"length symbol 286", StreamBits().bits(1, 1).bits(1, 2).fixedSymbol(286).byte(0).byte(0).bytes(), 10, false,
         "invalid length symbol"},
        {"distance symbol 30",
         StreamBits().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedSymbol(257).fixedDistance(30).byte(0).byte(0)
             .bytes(),
         10, false, "invalid distance code"},
        {"fixed block cut inside a code", StreamBits().bits(1, 1).bits(1, 2).code(0x30 + 'a', 8).code(1, 2).bytes(),
         10, false, "stream ends early"},
        {"dynamic: single code of length 1",
         dynamicHeader(257, 1, join(onlyEnd, {1})).code(0, 1).bytes(), 0, true, ""},
        {"dynamic: unused half of a single code, enough input to tell",
         dynamicHeader(257, 1, join(onlyEnd, {1})).code(1, 1).byte(0).byte(0).bytes(), 10, false,
         "invalid literal/length code"},
        {"dynamic: unused half of a single code, input ends first",
         dynamicHeader(257, 1, join(onlyEnd, {1})).code(1, 1).bytes(), 10, false, "stream ends early"},
        {"dynamic: incomplete distance code", dynamicHeader(257, 2, join(onlyEnd, {1, 2})).code(0, 1).bytes(), 0,
         false, "invalid distance code lengths"},
        {"dynamic: over-subscribed literal code",
         dynamicHeader(257, 1, join(literalLengths({{0, 1}, {1, 1}, {256, 1}}), {1})).bytes(), 0, false,
         "invalid literal/length code lengths"},
        {"dynamic: no end-of-block code",
         dynamicHeader(257, 1, join(literalLengths({{0, 1}, {1, 1}}), {1})).bytes(), 0, false, "no end-of-block code"},
        {"dynamic: too many literal codes", dynamicHeader(287, 1, {}).bytes(), 0, false,
         "too many length or distance codes"},
        {"dynamic: repeat first", dynamicHeader(257, 1, {{16, 0}}).byte(0).byte(0).bytes(), 0, false,
         "repeat with no previous length"},
        {"dynamic: zeros past the total", dynamicHeader(257, 1, {{18, 127}, {18, 127}}).bytes(), 0, false,
         "too many lengths"},
        {"dynamic: incomplete code-length code",
         dynamicHeader(257, 1, {}, ClLengths{1}).byte(0).byte(0).bytes(), 0, false, "incomplete code-length code"},
        {"dynamic: cut inside the code lengths", dynamicHeader(257, 1, {{18, 127}}).bytes(), 0, false,
         "stream ends early"},
        // The last repeat count is cut off; the zero bits padding the byte would otherwise read as
        // the end of a final block and pass a truncated stream as whole.
        {"dynamic: cut inside the last repeat count",
         dynamicHeader(257, 11, {{18, 127}, {18, 105}, {0, 0}, {0, 0}, {1, 0}}).code(7, 3).bytes(), 0, false,
         "stream ends early"},
    };
    for (const Case& c : cases) {
        const Outcome got = inflateToText(c.stream, c.declared);
        EXPECT_EQ(got.ok, c.ok) << c.what << ": " << got.text;
        EXPECT_EQ(got.text, c.text) << c.what;
    }
}

// zlib's encoder makes every block type with choices ours never makes (lazy matches, long
// dynamic codes, stored blocks between coded ones); each must come back byte for byte. With bytes
// after the stream (as the next entry of an archive lies behind it), the decoder reports using
// exactly the stream's bytes and reads none of the rest.
TEST(Inflate, DecodesZlibStreams) {
    Bytes pattern;
    for (int i = 0; i < 100000; ++i) pattern.push_back(std::uint8_t("abcdefghijk"[i % 11] + (i / 5000)));
    const std::pair<const char*, Bytes> inputs[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"mixed", test::mixedBytes(1 << 20, 3)},
        {"random", test::randomBytes(200000, 5)},
        {"zeros", Bytes(300000, 0)},
        {"pattern", pattern},
    };
    const std::pair<int, int> settings[] = {{0, Z_DEFAULT_STRATEGY}, {1, Z_DEFAULT_STRATEGY}, {6, Z_DEFAULT_STRATEGY},
                                            {9, Z_DEFAULT_STRATEGY}, {6, Z_FIXED},            {6, Z_HUFFMAN_ONLY},
                                            {6, Z_RLE}};
    for (const auto& [name, data] : inputs) {
        for (auto [level, strategy] : settings) {
            const Bytes stream = test::zlibDeflateRaw(data, level, strategy);
            Bytes followed = stream;
            const std::string_view behind = "PK\3\4 and more";
            for (std::size_t i = 0; i < 64; ++i) followed.push_back(std::uint8_t(behind[i % behind.size()]));
            Bytes out;
            std::string message;
            std::size_t used = 0;
            ASSERT_TRUE(inflateData(followed.data(), followed.size(), data.size(), out, message, &used))
                << name << " level " << level << " strategy " << strategy << ": " << message;
            EXPECT_TRUE(out == data) << name << " level " << level << " strategy " << strategy;
            EXPECT_EQ(used, stream.size()) << name << " level " << level << " strategy " << strategy;
        }
    }
}

TEST(Inflate, TruncatedZlibStreamEndsEarly) {
    const Bytes data = test::mixedBytes(100000, 9);
    const Bytes stream = test::zlibDeflateRaw(data, 6);
    for (std::size_t cut : {std::size_t(1), stream.size() / 2, stream.size() - 1}) {
        const Outcome got = inflateToText(Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(cut)), data.size());
        EXPECT_FALSE(got.ok) << "cut at " << cut;
        EXPECT_EQ(got.text, "stream ends early") << "cut at " << cut;
    }
}

// The output is appended to; back references reach only into what this call produced, and a
// failure leaves the vector as it was.
TEST(Inflate, AppendsAndLeavesOutputAloneOnFailure) {
    const Bytes good = StreamBits().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedSymbol(256).bytes();
    const Bytes reachesBack =
        StreamBits().bits(1, 1).bits(1, 2).fixedLiteral('a').fixedSymbol(257).fixedDistance(1).fixedSymbol(256).bytes();
    Bytes out = {'x', 'y', 'z'};
    std::string message;
    EXPECT_TRUE(inflateData(good.data(), good.size(), 1, out, message));
    EXPECT_EQ(std::string(out.begin(), out.end()), "xyza");
    EXPECT_FALSE(inflateData(reachesBack.data(), reachesBack.size(), 10, out, message));
    EXPECT_EQ(message, "distance reaches before the start");
    EXPECT_EQ(std::string(out.begin(), out.end()), "xyza");
}

// The declared size is a bound, not a promise: a stream that makes little output must not
// leave a buffer of the declared size behind.
TEST(Inflate, HugeDeclaredSizeAllocatesOnlyWhatIsProduced) {
    const Bytes empty = {0x03, 0x00};
    Bytes out;
    std::string message;
    ASSERT_TRUE(inflateData(empty.data(), empty.size(), std::uint64_t(1) << 30, out, message));
    EXPECT_TRUE(out.empty());
    EXPECT_LT(out.capacity(), std::size_t(1) << 20);
}

// Bytes held while one entry of 16 MiB inflates, beyond its input, at ratios from barely
// compressible to a stream of zeros: the output buffer is never held twice over while it grows.
TEST(Inflate, HoldsLittleMoreThanTheEntryWhileInflating) {
    constexpr std::size_t kEntry = 16u << 20;
    constexpr std::size_t kBlock = 1000;
    for (const std::size_t ratio : {2u, 5u, 20u, 1000u}) {
        SCOPED_TRACE("about " + std::to_string(ratio) + ":1");
        // Each block starts with its share of random bytes and ends in zeros; at 1000:1, zeros only.
        Bytes data(kEntry, 0);
        if (ratio < 1000) {
            const Bytes noise = test::randomBytes(kEntry, std::uint32_t(ratio));
            for (std::size_t at = 0; at < kEntry; at += kBlock)
                std::copy_n(noise.begin() + std::ptrdiff_t(at), std::min(kBlock / ratio, kEntry - at),
                            data.begin() + std::ptrdiff_t(at));
        }
        const Bytes stream = test::zlibDeflateRaw(data, 6);
        const double compression = double(kEntry) / double(stream.size());
        EXPECT_GT(compression, 0.8 * double(ratio));
        EXPECT_LT(compression, 1.25 * double(ratio));

        Bytes out;
        std::string message;
        bool ok = false;
        const long long peak =
            test::peakBytesDuring([&] { ok = inflateData(stream.data(), stream.size(), kEntry, out, message); });
        ASSERT_TRUE(ok) << message;
        EXPECT_TRUE(out == data);
        EXPECT_LE(double(peak), 1.15 * double(kEntry));
        std::printf("about %zu:1 (%.1f:1): %.3f of the entry held at the peak\n", ratio, compression,
                    double(peak) / double(kEntry));
    }
}

// Damaged streams must fail or decode within the declared size, never read or write out of
// bounds (the sanitizer build watches this) and never claim a size they did not produce.
TEST(Inflate, SurvivesDamagedStreams) {
    const Bytes data = test::mixedBytes(20000, 21);
    const Bytes stream = test::zlibDeflateRaw(data, 6);
    test::TestRandom r(99);
    for (int round = 0; round < 3000; ++round) {
        Bytes damaged = stream;
        const int flips = 1 + int(r.below(4));
        for (int f = 0; f < flips; ++f) damaged[r.below(std::uint32_t(damaged.size()))] ^= std::uint8_t(1u << r.below(8));
        Bytes out;
        std::string message;
        if (inflateData(damaged.data(), damaged.size(), data.size(), out, message))
            EXPECT_LE(out.size(), data.size());
        else
            EXPECT_FALSE(message.empty());
    }
}

}  // namespace
}  // namespace tavi::tm
