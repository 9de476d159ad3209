/*
 * Checks how instance JSON becomes an InstanceDocument and how that record becomes text again.
 * Literals are parsed and passed through readInstance, then the record is compared by field or
 * written with writeInstance and compared byte for byte. The readOk helper carries the first half
 * for documents that must load, while inputs that must give no record call the reader directly.
 * The expected texts also pin the member order of the writer: a kept member takes the place of the
 * one the writer would have put under that name, or follows after the others.
 */
#include "documents/state/instance_document.h"

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/documents/state_test_support.h"

namespace tavi::tm {
namespace {

using testing::describe;

// Reports a refused document through EXPECT only, so the calling test goes on with a default
// InstanceDocument instead of touching an empty optional. The text is part of the failure because
// one test may read several documents.
InstanceDocument readOk(const std::string& text, Diagnostics* sink = nullptr) {
    std::optional<InstanceDocument> doc = readInstance(parsedJson(text), sink);
    EXPECT_TRUE(doc.has_value()) << text;
    return doc.value_or(InstanceDocument{});
}

TEST(InstanceDocument, EmptyInstanceReadsDefaultsAndWritesTheFixedMembers) {
    Diagnostics diagnostics;
    const InstanceDocument doc = readOk(R"({"kind": "instance"})", &diagnostics);
    // Info findings are dropped first, so the exact comparison below depends on the graver
    // findings alone.
    std::erase_if(diagnostics, [](const Diagnostic& d) { return d.severity == Severity::Info; });
    EXPECT_EQ(describe(diagnostics),
              std::vector<std::string>{"instance-without-plugin /plugin: An instance names its plugin"});
    EXPECT_EQ(doc.formatVersion, 1);
    EXPECT_EQ(doc.scope, "complete");
    EXPECT_EQ(writeJson(writeInstance(doc)),
              R"({"kind":"instance","spec":"1.0","plugin":"","formatVersion":1,"scope":"complete","params":{},"state":{}})");
}

TEST(InstanceDocument, NotAnInstanceGivesNothing) {
    // The inputs are another kind, a root that is no object, and an object without a kind; naming
    // a plugin does not make up for the missing kind.
    for (const char* text : {R"({"kind": "clip"})", "[]", R"({"plugin": "tavimorra"})"}) {
        Diagnostics diagnostics;
        EXPECT_FALSE(readInstance(parsedJson(text), &diagnostics).has_value()) << text;
        EXPECT_FALSE(diagnostics.empty()) << text;
    }
}

// Members that cannot be used are kept exactly as written and win over what the writer
// writes under their name; numbers keep their spelling.
TEST(InstanceDocument, KeptMembersComeBackAsWritten) {
    // A seed of 16 hex digits is used and comes back in lower case, so a final AB is written as ab
    // in the writer's own place for it. A seed of 15 digits is reported as bad-seed and its
    // original text returns behind state. An unusable formatVersion "2" stays in the usual place
    // and displaces the default 1.
    const struct {
        const char* in;
        const char* out;
        // Null demands a read without findings; otherwise this code must be among them, and
        // further findings are allowed.
        const char* code;
    } cases[] = {
        {R"({"kind":"instance","spec":"1.0","plugin":"p","seed":"00000000000000AB"})",
         R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":1,"scope":"complete","seed":"00000000000000ab","params":{},"state":{}})",
         nullptr},
        {R"({"kind":"instance","spec":"1.0","plugin":"p","seed":"123456789abcdef"})",
         R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":1,"scope":"complete","params":{},"state":{},"seed":"123456789abcdef"})",
         "bad-seed"},
        {R"({"kind":"instance","spec":"1.0","plugin":"p","seed":12})",
         R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":1,"scope":"complete","params":{},"state":{},"seed":12})",
         "bad-seed"},
        {R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":"2"})",
         R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":"2","scope":"complete","params":{},"state":{}})",
         "wrong-type"},
        {R"({"kind":"instance","spec":"1.0","plugin":"p","future":[1.50,2e0],"params":{"a":true,"b":0.10}})",
         R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":1,"scope":"complete","params":{"a":true,"b":0.10},"state":{},"future":[1.50,2e0]})",
         "wrong-type"},
        {R"({"kind":"instance","spec":"1.0","plugin":"p","ext":{},"meta":[],"hints":null})",
         R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":1,"scope":"complete","meta":[],"params":{},"state":{}})",
         nullptr},
        {R"({"kind":"instance","spec":"1.0","plugin":"p","ext":5,"assets":{"x":"asset:zz"}})",
         R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":1,"scope":"complete","params":{},"state":{},"assets":{"x":"asset:zz"}})",
         "bad-asset-ref"},
        {R"({"kind":"instance","spec":"1.0","plugin":"p","audition":{"kind":"note"}})",
         R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":1,"scope":"complete","params":{},"state":{},"audition":{"kind":"note"}})",
         "bad-audition"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        Diagnostics diagnostics;
        const InstanceDocument doc = readOk(c.in, &diagnostics);
        EXPECT_EQ(writeJson(writeInstance(doc)), c.out);
        if (c.code == nullptr) {
            EXPECT_TRUE(diagnostics.empty()) << ::testing::PrintToString(describe(diagnostics));
        } else {
            EXPECT_NE(testing::findCode(diagnostics, c.code), nullptr) << ::testing::PrintToString(describe(diagnostics));
        }
    }
}

// The fraction is cut toward zero, so 2.9 gives 2 and -1.5 gives -1, not -2. 1e308 and -3e9 do not
// fit a 32-bit int, where a plain conversion would be undefined, so the default 1 is expected.
TEST(InstanceDocument, FormatVersionTruncatesAndRefusesWhatNoIntHolds) {
    const struct {
        const char* value;
        int version;
    } cases[] = {{"2.9", 2}, {"-1.5", -1}, {"1e308", 1}, {"-3e9", 1}};
    for (const auto& c : cases) {
        const InstanceDocument doc =
            readOk(std::string(R"({"kind":"instance","spec":"1.0","plugin":"p","formatVersion":)") + c.value + "}");
        EXPECT_EQ(doc.formatVersion, c.version) << c.value;
    }
}

// The name before the slash decides: a declared version 2 of the audition extension already
// counts, so version 1 is not put beside it. When only x.y/3 is declared, the entry is appended
// after it.
TEST(InstanceDocument, AuditionExtensionIsAddedOnlyWhenNoneOfThatNameIsDeclared) {
    const std::string clip = R"({"kind":"clip","spec":"1.0"})";
    const InstanceDocument plain =
        readOk(R"({"kind":"instance","spec":"1.0","plugin":"p","extensions":["x.y/3"],"audition":)" + clip + "}");
    ASSERT_TRUE(plain.audition.has_value());
    EXPECT_EQ(writeJson(*findJsonMember(writeInstance(plain), "extensions")),
              R"(["x.y/3","com.orvandell.audition/1"])");
    const InstanceDocument declared = readOk(
        R"({"kind":"instance","spec":"1.0","plugin":"p","extensions":["com.orvandell.audition/2"],"audition":)" + clip + "}");
    EXPECT_EQ(writeJson(*findJsonMember(writeInstance(declared), "extensions")), R"(["com.orvandell.audition/2"])");
}

TEST(InstanceDocument, ClipFindingsMoveUnderTheAudition) {
    Diagnostics diagnostics;
    readOk(R"({"kind":"instance","spec":"1.0","plugin":"p","audition":{"kind":"clip","length":"long"}})", &diagnostics);
    // Without this the loop below would pass on an empty list. A finding about the nested clip
    // must name its place from the root of the instance, not from the clip.
    ASSERT_FALSE(diagnostics.empty());
    for (const Diagnostic& d : diagnostics) EXPECT_TRUE(d.pointer.starts_with("/audition/")) << d.pointer;
}

TEST(InstanceDocument, ParamsAndAssetsKeepEveryMemberAsWritten) {
    Diagnostics diagnostics;
    // The array under a/b is reported yet still counts among the params, hence the size of 2. Its
    // slash becomes ~1 in the pointer, while the asset key s~1 is stored raw, because a tilde in a
    // key is plain text. The second asset has 64 hex digits, the length of a SHA-256, and so
    // raises no finding.
    const InstanceDocument doc = readOk(
        R"({"kind":"instance","spec":"1.0","plugin":"p","params":{"a/b":[1],"c":"x"},
            "assets":{"s~1":"factory:k.wav","t":"asset:)" + std::string(64, 'a') + R"("}})",
        &diagnostics);
    EXPECT_EQ(describe(diagnostics),
              std::vector<std::string>{
                  "wrong-type /params/a~1b: Expected a value or choice id; kept as written, not applied"});
    ASSERT_EQ(doc.params.size(), 2u);
    ASSERT_EQ(doc.assets.size(), 2u);
    EXPECT_EQ(doc.assets[0].key, "s~1");
}

}  // namespace
}  // namespace tavi::tm
