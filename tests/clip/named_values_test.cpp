/*
 * Reads one object under three expected kinds and writes it back, then checks how a hand-built
 * list with a repeated key is written. The expected kind decides what is reported, not what is
 * kept.
 */
#include "clip/named_values.h"

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/clip/clip_test_support.h"

namespace tavi::tm {
namespace {

TEST(NamedValues, EveryMemberIsKeptAndWrongKindsReported) {
    struct Case {
        NamedValueKind kind;
        std::vector<std::string> diagnostics;
    };
    // One number, one string and one boolean, so each kind accepts a different set: Numbers takes
    // a, Names takes b, NumbersOrChoices takes both. The boolean is reported under all three.
    const JsonValue object = parsedJson(R"({"a":1,"b":"x","c":true})");
    const std::vector<Case> cases = {
        {NamedValueKind::Numbers,
         {"wrong-type /p/b: Expected a number; kept as written, not applied",
          "wrong-type /p/c: Expected a number; kept as written, not applied"}},
        {NamedValueKind::Names,
         {"wrong-type /p/a: Expected a name; kept as written, not applied",
          "wrong-type /p/c: Expected a name; kept as written, not applied"}},
        {NamedValueKind::NumbersOrChoices,
         {"wrong-type /p/c: Expected a value or choice id; kept as written, not applied"}},
    };
    for (const Case& c : cases) {
        Diagnostics diags;
        const std::vector<JsonMember> values = readNamedValues(object, "/p", &diags, c.kind);
        EXPECT_EQ(testing::describe(diags), c.diagnostics);
        // The same text is expected for each kind, since a reported member must not be lost.
        EXPECT_EQ(writeJson(writeNamedValues(values)), R"({"a":1,"b":"x","c":true})");
    }
}

TEST(NamedValues, RepeatedKeyReplacesInPlace) {
    std::vector<JsonMember> values;
    values.push_back({"a", makeJsonNumber(1)});
    values.push_back({"b", makeJsonNumber(2)});
    // The later value wins but the first position stays: a=1, b=2, a=3 is written as a=3, b=2.
    values.push_back({"a", makeJsonNumber(3)});
    EXPECT_EQ(writeJson(writeNamedValues(values)), R"({"a":3,"b":2})");
}

}  // namespace
}  // namespace tavi::tm
