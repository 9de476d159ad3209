#include "storage/json/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "storage/key_hash.h"

namespace tavi::tm {
namespace {

std::vector<std::string> keysOf(const JsonValue& v) {
    std::vector<std::string> keys;
    for (const JsonMember& m : v.members) keys.push_back(m.key);
    return keys;
}

TEST(JsonValue, SetMemberReplacesInPlaceAndAppendsNewKeys) {
    JsonValue obj;
    setJsonMember(obj, "a", makeJsonNumber(1));
    setJsonMember(obj, "b", makeJsonNumber(2));
    setJsonMember(obj, "c", makeJsonNumber(3));
    EXPECT_EQ(obj.kind, JsonKind::Object);  // a Null target becomes an object

    setJsonMember(obj, "b", makeJsonStringCopy("two"));
    EXPECT_EQ(keysOf(obj), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(jsonStringOr(obj, "b", "?"), "two");

    // The returned reference fills a nested object in place.
    JsonValue& inner = setJsonMember(obj, "d", makeJsonObject());
    setJsonMember(inner, "x", makeJsonBool(true));
    EXPECT_TRUE(jsonBoolOr(*findJsonMember(obj, "d"), "x", false));
    EXPECT_EQ(keysOf(obj), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(JsonValue, FindOnNonObjectsAndRepeatedKeys) {
    JsonValue arr = makeJsonArray();
    arr.items.push_back(makeJsonNumber(1));
    EXPECT_EQ(findJsonMember(arr, "a"), nullptr);
    EXPECT_EQ(findJsonMember(makeJsonStringCopy("a"), "a"), nullptr);
    EXPECT_EQ(findJsonMember(JsonValue{}, "a"), nullptr);

    // Only hand-built member lists can repeat a key; lookup takes the first.
    JsonValue obj = makeJsonObject();
    obj.members.push_back({"k", makeJsonNumber(1)});
    obj.members.push_back({"k", makeJsonNumber(2)});
    EXPECT_EQ(findJsonMember(obj, "k")->number, 1);
    EXPECT_EQ(findMemberIn(obj.members, "K"), nullptr);  // case-sensitive
}

TEST(JsonValue, TypedGettersFallBackOnOtherKinds) {
    JsonValue obj = makeJsonObject();
    setJsonMember(obj, "n", makeJsonNumber(1));
    setJsonMember(obj, "s", makeJsonStringCopy("true"));
    setJsonMember(obj, "b", makeJsonBool(true));

    EXPECT_EQ(jsonStringOr(obj, "n", "fb"), "fb");  // not a printed number
    EXPECT_EQ(jsonStringOr(obj, "s", "fb"), "true");
    EXPECT_EQ(jsonNumberOr(obj, "s", 7), 7);
    EXPECT_EQ(jsonNumberOr(obj, "n", 7), 1);
    EXPECT_FALSE(jsonBoolOr(obj, "n", false));
    EXPECT_FALSE(jsonBoolOr(obj, "s", false));
    EXPECT_TRUE(jsonBoolOr(obj, "b", false));
    EXPECT_EQ(jsonNumberOr(makeJsonArray(), "n", 5), 5);
}

// A look-up walks the members one by one, so the growth checks must weigh it: each member it
// passes counts, whatever the length of its key, and at most the bytes of the key looked up are
// compared at each. Left uncounted, a walk made once for each member of a long list would grow
// with the list's square unseen.
TEST(JsonValue, AMemberWalkCountsEveryMemberItPasses) {
    constexpr std::size_t kMembers = 1000;
    std::vector<JsonMember> members;
    for (std::size_t i = 0; i < kMembers; ++i)
        members.push_back({std::string(i % 5, '-') + "k" + std::to_string(i), makeJsonNumber(static_cast<double>(i))});
    struct Case {
        const char* what;
        std::string key;
        bool present;
        std::uint64_t passed;  // members the walk goes by, the one it stops at included
    };
    const Case cases[] = {
        {"the first member", "k0", true, 1},
        {"the last, keys of other lengths before it", members.back().key, true, kMembers},
        {"absent, of a length no key has", std::string(40, 'x'), false, kMembers},
        {"absent, of a length many keys have", "--k99x", false, kMembers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = keyBytesWorked();
        const JsonValue* found = findMemberIn(members, c.key);
        const std::uint64_t worked = keyBytesWorked() - before;
        EXPECT_EQ(found != nullptr, c.present);
        EXPECT_GE(worked, c.passed);
        EXPECT_LE(worked, c.passed * (1 + c.key.size()));
    }
    // Through an object and through a setter, the walk is the same one.
    JsonValue object = makeJsonObject();
    object.members = members;
    std::uint64_t before = keyBytesWorked();
    EXPECT_EQ(findJsonMember(object, "absent"), nullptr);
    EXPECT_GE(keyBytesWorked() - before, kMembers);
    before = keyBytesWorked();
    setJsonMember(object, "absent", makeJsonNumber(1));
    EXPECT_GE(keyBytesWorked() - before, kMembers);
}

TEST(JsonValue, CopyIsDeepAndMoveEmptiesSource) {
    JsonValue src = makeJsonObject();
    setJsonMember(setJsonMember(src, "inner", makeJsonObject()), "v", makeJsonNumber(1));

    JsonValue copy = src;
    setJsonMember(*findJsonMember(copy, "inner"), "v", makeJsonNumber(2));
    EXPECT_EQ(jsonNumberOr(*findJsonMember(src, "inner"), "v", 0), 1);

    JsonValue moved = std::move(copy);
    EXPECT_TRUE(copy.members.empty());
    EXPECT_EQ(jsonNumberOr(*findJsonMember(moved, "inner"), "v", 0), 2);

    JsonValue& self = src;
    src = self;  // self-assignment keeps the tree
    EXPECT_EQ(src.members.size(), 1u);
}

TEST(JsonValue, FloatBuilderSpellsTheFloatsShortestText) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.1f, "0.1"}, {100.0f, "100"}, {-0.0f, "-0"}, {0.0f, "0"}, {-2.5f, "-2.5"},
        {1e10f, "1e+10"}, {1.5e-05f, "1.5e-05"}, {0.3f, "0.3"},
    };
    for (const Case& c : cases) {
        const JsonValue v = makeJsonFloat(c.value);
        EXPECT_EQ(v.kind, JsonKind::Number);
        EXPECT_EQ(v.numberText, c.text);
        EXPECT_EQ(v.number, static_cast<double>(c.value));
    }
    EXPECT_NE(makeJsonFloat(0.1f).number, 0.1);  // the widened float, not the decimal

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        const JsonValue v = makeJsonFloat(bad);
        EXPECT_EQ(v.kind, JsonKind::Number);
        EXPECT_TRUE(v.numberText.empty());
    }
}

TEST(JsonValue, BuildersLeaveOtherFieldsEmpty) {
    const JsonValue n = makeJsonNumber(2.5);
    EXPECT_TRUE(n.numberText.empty());
    EXPECT_TRUE(n.text.empty());
    std::string owned = "abc";
    const JsonValue s = makeJsonString(std::move(owned));
    EXPECT_EQ(s.kind, JsonKind::String);
    EXPECT_EQ(s.text, "abc");
    EXPECT_EQ(s.number, 0.0);
    EXPECT_EQ(makeJsonBool(true).kind, JsonKind::Bool);
    EXPECT_TRUE(makeJsonArray().items.empty());
}

}  // namespace
}  // namespace tavi::tm
