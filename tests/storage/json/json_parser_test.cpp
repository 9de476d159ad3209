/*
 * Feeds whole texts to the parser and checks either the value tree that comes out or the exact
 * message of the refusal. Every text goes through parse, which gives result, value and message
 * back together, and most tests walk a table of such texts. The refusals fix which of several
 * possible errors is reported, and the accepted texts fix where the reader is looser than JSON.
 * The last two tests generate large objects to check that repeated keys are found whatever their
 * spelling, size or nesting.
 */
#include "storage/json/json_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tavi::tm {
namespace {

struct Parsed {
    bool ok = false;
    JsonValue value;
    std::string message;
};

// Callers often pass a literal, whose temporary string is gone once the result is stored, so the
// value has to own its texts and not point into the input.
Parsed parse(const std::string& text) {
    Parsed r;
    JsonParser parser(text);
    r.ok = parseJsonDocument(parser, r.value, r.message);
    return r;
}

// Gives that many empty arrays inside each other, so nested(2) is [[]]. The deepest text accepted
// is nested(256); nested(257) is refused.
std::string nested(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

TEST(JsonParser, RefusesMalformedTextWithItsFixedMessage) {
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "empty document"},
        {" \n\t\r ", "empty document"},
        {"[1,2,]", "invalid number"},
        {"{\"a\":1,}", "expected key"},
        {"[1 2]", "expected ',' or ']'"},
        {"[1", "expected ',' or ']'"},
        {"[[1]", "expected ',' or ']'"},
        {"]", "invalid number"},
        {"{", "expected key"},
        {"{1:2}", "expected key"},
        {"{\"a\" 1}", "expected ':'"},
        {"{\"a\":1 \"b\":2}", "expected ',' or '}'"},
        {"{\"a\":1", "expected ',' or '}'"},
        {"1 2", "unexpected content after the document"},
        {"{} x", "unexpected content after the document"},
        {"nullx", "unexpected content after the document"},
        {"truex", "unexpected content after the document"},
        {"[nullx]", "expected ',' or ']'"},
        {"[1e]", "expected ',' or ']'"},  // the number ends before the e
        {"tru", "invalid literal"},
        {"nul", "invalid literal"},
        {"nan", "invalid literal"},
        {"inf", "invalid number"},
        {"+1", "invalid number"},
        {".5", "invalid number"},
        {"-", "invalid number"},
        {"1e400", "invalid number"},
        {"-1e400", "invalid number"},
        {"1e-400", "invalid number"},  // below the smallest double: refused like overflow
        {"\xEF\xBB\xBF{}", "invalid number"},
        {"{\"a\":1,\"a\":2}", "duplicate key \"a\""},
        {"{\"a\":1,\"\\u0061\":2}", "duplicate key \"a\""},  // keys compare decoded
        {"\"\\ud83d\\u0041\"", "unpaired surrogate"},
        {"\"\\ud83d\\ud83d\"", "unpaired surrogate"},
        {"\"abc", "unterminated string"},
        {"\"abc\\", "unterminated string"},
        {"[\"\\u12\"]", "bad \\u escape"},
        {"\"\\u12\"", "truncated \\u escape"},
        {"\"\\ud83d\\u12\"", "truncated \\u escape"},
        {"\"\\uzzzz\"", "bad \\u escape"},
        {nested(257), "document nested too deep"},
        {std::string(100000, '['), "document nested too deep"},
        {std::string(100000, '{'), "expected key"},
    };
    for (const Case& c : cases) {
        // The run of 100,000 '{' fails at its second brace, where a key is due, so it never gets
        // near the depth limit.
        const Parsed r = parse(c.text);
        // Only the first 40 characters are printed, since some of these texts are 100,000 bytes
        // long.
        EXPECT_FALSE(r.ok) << c.text.substr(0, 40);
        EXPECT_EQ(r.message, c.message) << c.text.substr(0, 40);
    }
}

TEST(JsonParser, DeepNestingOfObjectsStopsAtTheSameLimit) {
    std::string deep;
    // Each level needs a key to get past the key check. Nothing is closed, so the depth error has
    // to come before the end of the text is reached.
    for (int i = 0; i < 100000; ++i) deep += "{\"a\":";
    const Parsed r = parse(deep);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "document nested too deep");
    EXPECT_TRUE(parse(nested(256)).ok);
}

TEST(JsonParser, LenientNumbersKeepTheirText) {
    struct Case {
        const char* text;
        double value;
    };
    // A point may lack digits on one side, as in "1." and "-.5", although ".5" without the minus
    // is refused above. The text is kept exactly as written even where the double holds fewer
    // digits.
    const Case cases[] = {
        {"007", 7.0},  {"1.", 1.0},   {"-.5", -0.5},   {"1.50", 1.5},
        {"1e3", 1000}, {"1E+3", 1000}, {"-0", -0.0},   {"4.9e-324", 4.9e-324},
        {"0.1000000000000000000000000000000000000001", 0.1},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const Case& c : cases) {
        const Parsed r = parse(c.text);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.message;
        EXPECT_EQ(r.value.kind, JsonKind::Number);
        EXPECT_EQ(r.value.number, c.value) << c.text;
        // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(r.value.number), std::signbit(c.value)) << c.text;
        EXPECT_EQ(r.value.numberText, c.text);
    }
    // Infinity is read only with a minus in front; plain "inf" is among the refused texts above.
    for (const char* text : {"-inf", "-Infinity", "-INF"}) {
        const Parsed r = parse(text);
        ASSERT_TRUE(r.ok) << text;
        EXPECT_TRUE(std::isinf(r.value.number) && r.value.number < 0);
        EXPECT_EQ(r.value.numberText, text);
    }
    for (const char* text : {"-nan", "-NaN"}) {
        const Parsed r = parse(text);
        ASSERT_TRUE(r.ok) << text;
        // NaN is unequal to itself, so comparing with an expected value could not work here.
        EXPECT_TRUE(std::isnan(r.value.number));
    }
}

TEST(JsonParser, StringsTakeBytesAsTheyComeAndDecodeEscapes) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    const Case cases[] = {
        {"\"\\ud83d\\ude00\"", "\xF0\x9F\x98\x80"},
        {"\"\\ud83d\"", "\xED\xA0\xBD"},    // lone high surrogate as a code point of its own
        {"\"\\ude00x\"", "\xED\xB8\x80x"},  // lone low surrogate likewise
        {"\"\\ud83dx\"", "\xED\xA0\xBDx"},
        {"\"\\u00e9\\u20AC\\u0041\"", "\xC3\xA9\xE2\x82\xAC" "A"},
        {std::string("\"a\\u0000b\""), std::string("a\0b", 3)},
        {"\"\\q\\/\\\\\\\"\"", "q/\\\""},
        {"\"\\b\\f\\n\\r\\t\"", "\b\f\n\r\t"},
        {"\"raw\x01\x1f\ttab\"", "raw\x01\x1f\ttab"},  // control bytes accepted unescaped
        {"\"\xFF\xFE\xC3\"", "\xFF\xFE\xC3"},          // invalid UTF-8 kept byte for byte
    };
    for (const Case& c : cases) {
        const Parsed r = parse(c.text);
        ASSERT_TRUE(r.ok) << c.text << ": " << r.message;
        EXPECT_EQ(r.value.kind, JsonKind::String);
        EXPECT_EQ(r.value.text, c.decoded) << c.text;
    }
}

TEST(JsonParser, AcceptsValidDocumentsInDocumentOrder) {
    const Parsed r = parse(
        " \r\n\t{ \"z\" : [ 1 , -2.5e-3 , true , false , null , \"s\" , [ ] , { } ] ,\n"
        "  \"a\" : { \"a\" : 0 } , \"\" : \"\\u001f\" , \"n\":-0.0E0 } \n");
    ASSERT_TRUE(r.ok) << r.message;
    const JsonValue& v = r.value;
    ASSERT_EQ(v.members.size(), 4u);
    EXPECT_EQ(v.members[0].key, "z");  // not sorted
    EXPECT_EQ(v.members[1].key, "a");
    // An empty key is a key like any other.
    EXPECT_EQ(v.members[2].key, "");
    const JsonValue& z = v.members[0].value;
    ASSERT_EQ(z.items.size(), 8u);
    EXPECT_EQ(z.items[1].number, -2.5e-3);
    EXPECT_EQ(z.items[1].numberText, "-2.5e-3");
    EXPECT_TRUE(z.items[2].boolean);
    EXPECT_EQ(z.items[3].kind, JsonKind::Bool);
    EXPECT_EQ(z.items[4].kind, JsonKind::Null);
    EXPECT_EQ(z.items[6].kind, JsonKind::Array);
    EXPECT_EQ(z.items[7].kind, JsonKind::Object);
    // The same key in two different objects is fine.
    EXPECT_EQ(jsonNumberOr(v.members[1].value, "a", -1), 0);

    // The top level need not be an object or array.
    for (const char* scalar : {"42", "\"x\"", "true", "null", "[]", "{}"}) {
        EXPECT_TRUE(parse(scalar).ok) << scalar;
    }
}

std::string sixDigitKey(const std::string& before, int i, const std::string& after) {
    std::string digits = std::to_string(i);
    // Pads to six digits, so 42 becomes 000042. i must lie between 0 and 999999: with more digits
    // the unsigned subtraction would wrap round to a huge length.
    return before + std::string(6 - digits.size(), '0') + digits + after;
}

// The key as the text writes it: every third one with its first letter escaped.
std::string writtenKey(const std::string& key, int i) {
    static const char* kHex = "0123456789abcdef";
    if (i % 3 != 0 || key.empty()) return key;
    const auto c = static_cast<unsigned char>(key[0]);
    return std::string("\\u00") + kHex[c >> 4] + kHex[c & 15] + key.substr(1);
}

// Objects read by the short scan and past it, whose keys differ only in their middle (sharing
// their length and first and last eight bytes, or long runs either side), only in length, or in
// how they are written: each object of distinct keys reads whole and in order, and a repeat of
// its first, a middle or its last key, written either way, is refused.
TEST(JsonParser, DuplicateKeysFoundHoweverTheKeysAreSpelled) {
    struct Spelling {
        const char* name;
        std::string (*key)(int);
    };
    const Spelling spellings[] = {
        {"short", [](int i) { return "k" + std::to_string(i); }},
        {"shared ends", [](int i) { return sixDigitKey("aaaaaaaa", i, "zzzzzzzz"); }},
        {"long shared ends", [](int i) { return sixDigitKey(std::string(47, 'm'), i, std::string(47, 'm')); }},
        {"length only", [](int i) { return std::string(static_cast<std::size_t>(i) + 1, 'p'); }},
    };
    for (const Spelling& spelling : spellings) {
        for (int count : {10, 47, 48, 100}) {
            SCOPED_TRACE(testing::Message() << spelling.name << ", " << count);
            std::string text = "{";
            // The text stays open and ends in a comma. The unique case cuts that comma off and
            // closes the object, while the repeats below append one more member after it.
            for (int i = 0; i < count; ++i) text += "\"" + writtenKey(spelling.key(i), i) + "\":" + std::to_string(i) + ",";
            const Parsed unique = parse(text.substr(0, text.size() - 1) + "}");
            ASSERT_TRUE(unique.ok) << unique.message;
            ASSERT_EQ(unique.value.members.size(), static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) EXPECT_EQ(unique.value.members[static_cast<std::size_t>(i)].key, spelling.key(i));

            for (int repeated : {0, count / 2, count - 1}) {
                for (int writtenAs : {repeated, repeated + 1}) {  // the other way from the first, and then the same
                    const Parsed dup = parse(text + "\"" + writtenKey(spelling.key(repeated), writtenAs) + "\":0}");
                    EXPECT_FALSE(dup.ok) << repeated;
                    EXPECT_EQ(dup.message, "duplicate key \"" + spelling.key(repeated) + "\"");
                }
            }
        }
    }
}

// Large objects inside a large object: each checks its own keys, before and after the inner ones.
TEST(JsonParser, NestedLargeObjectsKeepTheirOwnKeys) {
    auto object = [](const std::string& prefix, int count, const std::string& inner) {
        std::string text = "{";
        for (int i = 0; i < count; ++i) {
            // The inner object is the value of member 50, so with 60 members there are 50 keys
            // before it and 9 after it.
            text += "\"" + writtenKey(prefix + std::to_string(i), i) + "\":" + (i == 50 ? inner : "0");
            if (i + 1 < count) text += ",";
        }
        return text + "}";
    };
    const std::string inner = object("k", 60, "0");
    // All three levels use the same keys k0 to k59, so keys shared between levels would show up as
    // false duplicates.
    const Parsed ok = parse(object("k", 60, object("k", 60, inner)));
    ASSERT_TRUE(ok.ok) << ok.message;
    EXPECT_EQ(ok.value.members[50].value.members[50].value.members.size(), 60u);

    struct Repeat {
        const char* written;
        const char* key;
    };
    // k3 comes before the nested object and k55 after it; k51 repeats a key in its escaped form.
    for (const Repeat& repeat : {Repeat{"k3", "k3"}, Repeat{"k55", "k55"}, Repeat{"\\u006b51", "k51"}}) {
        std::string outer = object("k", 60, object("k", 60, inner));
        // Inserting before the last brace puts the repeat into the outermost object, after both
        // inner ones have been read. Its earlier keys must still be known by then.
        outer.insert(outer.size() - 1, std::string(",\"") + repeat.written + "\":1");
        const Parsed dup = parse(outer);
        EXPECT_FALSE(dup.ok) << repeat.written;
        EXPECT_EQ(dup.message, std::string("duplicate key \"") + repeat.key + "\"");
    }
}

}  // namespace
}  // namespace tavi::tm
