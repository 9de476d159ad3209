#include "storage/json/json_member_index.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

std::uint64_t everyKeyAtZero(std::string_view) { return 0; }

// Members "m-0", "m-1", ... holding their index.
std::vector<JsonMember> numbered(std::size_t first, std::size_t count, double offset = 0) {
    std::vector<JsonMember> members;
    for (std::size_t i = first; i < first + count; ++i)
        members.push_back({"m-" + std::to_string(i), makeJsonNumber(offset + static_cast<double>(i))});
    return members;
}

std::string compactText(const std::vector<JsonMember>& members) {
    JsonValue object = makeJsonObject();
    object.members = members;
    return writeJson(object);
}

// Lists read in turn and indexed, of powers of two members and one past, with the real hash and
// with one that puts every key at one place: each key gives its first member, a key a list holds
// twice its first, and absent keys nothing.
TEST(JsonMemberIndex, FindsTheFirstMemberOfEachKeyAndNothingElse) {
    for (KeyHashFunction hash : {&keyHash, &everyKeyAtZero}) {
        for (std::size_t count : {0, 1, 15, 16, 17, 31, 32, 64, 1024}) {
            SCOPED_TRACE(::testing::Message() << count << (hash == &everyKeyAtZero ? " colliding" : ""));
            std::vector<JsonMember> members = numbered(0, count);
            if (count % 2 == 1) members.push_back({"m-0", makeJsonNumber(-1)});  // 16 and 32 members with 31
            const JsonMemberIndex index(members, hash);
            for (std::size_t i = 0; i < count; ++i) {
                const std::string key = "m-" + std::to_string(i);
                ASSERT_EQ(index.position(key), i) << key;
                ASSERT_NE(index.find(key), nullptr) << key;
                EXPECT_EQ(index.find(key)->number, static_cast<double>(i)) << key;
            }
            for (const std::string& key : std::vector<std::string>{"", "m-", "m-" + std::to_string(count), "m-00", "M-1"}) {
                EXPECT_EQ(index.position(key), JsonMemberIndex::npos) << key;
                EXPECT_EQ(index.find(key), nullptr) << key;
            }
        }
    }
}

// Many members stored at once land where storing them one at a time puts them: a key the list
// has is replaced where it stands (its first member, when it has two), a new one appended, a key
// given twice ends with its later value.
TEST(JsonMemberIndex, SetMembersInStoresEachAsOneAtATimeWould) {
    std::vector<JsonMember> members = parsedJson(R"({"a":1,"b":2,"c":3})").members;
    setMembersIn(members, parsedJson(R"({"b":20,"d":4,"a":10})").members);
    setMembersIn(members, {{"d", makeJsonNumber(40)}, {"e", makeJsonNumber(5)}, {"d", makeJsonNumber(400)}});
    setMembersIn(members, {});
    EXPECT_EQ(compactText(members), R"({"a":10,"b":20,"c":3,"d":400,"e":5})");

    struct Case {
        std::size_t had;       // members the list holds
        std::size_t fromFirst;  // the first of the members stored
        std::size_t stored;
    };
    const Case cases[] = {{0, 0, 17}, {16, 8, 16}, {32, 16, 32}, {1000, 976, 48}, {1024, 0, 1024}, {17, 1024, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.had << " then " << c.fromFirst << "+" << c.stored);
        std::vector<JsonMember> list = numbered(0, c.had);
        if (c.had > 0) list.push_back({"m-0", makeJsonString("second m-0")});
        std::vector<JsonMember> from = numbered(c.fromFirst, c.stored, 0.5);
        from.push_back({"m-" + std::to_string(c.fromFirst), makeJsonString("stored twice")});
        std::vector<JsonMember> expected = list;
        for (const JsonMember& m : from) setMemberIn(expected, m.key, JsonValue(m.value));
        setMembersIn(list, from);
        EXPECT_EQ(compactText(list), compactText(expected));
    }
}

}  // namespace
}  // namespace tavi::tm
