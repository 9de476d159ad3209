#include "tests/storage/strict_json.h"

#include <gtest/gtest.h>

#include <string>

#include "storage/json/json_writer.h"
#include "tests/storage/json_test_support.h"

namespace tavi::tm {
namespace {

using testing::StrictJson;

// The check the save tests lean on: it must refuse what a strict reader refuses, and take the rest.
TEST(StrictJson, RefusesWhatRfc8259AndUtf8Refuse) {
    const std::string accepted[] = {
        "0", "-0", "-0.0e+5", "1E2", "12.5e-3", "[]", "{}", " {\"a\": [true, false, null]} \n",
        "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u00e9 \\ud83d\\ude00\"",
        "\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD\"",
        "{\"a\": {\"a\": 1}, \"b\": 2}",
    };
    for (const std::string& text : accepted) EXPECT_EQ(StrictJson::check(text), "") << text;

    const std::string refused[] = {
        "", "00.85", "01", "1.", "-.5", ".5", "+1", "-inf", "NaN", "1e", "[1,]", "{\"a\":1,}", "[1 2]",
        "{\"a\":1,\"a\":2}", "{\"a\":1,\"\\u0061\":2}", "\"\\q\"", "\"\\ud83d\"", "\"\\ude00\"",
        "\"\\ud83d\\u0041\"", "\"\xFF\"", "\"\xC0\xAF\"", "\"\xED\xA0\xBD\"", "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\"", "\"a\tb\"", "\"open", "truex", "\xEF\xBB\xBF{}",
    };
    for (const std::string& text : refused) EXPECT_NE(StrictJson::check(text), "") << text;
}

// Whatever spelling the reader took, what the writer writes is JSON.
TEST(StrictJson, TheWriterRespellsNumbersJsonDoesNotAllow) {
    const std::string text = writeJson(parsedJson("[007,1.,-.5,-inf,-NaN,00.85,1.50,-0]"));
    EXPECT_EQ(StrictJson::check(text), "") << text;
}

}  // namespace
}  // namespace tavi::tm
