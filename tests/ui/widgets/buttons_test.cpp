/*
 * Drives push, toggle and icon buttons through scripted frames without a window and checks when a
 * click counts, what a disabled button holds back and how large a button wants to be. ButtonRig
 * keeps the state that has to outlive a frame: its draw runs inside each frame, and the tests read
 * the rig between steps. A rig must be declared before its WidgetScript, since the script's
 * constructor already runs one frame.
 */
#include "ui/widgets/buttons.h"

#include <gtest/gtest.h>

#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {
namespace {

using testing::WidgetScript;

// A button whose area is its natural size, so nothing is scaled to fit.
struct ButtonRig {
  Rect area{100, 100, 80, 24};
  ButtonStyle style{};
  int clicks = 0;
  bool toggled = false;
  bool shownAfterToggle = false;
  bool toggle = false;
  bool tooltip = false;

  void draw() {
    bool clicked = toggle ? toggleButton("b", area, "Play", &toggled, style) : button("b", area, "Play", style);
    if (clicked) {
      ++clicks;
      // Read in the frame of the click itself, so it tells whether the toggle wrote its value
      // before returning.
      shownAfterToggle = toggled;
    }
    tooltip = testing::tooltipShown();
  }
};

TEST(Button, ClicksOnceOnReleaseInside) {
  ButtonRig rig;
  WidgetScript s([&] { rig.draw(); });
  s.moveTo(140, 112);
  s.press();
  EXPECT_EQ(rig.clicks, 0);
  s.release();
  EXPECT_EQ(rig.clicks, 1);
  s.steps(3);
  EXPECT_EQ(rig.clicks, 1);
}

TEST(Button, ReleaseDraggedOffDoesNotCount) {
  ButtonRig rig;
  WidgetScript s([&] { rig.draw(); });
  s.moveTo(140, 112);
  s.press();
  // The area ends at y = 124, so the mouse button comes up far outside it.
  s.moveTo(140, 400);
  s.release();
  EXPECT_EQ(rig.clicks, 0);
}

TEST(Button, DisabledNeverClicksAndShowsNoTooltip) {
  for (const bool toggle : {false, true}) {
    ButtonRig rig;
    rig.toggle = toggle;
    rig.style.disabled = true;
    rig.style.tooltip = "Start playback";
    WidgetScript s([&] { rig.draw(); });
    s.click(140, 112);
    bool everShown = false;
    // A tooltip may wait before it shows, so it is looked for over many frames instead of once.
    for (int i = 0; i < 60; ++i) {
      s.step();
      everShown |= rig.tooltip;
    }
    EXPECT_EQ(rig.clicks, 0) << toggle;
    EXPECT_FALSE(rig.toggled) << toggle;
    EXPECT_FALSE(everShown) << toggle;
  }
}

TEST(ToggleButton, FlipsItsValueInTheFrameOfTheClick) {
  ButtonRig rig;
  rig.toggle = true;
  WidgetScript s([&] { rig.draw(); });
  s.click(140, 112);
  EXPECT_EQ(rig.clicks, 1);
  EXPECT_TRUE(rig.toggled);
  EXPECT_TRUE(rig.shownAfterToggle);
  s.steps(30);  // a quick second press would be a double click
  s.click(140, 112);
  EXPECT_FALSE(rig.toggled);
}

TEST(ButtonSize, FollowsTheLabelWithAMinimumPerHeight) {
  testing::HeadlessUi h(2.0f);
  h.frame([] {
    ButtonStyle compact;
    compact.compact = true;
    ImVec2 one = buttonSize("X", compact);
    EXPECT_FLOAT_EQ(one.x, 88.0f);  // 44 at 100 %
    EXPECT_FLOAT_EQ(one.y, 36.0f);
    ImVec2 plain = buttonSize("X", ButtonStyle{});
    // Scale 2 doubles a minimum of 64 by 24, which the single letter does not exceed.
    EXPECT_FLOAT_EQ(plain.x, 128.0f);
    EXPECT_FLOAT_EQ(plain.y, 48.0f);
    ImVec2 wide = buttonSize("A much longer label than the minimum", ButtonStyle{});
    EXPECT_GT(wide.x, 128.0f);
  });
}

TEST(IconButton, PaintsItsGlyphInASquareAndClicks) {
  Rect glyphRect;
  int clicks = 0;
  WidgetScript s([&] {
    GlyphPainter glyph = [&](ImDrawList*, const Rect& r, unsigned) { glyphRect = r; };
    ButtonStyle style;
    style.width = SizeSpec{SizeMode::Fixed, 24};
    if (iconButton("i", Rect{10, 10, 100, 24}, glyph, "Close", false, style)) ++clicks;
  });
  EXPECT_FLOAT_EQ(glyphRect.w, glyphRect.h);
  EXPECT_NEAR(glyphRect.w, 24 * 0.6f, 1e-4f);
  // The click goes to wherever the glyph was painted, so the painted place and the clickable place
  // have to agree.
  s.click(glyphRect.x + glyphRect.w / 2, glyphRect.y + glyphRect.h / 2);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace tavi::ui
