/*
 * Checks how a freshly built JSON value takes number spellings over from an earlier one. Each test
 * prepares both, calls adoptPreviousNumberText, which changes the fresh one in place, and then
 * reads its fields or the writer's output. Object members pair by key and array items by position,
 * and a text moves only when the two numbers match exactly or as floats.
 */
#include "storage/json/json_number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "storage/json/json_writer.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

TEST(NumberTextAdoption, UnchangedFloatValuesTakeBackTheirSpelling) {
    const JsonValue previous = parsedJson("{\"gain\":0.300,\"tune\":0.1,\"level\":1e2,\"pan\":0}");

    // Members are set in another order than the previous document has them, so they must pair by
    // key; the output keeps the fresh order.
    JsonValue fresh = makeJsonObject();
    setJsonMember(fresh, "tune", makeJsonFloat(0.2f));   // changed by the user
    setJsonMember(fresh, "gain", makeJsonFloat(0.3f));   // through the engine as a float
    setJsonMember(fresh, "level", makeJsonNumber(100));  // exact match
    setJsonMember(fresh, "extra", makeJsonNumber(5));    // not in the previous document
    setJsonMember(fresh, "pan", makeJsonStringCopy("0"));  // another kind: left alone
    adoptPreviousNumberText(fresh, previous);

    const JsonValue& gain = *findJsonMember(fresh, "gain");
    // The previous double comes along with its text: 0.3f widened is about 0.30000001192, not 0.3.
    EXPECT_EQ(gain.number, 0.3);
    EXPECT_EQ(gain.numberText, "0.300");
    EXPECT_EQ(writeJson(fresh),
              "{\"tune\":0.2,\"gain\":0.300,\"level\":1e2,\"extra\":5,\"pan\":\"0\"}");
}

TEST(NumberTextAdoption, OnlyExactMatchesForValuesThatAreNotFloats) {
    const JsonValue previous = parsedJson("[0.3,0.3]");
    JsonValue fresh = makeJsonArray();
    // One step above 0.3, it rounds to the same float, so comparing as floats alone would adopt
    // "0.3" for a different double.
    fresh.items.push_back(makeJsonNumber(0.30000000000000004));  // not a float value
    fresh.items.push_back(makeJsonNumber(0.3));
    adoptPreviousNumberText(fresh, previous);
    EXPECT_TRUE(fresh.items[0].numberText.empty());
    EXPECT_EQ(fresh.items[1].numberText, "0.3");
}

TEST(NumberTextAdoption, ArraysOfDifferentLengthAreNotDescended) {
    const JsonValue previous = parsedJson("{\"v\":[1.0,2.0,3.0,4.0]}");
    JsonValue fresh = parsedJson("{\"v\":[1,2,3]}");
    adoptPreviousNumberText(fresh, previous);
    EXPECT_EQ(writeJson(fresh), "{\"v\":[1,2,3]}");

    // With equal lengths, 1, 2 and 3 take 1.0, 2.0 and 3.0, while 5 differs from 4.0 and stays.
    JsonValue same = parsedJson("{\"v\":[1,2,3,5]}");
    adoptPreviousNumberText(same, previous);
    EXPECT_EQ(writeJson(same), "{\"v\":[1.0,2.0,3.0,5]}");
}

TEST(NumberTextAdoption, NanNeverMatchesAndEmptyTextIsTakenToo) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    JsonValue fresh = makeJsonNumber(nan);
    JsonValue previous = makeJsonNumber(nan);
    previous.numberText = "-nan";
    adoptPreviousNumberText(fresh, previous);
    EXPECT_TRUE(fresh.numberText.empty());

    // A previous number without text still hands over its value and its (empty) text.
    JsonValue floatValue = makeJsonFloat(0.3f);
    // makeJsonFloat has already set the text to "0.3", so an empty text afterwards shows that it
    // was replaced.
    adoptPreviousNumberText(floatValue, makeJsonNumber(0.3));
    EXPECT_EQ(floatValue.number, 0.3);
    EXPECT_TRUE(floatValue.numberText.empty());
    EXPECT_EQ(writeJson(floatValue), "0.3");
}

TEST(NumberTextAdoption, HugeValuesCompareWithoutOverflowingTheFloat) {
    // Beyond the float range: no float value, so only an exact match adopts.
    JsonValue fresh = makeJsonNumber(1e300);
    adoptPreviousNumberText(fresh, parsedJson("1.0e300"));
    EXPECT_EQ(fresh.numberText, "1.0e300");
    // Narrowed to float, both values could end up as infinity and look equal.
    JsonValue other = makeJsonNumber(1e300);
    adoptPreviousNumberText(other, parsedJson("2e300"));
    EXPECT_TRUE(other.numberText.empty());
    EXPECT_TRUE(numberSpellingStillFits(std::numeric_limits<double>::infinity(),
                                        static_cast<double>(std::numeric_limits<float>::infinity())));
    EXPECT_FALSE(numberSpellingStillFits(1e300, 3.4028234663852886e38));  // FLT_MAX
}

}  // namespace
}  // namespace tavi::tm
