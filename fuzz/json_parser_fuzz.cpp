// The JSON parser on any bytes. Whatever it accepts, its compact and indented texts read back to
// the same compact text; a text a strict reader takes (within the nesting and number range this
// parser allows) is accepted; and what it writes of a document in valid UTF-8 is strict JSON.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_value.h"
#include "storage/json/json_writer.h"
#include "tests/storage/strict_json.h"

namespace tavi::tm::fuzz {
namespace {

bool parse(const std::string& text, JsonValue& value, std::string& message) {
    JsonParser parser(text);
    return parseJsonDocument(parser, value, message);
}

bool isUtf8Complaint(const std::string& error) {
    for (const char* word : {"no UTF-8", "cut UTF-8", "bad UTF-8"})
        if (error.find(word) != std::string::npos) return true;
    return false;
}

void check(const std::string& text) {
    JsonValue value;
    std::string message;
    const bool parsed = parse(text, value, message);
    const std::string strictError = testing::StrictJson::check(text);
    if (!parsed) {
        // At most this many brackets cannot nest deeper than the parser allows.
        const auto brackets = std::count_if(text.begin(), text.end(), [](char c) { return c == '[' || c == '{'; });
        const bool withinDepth = brackets <= static_cast<std::ptrdiff_t>(JsonParser::kMaxDepth);
        // A number the conversion cannot hold (1e999) is refused; strict JSON leaves the range open.
        require(!strictError.empty() || !withinDepth || message.find("number") != std::string::npos,
                "a strict JSON text is refused", message);
        return;
    }
    const std::string compact = writeJson(value);
    JsonValue again;
    require(parse(compact, again, message), "the compact text does not read back", message);
    require(writeJson(again) == compact, "the compact text reads back as another value");
    JsonValue pretty;
    require(parse(toPrettyJson(value), pretty, message), "the indented text does not read back", message);
    require(writeJson(pretty) == compact, "the indented text reads back as another value");
    const std::string written = testing::StrictJson::check(compact);
    require(written.empty() || isUtf8Complaint(written), "the written text is not strict JSON", written);
}

}  // namespace
}  // namespace tavi::tm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavi::tm::fuzz::check(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
