/*
 * Checks how a wanted size is fitted into an available area, and when that changes the scale of
 * what is drawn inside. resolveSize handles one length; ItemBox places a whole rect and, in the
 * fit mode, pushes a scale that lasts as long as the box object, so the inner blocks here decide
 * when it ends.
 */
#include "ui/widgets/item_box.h"

#include <gtest/gtest.h>

#include "tests/ui/headless_ui.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {
namespace {

TEST(ItemBox, ResolveSizeByMode) {
  testing::HeadlessUi h(2.0f);
  struct Case {
    SizeSpec spec;
    float available, wanted, expected;
  };
  // Results never exceed the room: a fraction of 3 would be 300 and is cut to 100. An unknown mode
  // takes all the room.
  const Case cases[] = {
      {{SizeMode::Fit, 0}, 100, 40, 40},         {{SizeMode::Fit, 0}, 30, 40, 30},
      {{SizeMode::Fit, 0}, 100, -1, 100},    // negative wanted: take the room
      {{SizeMode::Fixed, 30}, 100, 0, 60},   // times scale
      {{SizeMode::Fixed, 80}, 100, 0, 100},  // limited to the room
      {{SizeMode::Fill, 0}, 100, 10, 100},       {{SizeMode::Fraction, 0.25f}, 100, 0, 25},
      {{SizeMode::Fraction, 3.0f}, 100, 0, 100}, {{static_cast<SizeMode>(9), 0}, 100, 10, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolveSize(c.spec, c.available, c.wanted), c.expected)
        << "mode " << static_cast<int>(c.spec.mode) << " value " << c.spec.value;
}

TEST(ItemBox, FitBoxKeepsProportionsAndScalesWhatIsDrawnInside) {
  testing::HeadlessUi h;
  {
    // The tighter side decides: 200 / 64 is 3.125 and 36 / 24 is 1.5, so the width is 64 * 1.5 =
    // 96.
    ItemBox box(Rect{10, 20, 200, 36}, SizeSpec{}, 64, 24, Align::Centre, Align::Start);
    EXPECT_TRUE(box.pushedScale);
    EXPECT_FLOAT_EQ(currentScale(), 1.5f);
    EXPECT_FLOAT_EQ(box.rect.w, 96);
    EXPECT_FLOAT_EQ(box.rect.h, 36);
    EXPECT_FLOAT_EQ(box.rect.x, 10 + 52);
    EXPECT_FLOAT_EQ(box.rect.y, 20);
    {
      // Scales multiply: 32 / 64 = 0.5 on top of 1.5 gives 0.75. The wanted size is not multiplied
      // by the outer scale.
      ItemBox inner(Rect{0, 0, 32, 24}, SizeSpec{}, 64, 24, Align::End, Align::End);
      EXPECT_FLOAT_EQ(inner.rect.w, 32);
      EXPECT_FLOAT_EQ(inner.rect.h, 12);
      EXPECT_FLOAT_EQ(inner.rect.y, 12);
      EXPECT_FLOAT_EQ(currentScale(), 0.75f);
    }
    // The inner box has gone out of scope and taken its scale with it.
    EXPECT_FLOAT_EQ(currentScale(), 1.5f);
  }
  EXPECT_FLOAT_EQ(currentScale(), 1.0f);
}

TEST(ItemBox, OtherModesPlaceWithoutScaling) {
  testing::HeadlessUi h;
  ItemBox fixed(Rect{0, 0, 50, 40}, SizeSpec{SizeMode::Fixed, 80}, 10, -1, Align::End, Align::Centre);
  EXPECT_FALSE(fixed.pushedScale);
  EXPECT_FLOAT_EQ(fixed.rect.w, 50);  // wider than the area: limited to it
  EXPECT_FLOAT_EQ(fixed.rect.h, 40);  // a negative wanted height fills the area
  EXPECT_FLOAT_EQ(currentScale(), 1.0f);

  // Alignment values outside the three count as Start.
  ItemBox odd(Rect{5, 7, 100, 100}, SizeSpec{SizeMode::Fill, 0}, 0, 10, static_cast<Align>(7), Align::End);
  EXPECT_FLOAT_EQ(odd.rect.x, 5);
  // At the end of the area: 7 + 100 - 10 = 97.
  EXPECT_FLOAT_EQ(odd.rect.y, 97);
}

}  // namespace
}  // namespace tavi::ui
