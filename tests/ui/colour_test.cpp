#include "ui/colour.h"

#include <gtest/gtest.h>

namespace tavi::ui {
namespace {

TEST(Colour, DrawPackingSwapsRedAndBlueOnly) {
  EXPECT_EQ(toDrawColour(0x80112233u), 0x80332211u);
  EXPECT_EQ(toDrawColour(toDrawColour(0xDEADBEEFu)), 0xDEADBEEFu);
}

TEST(Colour, LerpClampsMixesEveryChannelAndRounds) {
  struct Case {
    std::uint32_t a, b;
    float t;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0x00000000, 0xFFFFFFFF, 2.0f, 0xFFFFFFFF},   // t above 1 gives b
      {0x10203040, 0xFFFFFFFF, -1.0f, 0x10203040},  // t below 0 gives a
      {0x00000000, 0xFF000000, 0.5f, 0x80000000},   // alpha mixes like the rest; 127.5 rounds up
      {0xFF202C19, 0xFFFFFFFF, 0.06f, 0xFF2D3927},  // the theme's hovered frame
      {0xFF202C19, 0xFFFFFFFF, 0.10f, 0xFF364130},  // the theme's active frame
      {0xFF8DC63F, 0xFFFFFFFF, 0.2f, 0xFFA4D165},   // the theme's active slider grab
      {0xFFFF0000, 0xFF0000FF, 0.25f, 0xFFBF0040},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lerpColour(c.a, c.b, c.t), c.expected) << std::hex << c.a << " " << c.b << " t=" << c.t;
}

TEST(Colour, HsvCoversEverySectorAndWrapsHue) {
  struct Case {
    float h, s, v, a;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0.0f, 1, 1, 1, 0xFFFF0000},          {1.0f / 6, 1, 1, 1, 0xFFFFFF00}, {2.0f / 6, 1, 1, 1, 0xFF00FF00},
      {3.0f / 6, 1, 1, 1, 0xFF00FFFF},      {4.0f / 6, 1, 1, 1, 0xFF0000FF}, {5.0f / 6, 1, 1, 1, 0xFFFF00FF},
      {0.5f, 0, 0.5f, 1, 0xFF808080},        // no saturation: grey
      {0.0f, 2.0f, 3.0f, 0.5f, 0x80FF0000},  // saturation and value clamp
      {-0.75f, 1, 1, 1, 0xFF80FF00},         // negative hue wraps to 0.25
  };
  for (const Case& c : cases)
    EXPECT_EQ(hsvColour(c.h, c.s, c.v, c.a), c.expected) << "h=" << c.h << " s=" << c.s << " v=" << c.v;
  EXPECT_EQ(hsvColour(1.25f, 0.7f, 0.9f, 1), hsvColour(0.25f, 0.7f, 0.9f, 1));
}

}  // namespace
}  // namespace tavi::ui
