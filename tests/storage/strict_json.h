/*
 * Checks a JSON text in one pass by recursive descent, building no document. The methods share one
 * position, at_: each piece of the grammar is entered with the position on its first byte and
 * either moves past it and returns true, or records an error and returns false, which every caller
 * passes straight up. Strings are decoded as they are checked, so that object keys can be compared
 * by their characters.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tavi::tm::testing {

/// A strict check of JSON text, independent of the program's own reader: RFC 8259 grammar (no
/// leading zeros, no bare point, no NaN or infinity, only the listed escapes, no raw control
/// characters, paired surrogate escapes), every byte sequence well-formed UTF-8 (RFC 3629: no
/// overlong forms, no encoded surrogates, nothing past U+10FFFF) and no key twice in one object.
/// Returns an empty text when the whole text is accepted, else what was refused and where.
class StrictJson {
public:
    static std::string check(std::string_view text) {
        StrictJson parser(text);
        parser.whitespace();
        if (parser.value() && (parser.whitespace(), parser.at_ == text.size())) return {};
        // The error is still empty here when one whole value was read but more than whitespace
        // follows it, as in "truex", where literal() takes the first four letters.
        if (parser.error_.empty()) parser.fail("unexpected content after the document");
        return parser.error_;
    }

private:
    explicit StrictJson(std::string_view text) : text_(text) {}

    // The outermost array or object is level 1, so 512 levels pass and the 513th is refused, which
    // bounds the recursion.
    static constexpr int kDepthLimit = 512;

    // Keeps the first error only, with the position at that moment, and returns false so that a
    // caller can refuse and return in one statement.
    bool fail(const std::string& what) {
        if (error_.empty()) error_ = what + " at byte " + std::to_string(at_);
        return false;
    }
    bool more() const { return at_ < text_.size(); }
    // Gives 0 at the end, so comparisons with expected characters fail there without a bounds
    // check. A zero byte in the text looks the same, which is why value() and string() ask more()
    // first.
    unsigned char peek() const { return more() ? static_cast<unsigned char>(text_[at_]) : 0; }
    static bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

    void whitespace() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
    }

    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return fail("bad literal");
        at_ += word.size();
        return true;
    }

    bool value() {
        if (!more()) return fail("missing value");
        switch (peek()) {
        case '{': return nested(&StrictJson::object);
        case '[': return nested(&StrictJson::array);
        case '"': {
            std::u32string ignored;
            return string(ignored);
        }
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    bool nested(bool (StrictJson::*inner)()) {
        if (++depth_ > kDepthLimit) return fail("nested too deep");
        const bool ok = (this->*inner)();
        --depth_;
        return ok;
    }

    // The items of an array or the members of an object, up to `close`.
    template <typename Element>
    bool list(char close, Element element) {
        ++at_;
        whitespace();
        // Closing is accepted here or after an element, never straight after a comma: in "[1,]"
        // the loop asks for another element and meets the bracket.
        if (peek() == close) return ++at_, true;
        for (;;) {
            whitespace();
            if (!element()) return false;
            whitespace();
            if (peek() == close) return ++at_, true;
            if (peek() != ',') return fail(std::string("expected ',' or '") + close + "'");
            ++at_;
        }
    }

    bool object() {
        std::set<std::u32string> keys;
        return list('}', [&] {
            std::u32string key;
            if (peek() != '"') return fail("expected a key");
            if (!string(key)) return false;
            if (!keys.insert(key).second) return fail("a key twice");
            whitespace();
            if (peek() != ':') return fail("expected ':'");
            ++at_;
            whitespace();
            return value();
        });
    }

    bool array() {
        return list(']', [&] { return value(); });
    }

    bool digits() {
        if (!digit(peek())) return fail("expected a digit");
        while (digit(peek())) ++at_;
        return true;
    }

    // Stops at the first byte that cannot continue the number and leaves it to the caller. After a
    // leading 0 only a point or exponent may follow, so "0.5" passes and "01" does not.
    bool number() {
        if (peek() == '-') ++at_;
        if (peek() == '0') {
            ++at_;
            if (digit(peek())) return fail("leading zero");
        } else if (!digits()) {
            return false;
        }
        if (peek() == '.' && (++at_, !digits())) return false;
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (!digits()) return false;
        }
        return true;
    }

    bool hex4(std::uint32_t& unit) {
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = peek();
            unit <<= 4;
            if (digit(c)) unit |= c - '0';
            else if (c >= 'a' && c <= 'f') unit |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') unit |= c - 'A' + 10;
            else return fail("bad \\u escape");
            ++at_;
        }
        return true;
    }

    bool escape(std::u32string& out) {
        const unsigned char c = peek();
        ++at_;
        switch (c) {
        case '"': case '\\': case '/': out += c; return true;
        case 'b': out += U'\b'; return true;
        case 'f': out += U'\f'; return true;
        case 'n': out += U'\n'; return true;
        case 'r': out += U'\r'; return true;
        case 't': out += U'\t'; return true;
        case 'u': break;
        default: return fail("bad escape");
        }
        std::uint32_t unit = 0;
        if (!hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone low surrogate escape");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low = 0;
            if (text_.substr(at_, 2) != "\\u") return fail("lone high surrogate escape");
            at_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone high surrogate escape");
            // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        out += static_cast<char32_t>(unit);
        return true;
    }

    // One UTF-8 character of two to four bytes, its lead byte at the position.
    bool utf8(std::u32string& out) {
        const unsigned char lead = peek();
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // range of the second byte
        // The narrowed second-byte ranges shut out overlong forms after E0 and F0, surrogates
        // after ED, and values past U+10FFFF after F4. ED must be tested before the E1 to EF range
        // that contains it. Leads C0 and C1 could only start overlong forms, so they fall through
        // to the refusal.
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead == 0xE0) length = 3, low = 0xA0;
        else if (lead == 0xED) length = 3, high = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
        else if (lead == 0xF0) length = 4, low = 0x90;
        else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
        else if (lead == 0xF4) length = 4, high = 0x8F;
        else return fail("byte that is no UTF-8");
        // The mask keeps the lead's payload bits, five, four or three for lengths 2, 3 and 4. C3
        // A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t cp = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            if (at_ + i >= text_.size()) return fail("cut UTF-8 character");
            const auto c = static_cast<unsigned char>(text_[at_ + i]);
            if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return fail("bad UTF-8 sequence");
            cp = (cp << 6) | (c & 0x3F);
        }
        out += cp;
        at_ += length;
        return true;
    }

    // Expects the position on the opening quote and appends the decoded characters to `out`,
    // leaving the position after the closing quote.
    bool string(std::u32string& out) {
        ++at_;
        for (;;) {
            if (!more()) return fail("unterminated string");
            const unsigned char c = peek();
            if (c == '"') return ++at_, true;
            if (c < 0x20) return fail("raw control character in a string");
            if (c == '\\') {
                ++at_;
                if (!escape(out)) return false;
            } else if (c < 0x80) {
                out += c;
                ++at_;
            } else if (!utf8(out)) {
                return false;
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
    std::string error_;
};

}  // namespace tavi::tm::testing
