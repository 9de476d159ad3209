/*
 * Checks two lookups: text role to size, face, letter spacing and case, and font role to loaded
 * face. Each has a fallback for values outside its range, which the tests reach by casting raw
 * integers to the enums.
 */
#include "ui/context/text_style.h"

#include <gtest/gtest.h>

namespace tavi::ui {
namespace {

TEST(TextStyle, RolesGiveTheirSizeFaceSpacingAndCase) {
  struct Case {
    // Kept as an integer so the table can hold values that name no role, such as 0xFFFFFFFF.
    std::uint32_t role;
    float size;
    FontRole font;
    float spacing;
    bool upper;
  };
  const Case cases[] = {
      {0, 10, FontRole::Regular, 0, false},
      {1, 11, FontRole::Regular, 0, false},
      {2, 12, FontRole::Regular, 0, false},
      {3, 14, FontRole::Bold, 1.1f, true},
      {4, 22, FontRole::Regular, 0, false},
      {5, 12, FontRole::Mono, 0, false},
      {6, 12, FontRole::Mono, 0, false},
      {7, 12, FontRole::MonoBold, 0, false},
      {8, 20, FontRole::MonoBold, 0, false},
      {9, 12, FontRole::Regular, 0, false},  // unknown roles read as Body
      {0xFFFFFFFF, 12, FontRole::Regular, 0, false},
  };
  for (const Case& c : cases) {
    TextStyle style = textStyle(static_cast<TextRole>(c.role));
    EXPECT_EQ(style.size, c.size) << "role " << c.role;
    EXPECT_EQ(style.font, c.font) << "role " << c.role;
    EXPECT_EQ(style.letterSpacing, c.spacing) << "role " << c.role;
    EXPECT_EQ(style.upperCase, c.upper) << "role " << c.role;
  }
}

TEST(TextStyle, FontForFallsBackToRegularOutsideTheSet) {
  // Stand-in pointers: fontFor only picks one, it never reads through it.
  ImFont* faces[kFontRoleCount];
  FontSet fonts{};
  // Each slot gets a distinct address, so a wrong pick shows up: slot 2 holds 0x1002, for example.
  for (int i = 0; i < kFontRoleCount; ++i) fonts[i] = faces[i] = reinterpret_cast<ImFont*>(0x1000 + i);
  for (std::uint32_t role = 0; role < kFontRoleCount; ++role)
    EXPECT_EQ(fontFor(fonts, static_cast<FontRole>(role)), faces[role]);
  // 7 lies past the last face, so the lookup must give slot 0 instead of reading beyond the array.
  EXPECT_EQ(fontFor(fonts, static_cast<FontRole>(7)), faces[0]);
}

}  // namespace
}  // namespace tavi::ui
