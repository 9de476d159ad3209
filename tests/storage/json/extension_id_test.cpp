/*
 * Checks that an id of the form name/version is read strictly, written back in one plain form, and
 * listed in a JSON array ahead of other values.
 */
#include "storage/json/extension_id.h"

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"

namespace tavi::tm {
namespace {

TEST(ExtensionId, ParsesNameSlashPositiveVersion) {
    struct Case {
        const char* text;
        bool ok;
        const char* name;
        int version;
    };
    // A second slash, a sign, a space or a trailing letter refuses the whole text, and 99999999999
    // is too large for a 32-bit int.
    const Case cases[] = {
        {"a.b/1", true, "a.b", 1},       {"a.b/007", true, "a.b", 7},
        {"com.x.voices/12", true, "com.x.voices", 12},
        {"a.b/0", false, "", 0},         {"a.b/-1", false, "", 0},
        {"a.b/", false, "", 0},          {"/1", false, "", 0},
        {"a.b", false, "", 0},           {"a.b/1x", false, "", 0},
        {"a/b/1", false, "", 0},         {"", false, "", 0},
        {"a.b/+1", false, "", 0},        {"a.b/ 1", false, "", 0},
        {"a.b/99999999999", false, "", 0},
    };
    for (const Case& c : cases) {
        const auto id = parseExtensionId(c.text);
        ASSERT_EQ(id.has_value(), c.ok) << c.text;
        if (!id) continue;
        EXPECT_EQ(id->name, c.name);
        EXPECT_EQ(id->version, c.version);
    }
}

TEST(ExtensionId, FormatsAndWritesIdsBeforeUnreadableEntries) {
    EXPECT_EQ(formatExtensionId({"com.tavimorra.steps", 1}), "com.tavimorra.steps/1");
    // The version is held as an int, so leading zeros are lost: a.b/007 gives 7 and comes back as
    // a.b/7.
    EXPECT_EQ(formatExtensionId(*parseExtensionId("a.b/007")), "a.b/7");
    EXPECT_EQ(writeJson(writeExtensionIds({{"a", 1}, {"b", 2}}, {makeJsonBool(false)})),
              "[\"a/1\",\"b/2\",false]");
    EXPECT_EQ(writeJson(writeExtensionIds({}, {})), "[]");
}

}  // namespace
}  // namespace tavi::tm
