#include "storage/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/storage/codec_test_support.h"

namespace tavi::tm {
namespace {

using test::Bytes;

std::string sha256Of(const std::string& s) {
    return sha256Hex(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits after the marker, so a second padded block follows.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Case& c : cases) EXPECT_EQ(sha256Of(c.input), c.digest) << '"' << c.input << '"';
}

// Lengths on each side of the padding boundaries (55/56, 63/64/65) and one long odd length.
TEST(Sha256, MatchesSha256sumOnRandomData) {
    if (!test::haveTool("sha256sum")) GTEST_SKIP() << "sha256sum is not installed";
    for (std::size_t n : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1024 * 1024 + 1}) {
        const Bytes data = test::randomBytes(n, std::uint32_t(n + 11));
        const auto path = test::outputPath("sha256_" + std::to_string(n) + ".bin");
        test::writeFile(path, data);
        int status = 0;
        const std::string line = test::runCommand("sha256sum '" + path.string() + "'", &status);
        ASSERT_EQ(status, 0) << line;
        EXPECT_EQ(sha256Hex(data.data(), data.size()), line.substr(0, 64)) << "length " << n;
    }
}

}  // namespace
}  // namespace tavi::tm
