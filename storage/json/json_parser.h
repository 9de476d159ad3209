#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "storage/json/json_value.h"
#include "storage/key_positions.h"

namespace tavi::tm {

/// The state of one parse over one whole document. Structure is strict (no trailing commas, no
/// comments, no duplicate keys, at most 256 levels); string bytes are taken as they come, and
/// the standard number conversion decides what a number is. Every number keeps the exact
/// characters it was read from. The first failure ends the parse with one fixed message.
struct JsonParser {
    /// Nesting that is still accepted; the next level is refused, which also bounds recursion.
    static constexpr std::size_t kMaxDepth = 256;

    /// Prepares a parse of the text, which must outlive the parser.
    explicit JsonParser(const std::string& source) : text(&source) {}
    /// A temporary text would be gone before the parse.
    explicit JsonParser(std::string&&) = delete;

    const std::string* text;
    std::size_t position = 0;
    std::size_t depth = 0;
    std::string message;

    /// Parses any value at the current position.
    bool parseValue(JsonValue& out);
    /// Parses an object; the position is on its "{".
    bool parseObject(JsonValue& out);
    /// Parses an array; the position is on its "[".
    bool parseArray(JsonValue& out);
    /// Parses a string into its decoded bytes; the position is on the opening quote.
    bool parseString(std::string& out);
    /// Decodes one \u escape (and its low half, for a surrogate pair) into UTF-8; the position
    /// is after the "u".
    bool parseUnicodeEscape(std::string& out);
    /// Reads four hex digits into a code unit.
    bool readHex4(std::uint32_t& unit);
    /// Steps over spaces, tabs, line feeds and carriage returns.
    bool skipWhitespace();

private:
    // Children of the open arrays and objects, innermost last. Each container collects its
    // children here and moves them into a vector of the exact size when it closes, which saves
    // the repeated regrowth of every member list.
    std::vector<JsonValue> pendingItems_;
    std::vector<JsonMember> pendingMembers_;

    // Copies of keys that the key tables of the open objects view, innermost last.
    std::deque<std::string> keptKeys_;

    // Whether the key (written in the text as `written`) is one of the members read since
    // `base`; objects too large for a plain scan index their keys in `seen`.
    bool isDuplicateKey(std::size_t base, const std::string& key, std::string_view written, KeyPositions& seen);

    bool parseNumber(JsonValue& out);
    bool parseNested(JsonValue& out, bool object);
    bool fail(const char* why);
};

/// Parses the whole text of the parser into the value. Returns false with the message set
/// when the text is not one JSON document; the value is not to be used then.
bool parseJsonDocument(JsonParser& parser, JsonValue& value, std::string& message);

}  // namespace tavi::tm
