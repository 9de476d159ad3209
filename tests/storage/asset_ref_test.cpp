/*
 * Checks the parsing of asset references by a table of texts, each with the verdict, kind and name
 * expected for it. A text is either a factory name or a digest of exactly 64 lower-case hex
 * digits, told apart by prefix.
 */
#include "storage/asset_ref.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi::tm {
namespace {

TEST(AssetRef, ParsesFactoryNamesAndLowerCaseDigests) {
    const std::string digest(64, 'a');
    struct Case {
        std::string text;
        bool ok;
        AssetRef::Kind kind;
        std::string name;
    };
    // The second entry shows that only the first prefix is taken off, so a factory name may itself
    // contain a colon. The rejected digests each break one rule: case, length or alphabet.
    const Case cases[] = {
        {"factory:acoustic/kick.wav", true, AssetRef::Kind::Factory, "acoustic/kick.wav"},
        {"factory:asset:x", true, AssetRef::Kind::Factory, "asset:x"},
        {"asset:" + digest, true, AssetRef::Kind::Asset, digest},
        {"asset:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true,
         AssetRef::Kind::Asset, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
        {"factory:", false, {}, ""},
        {"asset:" + std::string(64, 'A'), false, {}, ""},
        {"asset:" + std::string(63, 'a'), false, {}, ""},
        {"asset:" + std::string(65, 'a'), false, {}, ""},
        {"asset:" + std::string(63, 'a') + "g", false, {}, ""},
        {"asset:", false, {}, ""},
        {"Factory:kick", false, {}, ""},
        {"kick.wav", false, {}, ""},
        {"", false, {}, ""},
    };
    for (const Case& c : cases) {
        const auto ref = parseAssetRef(c.text);
        ASSERT_EQ(ref.has_value(), c.ok) << c.text;
        if (!ref) continue;
        EXPECT_EQ(ref->kind, c.kind) << c.text;
        EXPECT_EQ(ref->name, c.name) << c.text;
    }
}

}  // namespace
}  // namespace tavi::tm
