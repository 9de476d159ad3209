/*
 * Checks that the fingerprint of a notes array depends on its values and member order but not on
 * whitespace or number spelling, and that clearing number texts reaches nested values.
 */
#include "clip/notes_fingerprint.h"

#include <gtest/gtest.h>

#include "storage/json/json_writer.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

TEST(NotesFingerprintTest, EmptyNotesHaveTheKnownFingerprint) {
    // Pins an exact result, so a change to the hash or to the text it is taken over shows up here.
    EXPECT_EQ(notesFingerprint(makeJsonArray()), "09612b07b5ecb5a5");
}

TEST(NotesFingerprintTest, IgnoresNumberSpellingButNotValues) {
    const std::string plain = notesFingerprint(parsedJson(R"([{"at":0.5,"vel":1,"set":{"x":[0.25]}}])"));
    EXPECT_EQ(plain.size(), 16u);
    // 0.50, 1e0 and 2.5E-1 equal 0.5, 1 and 0.25; the last sits in a nested array.
    EXPECT_EQ(notesFingerprint(parsedJson(R"([{"at":0.50,"vel":1e0,"set":{"x":[2.5E-1]}}])")), plain);
    EXPECT_EQ(notesFingerprint(parsedJson(R"([ { "at" : 0.5 , "vel" : 1 , "set" : { "x" : [ 0.25 ] } } ])")),
              plain);
    EXPECT_NE(notesFingerprint(parsedJson(R"([{"at":0.5,"vel":0.9,"set":{"x":[0.25]}}])")), plain);
    // Same members and values in another order: the fingerprint must differ.
    EXPECT_NE(notesFingerprint(parsedJson(R"([{"vel":1,"at":0.5,"set":{"x":[0.25]}}])")), plain);
}

TEST(NotesFingerprintTest, ClearNumberTextsReachesEveryNestedNumber) {
    JsonValue value = parsedJson(R"({"a":1.50,"b":[2.0,{"c":[3e0]}]})");
    clearNumberTexts(value);
    // Without stored texts the writer picks its own form, so 1.50 becomes 1.5 and 3e0 becomes 3.
    EXPECT_EQ(writeJson(value), R"({"a":1.5,"b":[2,{"c":[3]}]})");
}

}  // namespace
}  // namespace tavi::tm
