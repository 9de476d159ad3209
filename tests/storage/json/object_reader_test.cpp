/*
 * Pins how ObjectReader hands out members of a parsed object and what it leaves in
 * unreadMembers(). A member asked for as the wrong type gives no value, adds a warning to the
 * shared Diagnostics list and stays unread.
 */
#include "storage/json/object_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/json/json_writer.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

TEST(ObjectReader, WrongTypeIsReportedAndKeptUnread) {
    const JsonValue obj = parsedJson(
        "{\"name\":\"Kit\",\"tempo\":\"fast\",\"swing\":55,\"odd/key\":1,\"future\":{\"x\":1}}");
    Diagnostics list;
    ObjectReader reader(&obj, "/audition", &list);

    EXPECT_EQ(reader.string("name"), "Kit");
    EXPECT_FALSE(reader.number("tempo"));
    EXPECT_EQ(reader.number("swing"), 55);
    EXPECT_FALSE(reader.string("odd/key"));
    EXPECT_FALSE(reader.number("missing"));  // absent: no diagnostic

    // Only "tempo" and "odd/key" report. The assertion stops the test here on any other count, so
    // the indexing below stays in range.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].severity, Severity::Warning);
    EXPECT_EQ(list[0].code, "wrong-type");
    EXPECT_EQ(list[0].pointer, "/audition/tempo");
    EXPECT_EQ(list[0].message, "Expected a number; kept as written, not applied");
    // The slash inside the name is written as ~1, since a bare one would read as a further level
    // of the pointer.
    EXPECT_EQ(list[1].pointer, "/audition/odd~1key");
    EXPECT_EQ(list[1].message, "Expected a string; kept as written, not applied");

    // "name" and "swing" were read and drop out; "future" was never asked for, so it stays beside
    // the two mismatches.
    EXPECT_EQ(writeJson(reader.unreadMembers()),
              "{\"tempo\":\"fast\",\"odd/key\":1,\"future\":{\"x\":1}}");
}

TEST(ObjectReader, FindAndMarkReadForMembersOfSeveralKinds) {
    const JsonValue obj = parsedJson("{\"kind\":\"clip\",\"seed\":12,\"lanes\":[]}");
    ObjectReader reader(&obj, "", nullptr);

    const JsonValue* seed = reader.find("seed");
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->kind, JsonKind::Number);
    // find() alone leaves "seed" unread; the caller must follow it with markRead().
    EXPECT_EQ(writeJson(reader.unreadMembers()), "{\"kind\":\"clip\",\"seed\":12,\"lanes\":[]}");

    reader.markRead("seed");
    reader.markRead("kind");
    EXPECT_NE(reader.member("lanes", JsonKind::Array, "an array"), nullptr);
    EXPECT_EQ(reader.member("kind", JsonKind::Object, "an object"), nullptr);  // null sink
    EXPECT_EQ(writeJson(reader.unreadMembers()), "{}");
    // "seed", "kind" and "lanes"; the failed request for "kind" adds no fourth.
    EXPECT_EQ(reader.readNames.size(), 3u);
}

TEST(ObjectReader, NonObjectsReadAsEmpty) {
    const JsonValue arr = parsedJson("[1]");
    Diagnostics list;
    ObjectReader reader(&arr, "/x", &list);
    EXPECT_FALSE(reader.number("a"));
    EXPECT_EQ(reader.find("a"), nullptr);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(writeJson(reader.unreadMembers()), "{}");

    ObjectReader none(nullptr, "", &list);
    EXPECT_FALSE(none.string("a"));
    EXPECT_EQ(writeJson(none.unreadMembers()), "{}");
}

}  // namespace
}  // namespace tavi::tm
