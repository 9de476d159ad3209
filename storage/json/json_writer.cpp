/*
 * Turns a JsonValue tree into text, compact or indented, by appending to one output string.
 * appendCompact walks the tree recursively and leaves numbers to appendNumber, strings and keys to
 * appendString. writeJsonPretty lays out nested arrays and filled objects itself and hands the
 * rest to appendCompact, so both forms spell a scalar alike. No state is kept between calls.
 */
#include "storage/json/json_writer.h"

#include <charconv>
#include <cmath>

#include "storage/json/json_number_text.h"

namespace tavi::tm {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Steps over a run of digits from `at`; false when there is none.
bool skipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    return at > start;
}

// A number as JSON spells it: an optional minus, 0 or digits not led by 0, an optional fraction
// with digits, an optional exponent with digits. The reader takes more (007, 1., -.5, -inf);
// those spellings are not copied into what is written, or the output would be no JSON.
bool isJsonNumberText(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') ++at;
    if (at < text.size() && text[at] == '0') {
        // A leading 0 ends the whole part, so in 007 the scan stops at 1 of 3 characters and the
        // last test fails.
        ++at;
    } else if (!skipDigits(text, at)) {
        return false;
    }
    // ++at steps over the point before digits are looked for: in 1. it reaches the end, finds none
    // and the text is refused.
    if (at < text.size() && text[at] == '.' && !skipDigits(text, ++at)) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!skipDigits(text, at)) return false;
    }
    return at == text.size();
}

void appendNumber(const JsonValue& value, std::string& out) {
    const std::string& spelled = value.numberText;
    // Empty text fails this test, so a number without a spelling goes on to the shortest text.
    if (isJsonNumberText(spelled)) {
        // The spelling is written only when all of it is a JSON number that still stands for
        // the value.
        double parsed = 0.0;
        const char* end = spelled.data() + spelled.size();
        const auto result = std::from_chars(spelled.data(), end, parsed, std::chars_format::general);
        // With spelling 0.1 and a value of 0.1f widened to double, both round to the same float
        // and 0.1 is written, not 0.10000000149011612. A spelling beyond the double range, such as
        // 1e999, sets ec and is not copied.
        if (result.ec == std::errc() && result.ptr == end &&
            numberSpellingStillFits(parsed, value.number)) {
            out += spelled;
            return;
        }
    }
    // JSON has no spelling for infinity or NaN; to_chars would write inf or nan.
    if (!std::isfinite(value.number)) {
        out += "null";
        return;
    }
    // The shortest text of a double takes at most 24 characters, so ec needs no test. to_chars
    // writes no terminator; result.ptr marks the end.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.number);
    out.append(buffer, result.ptr);
}

// Takes an unsigned char because bytes from 0x80 up would be negative in a signed char and pass as
// control bytes.
bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Copies stretches of plain bytes in one go, broken where a byte needs escaping: for a"b it
// appends a, then the escaped quote, and leaves b to the append after the loop.
void appendString(std::string_view text, std::string& out) {
    out += '"';
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needsEscape(c)) continue;
        out.append(text, runStart, i - runStart);
        runStart = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
            out.append(escape, sizeof escape);
            break;
        }
        }
    }
    out.append(text, runStart, text.size() - runStart);
    out += '"';
}

void appendCompact(const JsonValue& value, std::string& out) {
    switch (value.kind) {
    case JsonKind::Bool:
        out += value.boolean ? "true" : "false";
        break;
    case JsonKind::Number:
        appendNumber(value, out);
        break;
    case JsonKind::String:
        appendString(value.text, out);
        break;
    case JsonKind::Array: {
        out += '[';
        bool first = true;
        for (const JsonValue& item : value.items) {
            if (!first) out += ',';
            first = false;
            appendCompact(item, out);
        }
        out += ']';
        break;
    }
    case JsonKind::Object: {
        out += '{';
        bool first = true;
        // Members go out in list order, duplicates included, so the same members in another order
        // give other text.
        for (const JsonMember& m : value.members) {
            if (!first) out += ',';
            first = false;
            appendString(m.key, out);
            out += ':';
            appendCompact(m.value, out);
        }
        out += '}';
        break;
    }
    default:  // Null, and any tag outside the six kinds
        out += "null";
        break;
    }
}

bool isContainer(const JsonValue& v) {
    return v.kind == JsonKind::Array || v.kind == JsonKind::Object;
}

void appendIndent(std::size_t depth, std::string& out) { out.append(2 * depth, ' '); }

}  // namespace

std::string writeJson(const JsonValue& value) {
    std::string out;
    appendCompact(value, out);
    return out;
}

// The caller has already indented the first line; depth serves the lines after it and the closing
// bracket, and no line feed follows.
void writeJsonPretty(const JsonValue& value, std::size_t depth, std::string& out) {
    if (value.kind == JsonKind::Array && !value.items.empty()) {
        bool allScalars = true;
        for (const JsonValue& item : value.items) {
            if (isContainer(item)) {
                allScalars = false;
                break;
            }
        }
        // Rows of plain values (a grid, a list of ids) stay on one line.
        if (allScalars) {
            appendCompact(value, out);
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            appendIndent(depth + 1, out);
            writeJsonPretty(value.items[i], depth + 1, out);
            out += (i + 1 < value.items.size()) ? ",\n" : "\n";
        }
        appendIndent(depth, out);
        out += ']';
        return;
    }
    if (value.kind == JsonKind::Object && !value.members.empty()) {
        out += "{\n";
        for (std::size_t i = 0; i < value.members.size(); ++i) {
            appendIndent(depth + 1, out);
            appendString(value.members[i].key, out);
            out += ": ";
            writeJsonPretty(value.members[i].value, depth + 1, out);
            out += (i + 1 < value.members.size()) ? ",\n" : "\n";
        }
        appendIndent(depth, out);
        out += '}';
        return;
    }
    appendCompact(value, out);
}

std::string toPrettyJson(const JsonValue& value) {
    std::string out;
    writeJsonPretty(value, 0, out);
    out += '\n';
    return out;
}

// The kind is not looked at: a value of another kind with its number fields untouched would come
// out as 0.
std::string writeJsonNumber(const JsonValue& value) {
    std::string out;
    appendNumber(value, out);
    return out;
}

std::string writeJsonString(std::string_view text) {
    std::string out;
    appendString(text, out);
    return out;
}

}  // namespace tavi::tm
