/*
 * Runs the bounded string copy over long, short, empty and null sources and checks both the text
 * kept and the byte just past the field.
 */
#include "engine/model/copy_bounded.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tavi {
namespace {

TEST(CopyBounded, KeepsAtMostOneByteLessThanTheField) {
  struct Case {
    const char* src;
    std::uint32_t n;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdefghijklmnopqrstuvwxyz1234", 24, "abcdefghijklmnopqrstuvw"},  // 30 characters in, 23 kept
      {"short", 24, "short"},
      {"", 24, ""},
      {nullptr, 24, ""},
      {"abc", 1, ""},
      {"abc", 4, "abc"},
  };
  for (const Case& c : cases) {
    char field[32];
    // The filler makes any write at or after index n visible, as field[24] must still be 'x' when
    // n is 24.
    std::memset(field, 'x', sizeof field);
    tm::copyBounded(field, c.src, c.n);
    EXPECT_EQ(std::string(field), c.expected);
    EXPECT_EQ(field[c.n], 'x') << "wrote past the field";
  }
  char untouched = 'x';
  // With size zero there is no room even for the terminator, so nothing is written.
  tm::copyBounded(&untouched, "abc", 0);
  EXPECT_EQ(untouched, 'x');
}

}  // namespace
}  // namespace tavi
