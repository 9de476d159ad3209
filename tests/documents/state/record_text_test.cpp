/*
 * Copies strings into eight-byte character fields and reads them back, checking that at most seven
 * bytes are kept, that the cut falls between whole UTF-8 characters, and that text ends at an
 * embedded null.
 */
#include "documents/state/record_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavi::tm {
namespace {

TEST(TextField, CutsToTheFieldWithoutSplittingACharacter) {
    const struct {
        std::string text;
        std::string stored;
    } cases[] = {
        {"kick", "kick"},
        {std::string(30, 'a'), std::string(7, 'a')},
        {"abcdefg", "abcdefg"},
        {"abcdef\xC3\xA9", "abcdef"},            // é would need bytes 6 and 7
        {"abcde\xC3\xA9z", "abcde\xC3\xA9"},     // é fits whole
        {"abcde\xE2\x82\xACz", "abcde"},         // the euro sign would end past byte 6
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {std::string("ab\0cd", 5), "ab"},
        {"", ""},
    };
    for (const auto& c : cases) {
        char field[8];
        // With no null left in the field beforehand, the comparison passes only if the copy writes
        // its own.
        std::fill(std::begin(field), std::end(field), 'x');
        copyToField(field, c.text);
        EXPECT_EQ(std::string(field), c.stored) << c.text;
        EXPECT_EQ(fieldText(field), c.stored);
    }
}

}  // namespace
}  // namespace tavi::tm
