/*
 * Checks two predicates on zip entry names, each through a table of names with the answer
 * expected. The first decides whether a name stays inside the archive, the second whether its
 * bytes are well-formed UTF-8. The two tables share no state, and a new case is one more row.
 */
#include "storage/zip/zip_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi::tm {
namespace {

// Two dots are refused only as a whole segment, so "..a/b.." passes while "a/.." fails; single
// dots and empty segments pass.
TEST(ZipName, SafeAndUnsafeNames) {
    struct Case {
        // A std::string rather than a C string, since one name holds a NUL byte: the explicit
        // length 5 keeps the "x" after it, where a plain literal would end at "nul".
        std::string name;
        bool safe;
    };
    // 0xFFFF is the longest name a zip header's 16-bit length can state, so 65535 bytes pass and
    // 65536 fail.
    const Case cases[] = {
        {"instance.json", true},
        {"assets/0123abcd", true},
        {"a/./b", true},
        {"a//b", true},
        {"..a/b..", true},
        {"caf\xc3\xa9", true},
        {std::string(0xFFFF, 'n'), true},
        {"", false},
        {std::string(0x10000, 'n'), false},
        {"/abs", false},
        {"C:x", false},
        {"1:x", false},
        {"dir\\file", false},
        {"..", false},
        {"a/../b", false},
        {"a/..", false},
        {"../a", false},
        {"tab\there", false},
        {std::string("nul\0x", 5), false},
    };
    // A failure prints at most 20 bytes of the name, or the 65536-byte case would flood the log.
    for (const Case& c : cases)
        EXPECT_EQ(isSafeZipName(c.name), c.safe) << '"' << c.name.substr(0, 20) << '"';
}


// Only well-formed UTF-8 is marked as such: each form at the edges of its length, and the byte
// sequences a decoder must refuse.
TEST(ZipName, Utf8Names) {
    struct Case {
        const char* what;
        std::string name;
        bool utf8;
    };
    // Where a letter that is also a hex digit follows an escape, the literal is split, as in
    // "\x80" "b"; joined, the escape would take in the "b". The overlong slash shows the encoding:
    // 0x2F spread over two bytes gives C0 AF.
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "assets/kick.wav", true},
        {"DEL", "\x7F", true},
        {"two bytes, lowest (U+0080)", "\xC2\x80", true},
        {"two bytes, highest (U+07FF)", "\xDF\xBF", true},
        {"two bytes in a name", "caf\xC3\xA9.wav", true},
        {"three bytes, lowest (U+0800)", "\xE0\xA0\x80", true},
        {"three bytes, below the surrogates (U+D7FF)", "\xED\x9F\xBF", true},
        {"three bytes, above the surrogates (U+E000)", "\xEE\x80\x80", true},
        {"three bytes, highest (U+FFFF)", "\xEF\xBF\xBF", true},
        {"four bytes, lowest (U+10000)", "\xF0\x90\x80\x80", true},
        {"four bytes, a drum (U+1F941)", "\xF0\x9F\xA5\x81", true},
        {"four bytes, highest (U+10FFFF)", "\xF4\x8F\xBF\xBF", true},
        {"overlong two bytes, lead C0 (U+0000)", "\xC0\x80", false},
        {"overlong two bytes, lead C0 (a slash)", "a\xC0\xAF" "b", false},
        {"overlong two bytes, lead C1 (U+007F)", "\xC1\xBF", false},
        {"overlong three bytes (U+0000)", "\xE0\x80\x80", false},
        {"overlong three bytes (U+07FF)", "\xE0\x9F\xBF", false},
        {"overlong four bytes (U+0000)", "\xF0\x80\x80\x80", false},
        {"overlong four bytes (U+FFFF)", "\xF0\x8F\xBF\xBF", false},
        {"surrogate, lowest (U+D800)", "\xED\xA0\x80", false},
        {"surrogate, highest (U+DFFF)", "\xED\xBF\xBF", false},
        {"surrogate pair encoded one by one", "\xED\xA0\xBD\xED\xB2\xA9", false},
        {"past U+10FFFF (U+110000)", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"lead F7", "\xF7\xBF\xBF\xBF", false},
        {"five bytes", "\xF8\x88\x80\x80\x80", false},
        {"lead FF", "\xFF", false},
        {"two bytes cut short at the end", "caf\xC3", false},
        {"three bytes cut short at the end", "\xE2\x82", false},
        {"four bytes cut short at the end", "\xF0\x9F\xA5", false},
        {"two bytes cut short by ASCII", "\xC3" "A", false},
        {"three bytes, third byte no continuation", "\xE2\x82" "A", false},
        {"four bytes, fourth byte no continuation", "\xF0\x9F\xA5\xC1", false},
        {"a continuation byte alone", "a\x80" "b", false},
        {"a code page's letter (Latin-1)", "caf\xE9.wav", false},
    };
    // The label is printed instead of the name, whose bytes may not be printable.
    for (const Case& c : cases) EXPECT_EQ(isUtf8ZipName(c.name), c.utf8) << c.what;
}

}  // namespace
}  // namespace tavi::tm
