/*
 * Fixes the exact bytes the JSON writer produces, first for single numbers and strings, then for
 * whole documents in compact and pretty form. Trees are built by hand where the parser could not
 * give the wanted state, and parsed from text where the point is that writing gives the same text
 * back. A number may carry the spelling it was read with, and much of the testing is about when
 * that spelling is used and when the value is written afresh.
 */
#include "storage/json/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

// Joins any value with any text, even pairs that parsing would not give, such as 0.2 with "0.1".
JsonValue spelledNumber(double value, const char* text) {
    JsonValue v = makeJsonNumber(value);
    v.numberText = text;
    return v;
}

TEST(JsonWriter, NumberRule) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* spelled;
        const char* written;
    };
    // A spelling is copied only if it is a valid JSON number and still stands for the value.
    // Otherwise the value gets the writer's own form, which for NaN and infinities is null, as
    // JSON has no such numbers. So 0.3f with "0.300" keeps its text because both round to the same
    // float, while 1 with "01" is written as 1.
    const Case cases[] = {
        {1.5, "1.50", "1.50"},
        {100, "1e2", "1e2"},
        {-0.0, "-0", "-0"},
        {0.2, "0.1", "0.2"},    // the value changed: the old text no longer stands for it
        // Spellings the reader takes but JSON does not are written in the writer's own form.
        {-inf, "-inf", "null"},
        {0.85, "00.85", "0.85"},
        {1, "01", "1"},
        {1, "1.", "1"},
        {-0.5, "-.5", "-0.5"},
        {100, "1E+2", "1E+2"},
        {100, "1e02", "1e02"},
        {-0.0, "-0.0", "-0.0"},
        {nan, "-nan", "null"},   // NaN never matches its own text
        {nan, "", "null"},
        {inf, "", "null"},
        {2.0, "", "2"},
        {0.1, "", "0.1"},
        {1e21, "", "1e+21"},
        {-0.0, "", "-0"},
        {1e-7, "", "1e-07"},
        {123456.0, "", "123456"},
        // A float-valued number keeps a text that rounds to the same float.
        {static_cast<double>(0.3f), "0.300", "0.300"},
        {static_cast<double>(0.3f), "0.3", "0.3"},
        // Not a float value: only an exact match keeps the text.
        {0.30000000000000004, "0.3", "0.30000000000000004"},
        // A text with anything after its number is never copied into the output.
        {1.5, "1.5x", "1.5"},
        {1.5, " 1.5", "1.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writeJsonNumber(spelledNumber(c.value, c.spelled)), c.written)
            << "text '" << c.spelled << "'";
    }
}

TEST(JsonWriter, StringRule) {
    EXPECT_EQ(writeJsonString("a\tb\fc\xC3\xA9"), "\"a\\tb\\u000cc\xC3\xA9\"");
    EXPECT_EQ(writeJsonString("\"\\/\n\r\x08\x1f\x7f"), "\"\\\"\\\\/\\n\\r\\u0008\\u001f\x7f\"");
    // The explicit length is needed, as a plain "\0" would make an empty string.
    EXPECT_EQ(writeJsonString(std::string("\0", 1)), "\"\\u0000\"");
    EXPECT_EQ(writeJsonString("\xFF\xFE"), "\"\xFF\xFE\"");
    EXPECT_EQ(writeJsonString(""), "\"\"");
}

TEST(JsonWriter, CompactBytesAreFixed) {
    // Built the way a document writer builds one; these bytes feed the project's seed hash.
    JsonValue doc = makeJsonObject();
    setJsonMember(doc, "kind", makeJsonStringCopy("instance"));
    setJsonMember(doc, "spec", makeJsonStringCopy("1.0"));
    setJsonMember(doc, "formatVersion", makeJsonNumber(1));
    // The reference points into doc's member vector, so params must be filled before the next
    // member is added to doc, which may move the members. The same holds for list below.
    JsonValue& params = setJsonMember(doc, "params", makeJsonObject());
    setJsonMember(params, "tune", makeJsonFloat(0.3f));
    setJsonMember(params, "gain", makeJsonNumber(-0.0));
    setJsonMember(params, "big", makeJsonNumber(1e21));
    JsonValue& list = setJsonMember(doc, "list", makeJsonArray());
    list.items.push_back(makeJsonBool(true));
    list.items.push_back(JsonValue{});
    list.items.push_back(makeJsonArray());
    list.items.push_back(makeJsonObject());
    list.items.push_back(makeJsonFloat(std::numeric_limits<float>::infinity()));
    setJsonMember(doc, "name", makeJsonStringCopy("Kick \"A\"/\t\xC3\xA9"));
    JsonValue odd;
    // A kind the writer does not know comes out as null, so the document remains valid JSON.
    odd.kind = static_cast<JsonKind>(9);
    setJsonMember(doc, "odd", std::move(odd));

    EXPECT_EQ(writeJson(doc),
              "{\"kind\":\"instance\",\"spec\":\"1.0\",\"formatVersion\":1,"
              "\"params\":{\"tune\":0.3,\"gain\":-0,\"big\":1e+21},"
              "\"list\":[true,null,[],{},null],"
              "\"name\":\"Kick \\\"A\\\"/\\t\xC3\xA9\",\"odd\":null}");
}

TEST(JsonWriter, CompactRoundTripIsByteIdentical) {
    // These texts are already in the writer's form, with no spaces, valid JSON numbers and its own
    // choice of escapes. Only such texts can come back byte for byte; the spellings in the last
    // check are rewritten.
    const std::string texts[] = {
        "{\"a\":1.50,\"b\":1e3,\"c\":-0,\"d\":[0.70,1E1],\"e\":\"\\u0001\\\"\\\\\",\"f\":{}}",
        "[0.1000000000000000000000000000000000000001,123456789012345678901234567890,4.9e-324]",
        "{\"z\":null,\"y\":true,\"x\":false,\"w\":[],\"v\":\"\xF0\x9F\x98\x80/\"}",
        "\"\xFF\"",
    };
    for (const std::string& text : texts) EXPECT_EQ(writeJson(parsedJson(text)), text);
    EXPECT_EQ(writeJson(parsedJson("[007,1.,-.5,-inf,00.85]")), "[7,1,-0.5,null,0.85]");
}

TEST(JsonWriter, PrettyLayout) {
    const JsonValue doc = parsedJson("{\"a\":1,\"b\":{\"c\":[1,2]}}");
    EXPECT_EQ(toPrettyJson(doc),
              "{\n"
              "  \"a\": 1,\n"
              "  \"b\": {\n"
              "    \"c\": [1,2]\n"
              "  }\n"
              "}\n");

    EXPECT_EQ(toPrettyJson(makeJsonObject()), "{}\n");
    EXPECT_EQ(toPrettyJson(makeJsonArray()), "[]\n");
    EXPECT_EQ(toPrettyJson(makeJsonNumber(3)), "3\n");
    // The array of numbers stays on one line, while arrays holding an object or another array are
    // broken up; empty ones stay closed.
    EXPECT_EQ(toPrettyJson(parsedJson("[[1,2],[\"a b\",{}],[]]")),
              "[\n"
              "  [1,2],\n"
              "  [\n"
              "    \"a b\",\n"
              "    {}\n"
              "  ],\n"
              "  []\n"
              "]\n");
    EXPECT_EQ(toPrettyJson(parsedJson("{\"k\":[{\"x\":{}}]}")),
              "{\n"
              "  \"k\": [\n"
              "    {\n"
              "      \"x\": {}\n"
              "    }\n"
              "  ]\n"
              "}\n");

    // A value written at a depth indents its closing bracket to that depth.
    std::string out;
    // At depth 2 members are indented by six spaces and the closing brace by four. The opening
    // brace gets no indent and no newline follows, so the caller supplies both.
    writeJsonPretty(parsedJson("{\"a\":1}"), 2, out);
    EXPECT_EQ(out, "{\n      \"a\": 1\n    }");
}

TEST(JsonWriter, PrettyTextParsesBackToTheSameCompactText) {
    const std::string text =
        "{\"a\":[1,{\"b\":[true,null]},[]],\"c\":{\"d\":{\"e\":\"x\\ny\"}},\"f\":1.50}";
    // The spelling 1.50 has to survive two parses and the pretty form in between.
    EXPECT_EQ(writeJson(parsedJson(toPrettyJson(parsedJson(text)))), text);
}

}  // namespace
}  // namespace tavi::tm
