#include "storage/zip/zip_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi::tm {
namespace {

TEST(ZipName, SafeAndUnsafeNames) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"instance.json", true},
        {"assets/0123abcd", true},
        {"a/./b", true},
        {"a//b", true},
        {"..a/b..", true},
        {"caf\xc3\xa9", true},
        {std::string(0xFFFF, 'n'), true},
        {"", false},
        {std::string(0x10000, 'n'), false},
        {"/abs", false},
        {"C:x", false},
        {"1:x", false},
        {"dir\\file", false},
        {"..", false},
        {"a/../b", false},
        {"a/..", false},
        {"../a", false},
        {"tab\there", false},
        {std::string("nul\0x", 5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSafeZipName(c.name), c.safe) << '"' << c.name.substr(0, 20) << '"';
}

}  // namespace
}  // namespace tavi::tm
