/*
 * Parses a JSON text by recursive descent over one shared position. parseJsonDocument skips
 * leading whitespace, calls parseValue once and refuses anything left behind; parseValue picks the
 * parser from the next character and goes through parseNested for containers, which come back to
 * parseValue for their children. Finished children wait on stacks shared by the open containers
 * until their own container closes. A failure returns false up through each caller without
 * unwinding depth or those stacks, so a parser that has failed must not be used again.
 */
#include "storage/json/json_parser.h"

#include <charconv>
#include <iterator>
#include <string_view>
#include <utility>

#include "storage/hex_digit.h"

namespace tavi::tm {

namespace {

// Objects up to this many members are checked for duplicate keys by a plain scan of the
// members read so far; larger ones switch to an index of the keys' hashes, so that huge objects
// stay linear however their keys are spelled.
constexpr std::size_t kLinearKeyCheckLimit = 48;

bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Each continuation byte carries six bits. U+20AC takes the three-byte branch: 0xE2, 0x82, 0xAC.
// Surrogate code points take that branch too, which is how a lone one is kept.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool JsonParser::fail(const char* why) {
    message = why;
    return false;
}

bool JsonParser::skipWhitespace() {
    const char* data = text->data();
    const std::size_t size = text->size();
    std::size_t at = position;
    while (at < size && isWhitespace(data[at])) ++at;
    position = at;
    return true;
}

bool JsonParser::parseValue(JsonValue& out) {
    skipWhitespace();
    const std::string& s = *text;
    const char c = position < s.size() ? s[position] : '\0';
    const std::string_view rest(s.data() + position, s.size() - position);
    switch (c) {
    case '"':
        out.kind = JsonKind::String;
        return parseString(out.text);
    case '[':
        return parseNested(out, false);
    case '{':
        return parseNested(out, true);
    case 't':
    case 'f':
        if (rest.starts_with("true")) {
            out.kind = JsonKind::Bool;
            out.boolean = true;
            position += 4;
            return true;
        }
        if (rest.starts_with("false")) {
            out.kind = JsonKind::Bool;
            out.boolean = false;
            position += 5;
            return true;
        }
        return fail("invalid literal");
    case 'n':
        if (rest.starts_with("null")) {
            out.kind = JsonKind::Null;
            position += 4;
            return true;
        }
        return fail("invalid literal");
    default:
        return parseNumber(out);
    }
}

bool JsonParser::parseNested(JsonValue& out, bool object) {
    // This is the one place depth changes, so containers must be entered through here, not by
    // calling parseObject or parseArray directly. Level 256 passes and level 257 is refused before
    // it recurses.
    if (++depth > kMaxDepth) return fail("document nested too deep");
    if (!(object ? parseObject(out) : parseArray(out))) return false;
    --depth;
    return true;
}

bool JsonParser::parseNumber(JsonValue& out) {
    const std::string& s = *text;
    if (position >= s.size() || !(s[position] == '-' || (s[position] >= '0' && s[position] <= '9')))
        return fail("invalid number");
    // The conversion alone decides where the number ends, which is why 007, 1. and -inf read.
    const char* first = s.data() + position;
    double value = 0.0;
    const auto result = std::from_chars(first, s.data() + s.size(), value, std::chars_format::general);
    // A number too large for a double, such as 1e999, also ends here, because from_chars reports
    // it as out of range.
    if (result.ec != std::errc()) return fail("invalid number");
    out.kind = JsonKind::Number;
    out.number = value;
    out.numberText.assign(first, result.ptr);
    position += static_cast<std::size_t>(result.ptr - first);
    return true;
}

bool JsonParser::parseArray(JsonValue& out) {
    const std::string& s = *text;
    out.kind = JsonKind::Array;
    ++position;
    skipWhitespace();
    if (position < s.size() && s[position] == ']') {
        ++position;
        return true;
    }
    // An index, since nested arrays push onto the same vector and may move it. In [1,[2,3]] the
    // inner array starts at base 1, takes 2 and 3 away when it closes, and is then pushed at index
    // 1 itself.
    const std::size_t base = pendingItems_.size();
    for (;;) {
        JsonValue item;
        if (!parseValue(item)) return false;
        pendingItems_.push_back(std::move(item));
        skipWhitespace();
        if (position < s.size() && s[position] == ',') {
            ++position;
            // Goes straight to parseValue, so the "]" in "[1,]" is refused as a value. That is
            // what rules out trailing commas.
            continue;
        }
        if (position < s.size() && s[position] == ']') {
            ++position;
            const auto first = pendingItems_.begin() + static_cast<std::ptrdiff_t>(base);
            out.items.assign(std::make_move_iterator(first), std::make_move_iterator(pendingItems_.end()));
            pendingItems_.erase(first, pendingItems_.end());
            return true;
        }
        return fail("expected ',' or ']'");
    }
}

bool JsonParser::parseObject(JsonValue& out) {
    const std::string& s = *text;
    out.kind = JsonKind::Object;
    ++position;
    skipWhitespace();
    if (position < s.size() && s[position] == '}') {
        ++position;
        return true;
    }
    const std::size_t base = pendingMembers_.size();
    const std::size_t keptKeysBase = keptKeys_.size();
    KeyPositions seen;  // filled only once the object outgrows the plain scan
    for (;;) {
        skipWhitespace();
        if (position >= s.size() || s[position] != '"') return fail("expected key");
        JsonMember member;
        const std::size_t keyStart = position + 1;
        if (!parseString(member.key)) return false;
        // parseString leaves the position just past the closing quote, so this is the key as
        // spelled between the quotes. With the opening quote at 10, "ab" starts at 11 and ends
        // with position 14: length 14 - 1 - 11 = 2.
        const std::string_view written(s.data() + keyStart, position - 1 - keyStart);
        skipWhitespace();
        if (position >= s.size() || s[position] != ':') return fail("expected ':'");
        ++position;

        // Checked before the value is read and the member pushed, so the new key cannot match
        // itself, and the size of pendingMembers_ is the index it will get.
        if (isDuplicateKey(base, member.key, written, seen)) {
            message = "duplicate key \"";
            message += member.key;
            message += '"';
            return false;
        }

        if (!parseValue(member.value)) return false;
        pendingMembers_.push_back(std::move(member));
        skipWhitespace();
        if (position < s.size() && s[position] == ',') {
            ++position;
            continue;
        }
        if (position < s.size() && s[position] == '}') {
            ++position;
            const auto first = pendingMembers_.begin() + static_cast<std::ptrdiff_t>(base);
            out.members.assign(std::make_move_iterator(first),
                               std::make_move_iterator(pendingMembers_.end()));
            pendingMembers_.erase(first, pendingMembers_.end());
            // Drops only the copies made for this object; those of enclosing objects lie below the
            // base and are still viewed by their tables.
            keptKeys_.resize(keptKeysBase);
            return true;
        }
        return fail("expected ',' or '}'");
    }
}

bool JsonParser::isDuplicateKey(std::size_t base, const std::string& key, std::string_view written,
                                KeyPositions& seen) {
    const std::size_t count = pendingMembers_.size() - base;
    if (count < kLinearKeyCheckLimit) {
        for (std::size_t i = base; i < pendingMembers_.size(); ++i)
            if (pendingMembers_[i].key == key) return true;
        return false;
    }
    // The table holds views of keys that stay where they are while pendingMembers_ grows: a key
    // written without escapes (every escape is longer than what it stands for) is its own bytes
    // in the text; the others are kept aside.
    auto lasting = [this](const std::string& k, std::string_view w) {
        // keptKeys_ is a deque because adding at its end leaves existing strings in place; a
        // vector would move them and break the views.
        return w.size() == k.size() ? w : std::string_view(keptKeys_.emplace_back(k));
    };
    // Runs once per object, at its 49th key, when 48 members are already waiting. Their spelling
    // in the text was not recorded, so the empty view passed here makes lasting copy those keys.
    if (seen.empty()) {
        seen.reserve(kLinearKeyCheckLimit * 2);
        for (std::size_t i = base; i < pendingMembers_.size(); ++i)
            seen.tryEmplace(lasting(pendingMembers_[i].key, {}), i);
    }
    return !seen.tryEmplace(lasting(key, written), pendingMembers_.size()).second;
}

// Appends to out without clearing it, so out must be empty on entry.
bool JsonParser::parseString(std::string& out) {
    const std::string& s = *text;
    const std::size_t size = s.size();
    ++position;
    for (;;) {
        // Copy the run of plain bytes up to the next quote or backslash in one go.
        std::size_t run = position;
        while (run < size && s[run] != '"' && s[run] != '\\') ++run;
        // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so none is mistaken for a
        // quote or backslash.
        out.append(s, position, run - position);
        position = run;
        if (position >= size) return fail("unterminated string");
        if (s[position] == '"') {
            ++position;
            return true;
        }
        // A backslash.
        if (position + 1 >= size) return fail("unterminated string");
        const char e = s[position + 1];
        position += 2;
        switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
            if (!parseUnicodeEscape(out)) return false;
            break;
        default:
            out += e;  // \" \/ \\ and any unknown escape stand for the character itself
            break;
        }
    }
}

bool JsonParser::readHex4(std::uint32_t& unit) {
    const std::string& s = *text;
    // The subtraction is unsigned and relies on position never passing the size. Position moves on
    // only after four good digits.
    if (s.size() - position < 4) return fail("truncated \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigitValue(s[position + static_cast<std::size_t>(i)]);
        if (d < 0) return fail("bad \\u escape");
        unit = (unit << 4) | static_cast<std::uint32_t>(d);
    }
    position += 4;
    return true;
}

bool JsonParser::parseUnicodeEscape(std::string& out) {
    const std::string& s = *text;
    std::uint32_t unit = 0;
    if (!readHex4(unit)) return false;
    std::uint32_t cp = unit;
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    if (high && s.size() - position >= 2 && s[position] == '\\' && s[position + 1] == 'u') {
        position += 2;
        std::uint32_t low = 0;
        if (!readHex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail("unpaired surrogate");
        cp = 0x10000 + (unit - 0xD800) * 1024 + (low - 0xDC00);
    }
    // A lone surrogate is kept as its own code point rather than refused.
    appendUtf8(out, cp);
    return true;
}

bool parseJsonDocument(JsonParser& parser, JsonValue& value, std::string& message) {
    parser.skipWhitespace();
    if (parser.position >= parser.text->size()) {
        message = "empty document";
        return false;
    }
    if (!parser.parseValue(value)) {
        message = parser.message.empty() ? std::string("parse error") : parser.message;
        return false;
    }
    parser.skipWhitespace();
    // Catches a second value, as in "1 2", and the tail of a number that stopped early, as in
    // "1.5x".
    if (parser.position < parser.text->size()) {
        message = "unexpected content after the document";
        return false;
    }
    return true;
}

}  // namespace tavi::tm
