/*
 * Checks how mergeKeptMembers completes a freshly written object from two sources: kept members
 * override or extend it, and the previous object lends its number spellings where values are
 * equal.
 */
#include "clip/kept_members.h"

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/clip/clip_test_support.h"

namespace tavi::tm {
namespace {


TEST(KeptMembers, KeptMembersReplaceInPlaceOrFollow) {
    JsonValue written = parsedJson(R"({"at":1,"grid":"1/16","vel":1})");
    // "grid" is replaced in second position; "zz" and "aa" are appended in the order they were
    // kept, not sorted.
    mergeKeptMembers(written, parsedJson(R"({"grid":16,"zz":[1],"aa":null})"), JsonValue{});
    EXPECT_EQ(writeJson(written), R"({"at":1,"grid":16,"vel":1,"zz":[1],"aa":null})");
}

TEST(KeptMembers, UnchangedNumbersTakeTheirOldSpelling) {
    JsonValue written = makeJsonObject();
    setJsonMember(written, "at", makeJsonNumber(1.0));
    setJsonMember(written, "vel", makeJsonNumber(0.5));
    setJsonMember(written, "pts", parsedJson("[1,2]"));
    // 1.00 equals the new "at" and lends its spelling, 0.7 differs from 0.5 and is ignored, and
    // numbers inside the array are matched as well.
    mergeKeptMembers(written, makeJsonObject(), parsedJson(R"({"at":1.00,"vel":0.7,"pts":[1.0,2.0]})"));
    EXPECT_EQ(writeJson(written), R"({"at":1.00,"vel":0.5,"pts":[1.0,2.0]})");
}

TEST(KeptMembers, NullKeptAndPreviousChangeNothing) {
    JsonValue written = parsedJson(R"({"at":1})");
    // A default JsonValue is null rather than an empty object, and both arguments may be null.
    mergeKeptMembers(written, JsonValue{}, JsonValue{});
    EXPECT_EQ(writeJson(written), R"({"at":1})");
}

}  // namespace
}  // namespace tavi::tm
