/*
 * Checks how JSON Pointer text is built and how diagnostics are collected. A key is escaped into
 * one token, and a child pointer is the base, a slash and that token. The add functions append to
 * the caller's list, and the test reads entries back by position, so the order of the calls
 * matters.
 */
#include "storage/diagnostics.h"

#include <gtest/gtest.h>

namespace tavi::tm {
namespace {

TEST(JsonPointer, EscapesTildeAndSlashOnly) {
    struct Case {
        const char* key;
        const char* token;
    };
    const Case cases[] = {
        {"a/b~c", "a~1b~0c"},
        {"", ""},
        {"~1", "~01"},  // an escaped-looking key is escaped again, not taken as already escaped
        {"plain key.é", "plain key.é"},
    };
    for (const Case& c : cases) EXPECT_EQ(escapeJsonPointer(c.key), c.token) << c.key;
}

// Only the key is escaped: the slashes of the base stay, while the one in "kick/1" becomes ~1. An
// empty key still adds its slash, so "/params/" names the member "" inside params.
TEST(JsonPointer, ChildPointerJoinsBaseAndEscapedKey) {
    EXPECT_EQ(childPointer("", "kind"), "/kind");
    EXPECT_EQ(childPointer("/params", ""), "/params/");
    EXPECT_EQ(childPointer("/state/voices", "kick/1"), "/state/voices/kick~11");
}

TEST(Diagnostics, AppendInOrderWithFixedDetailAndIndex) {
    Diagnostics list;
    addWarning(&list, "wrong-type", "/tempo", "Expected a number; kept as written, not applied");
    addWarning(&list, "wrong-type", "/tempo", "Expected a number; kept as written, not applied");
    addInfo(&list, "spec-missing", "/spec", "No spec version, read as 1.0");
    addError(&list, "not-a-document", "", "Expected a JSON object");
    addDiagnostic(&list, Severity::Warning, "zip-checksum", "entry", "msg", "");

    ASSERT_EQ(list.size(), 5u);  // same code and pointer twice: both kept
    EXPECT_EQ(list[0].severity, Severity::Warning);
    EXPECT_EQ(list[0].code, "wrong-type");
    EXPECT_EQ(list[0].pointer, "/tempo");
    EXPECT_TRUE(list[0].detail.empty());
    EXPECT_EQ(list[0].index, -1);
    EXPECT_EQ(list[2].severity, Severity::Info);
    EXPECT_EQ(list[3].severity, Severity::Error);
    EXPECT_EQ(list[3].pointer, "");
    EXPECT_EQ(list[4].code, "zip-checksum");
    EXPECT_EQ(list[4].index, -1);
    // Pins the number behind the enumerator, which comparisons by name would not notice changing.
    EXPECT_EQ(static_cast<int>(Severity::Error), 2);
}

TEST(Diagnostics, NullListIsIgnored) {
    // There is no list to inspect, so returning without a crash is the whole check.
    addWarning(nullptr, "wrong-type", "/a", "ignored");
    addDiagnostic(nullptr, Severity::Error, "x", "", "ignored", "");
}

}  // namespace
}  // namespace tavi::tm
