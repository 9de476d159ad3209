/*
 * Checks the preset box's width, clicks, tooltip and drawing. Widths are compared with each other
 * or with measured text; clicks and tooltips run through a scripted pointer. What was drawn is
 * read back either through the text probe, which receives the strings as shown, or from the
 * vertices added to the draw list. The geometry the tests share at 100 % is an 8 px inset at both
 * ends, 12 px for the dirty dot and 28 px for a button with its gap.
 */
#include "ui/header/preset_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/chrome_script.h"
#include "ui/colour.h"
#include "ui/draw/text.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;
using testing::WidgetScript;

float bodyWidth(std::string_view text) { return measureText(text, TextRole::Body).x; }

TEST(PresetBox, WidthIsTheSameForEveryNameAndCountsTheButtons) {
  HeadlessUi h(1.5f);
  h.frame([] {
    const std::string longName(200, 'W');
    // The base for the comparisons below: no dirty mark and no buttons. A dirty mark must leave
    // the width alone, so the box does not jump when a preset is edited.
    const float plain = presetBoxWidth(PresetBox{"Groove", false, false, false, nullptr});
    for (const std::string_view name : {std::string_view(""), std::string_view("Kit"), std::string_view(longName)})
      EXPECT_FLOAT_EQ(presetBoxWidth(PresetBox{name, true, false, false, nullptr}), plain) << name;
    // The previous and next buttons come as a pair, 2 * 28 = 56; the save button adds another 28,
    // giving 84. Both scale with the display, here by 1.5.
    EXPECT_FLOAT_EQ(presetBoxWidth(PresetBox{"Groove", false, true, false, nullptr}), plain + 56 * 1.5f);
    EXPECT_FLOAT_EQ(presetBoxWidth(PresetBox{"Groove", false, true, true, nullptr}), plain + 84 * 1.5f);
    // Room for every built-in kit's name.
    EXPECT_GE(plain - 28 * 1.5f, bodyWidth("Acid Bass and Drums"));
    const PresetBox buttons{"Groove", false, true, true, nullptr};
    // The least width counts the buttons too, but like the full width it does not depend on the
    // name.
    EXPECT_LT(presetBoxLeastWidth(buttons), presetBoxWidth(buttons));
    EXPECT_FLOAT_EQ(presetBoxLeastWidth(buttons), presetBoxLeastWidth(PresetBox{longName, false, true, true, nullptr}));
  });
}

// At its least width a box still shows six characters of a name before the
// ellipsis, whatever the name.
TEST(PresetBox, TheLeastWidthKeepsSixCharacters) {
  for (const float scale : {1.0f, 1.5f}) {
    HeadlessUi h(scale);
    std::vector<std::string> shown;
    // The probe holds a reference to shown, so it is removed before shown goes out of scope at the
    // end of each scale.
    setTextProbe([&shown](const Rect&, std::string_view text) { shown.emplace_back(text); });
    for (const char* name : {"Crushed Techno", "Acid Bass and Drums", "Modern Acoustic", "Layered Trap", "Hard Rave Forever",
                             "Lo-fi Hip-hop"}) {
      // Dirty mark and buttons are all on, which leaves the name the least room.
      const PresetBox box{name, true, true, true, "Browse"};
      shown.clear();
      h.frame([&] { drawPresetBox("preset", Rect{10, 10, presetBoxLeastWidth(box), 24 * scale}, box); });
      ASSERT_EQ(shown.size(), 1u);
      // find gives a byte offset, which equals the number of characters kept because these names
      // are plain ASCII. Without an ellipsis the name was drawn whole and its full length counts.
      const std::size_t kept = shown[0].find("\xE2\x80\xA6");
      EXPECT_GE(kept == std::string::npos ? shown[0].size() : kept, 6u) << shown[0] << " at " << scale;
    }
    setTextProbe({});
  }
}

TEST(PresetBox, ReportsEachPartsClick) {
  PresetBoxResult result;
  const PresetBox box{"Groove", true, true, true, "Open..."};
  // 400 wide from x 100: save 476..500, next 448..472, previous 420..444, name up to 416.
  WidgetScript script([&] { result = drawPresetBox("preset", Rect{100, 100, 400, 24}, box); });
  struct Case {
    float x;
    bool PresetBoxResult::*flag;
  };
  // Each x is the middle of its part, such as 488 in 476..500, and 200 lies well inside the name.
  const Case cases[] = {{488, &PresetBoxResult::saveClicked},
                        {460, &PresetBoxResult::nextClicked},
                        {432, &PresetBoxResult::previousClicked},
                        {200, &PresetBoxResult::nameClicked}};
  for (const Case& c : cases) {
    script.click(c.x, 112);
    // Checks the other flags as well, so a click that reaches two parts at once fails. result is
    // overwritten every frame, so this reads what the last frame of the click reported.
    for (bool PresetBoxResult::*flag : {&PresetBoxResult::saveClicked, &PresetBoxResult::nextClicked,
                                        &PresetBoxResult::previousClicked, &PresetBoxResult::nameClicked})
      EXPECT_EQ(result.*flag, flag == c.flag) << c.x;
  }
}

// A name too long for its box reads whole in the name's tooltip, above what
// a click does; a name that fits keeps the plain tooltip.
TEST(PresetBox, ACutNameShowsWholeInItsTooltip) {
  struct Seen {
    ImVec2 size;
    bool shown = false;
  };
  // Each call runs its own script, so no hover state carries over from one name to the next. The
  // pointer rests on the name for 60 steps to outlast the tooltip's delay, and the size kept is
  // that of the last frame that showed it.
  const auto tooltipFor = [](std::string_view name) {
    const PresetBox box{name, false, true, true, "Browse"};
    Seen seen;
    WidgetScript script([&] {
      drawPresetBox("preset", Rect{100, 100, 200, 24}, box);
      if (testing::tooltipShown()) {
        seen.shown = true;
        seen.size = ImGui::FindWindowByName("##Tooltip_00")->ContentSize;
      }
    });
    script.moveTo(130, 112);
    script.steps(60);
    return seen;
  };
  const Seen whole = tooltipFor("Groove");
  const std::string longName = "Late Night Warehouse Groove With Extra Long Name";
  const Seen cut = tooltipFor(longName);
  ASSERT_TRUE(whole.shown);
  ASSERT_TRUE(cut.shown);
  // A factor of 1.5 separates a tooltip with an added line from the plain one without depending on
  // exact line heights.
  EXPECT_GT(cut.size.y, whole.size.y * 1.5f) << "the name, then what a click does";
  EXPECT_GT(cut.size.x, 200.0f) << "the whole name, wider than the box";
}

// What the box drew in one frame: where the dirty dot is, and the text colours.
struct Drawn {
  // Negative means no dot was found; the boxes here start at x 100, so a real dot has a positive
  // x.
  float dotX = -1.0f;
  bool dim = false, light = false;
};

Drawn drawOnce(HeadlessUi& h, const PresetBox& box, const Rect& area) {
  Drawn out;
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    // The draw list may already hold vertices, so the scan starts where the box's own begin.
    int before = dl->VtxBuffer.Size;
    drawPresetBox("preset", area, box);
    float sum = 0;
    int n = 0;
    for (int i = before; i < dl->VtxBuffer.Size; ++i) {
      const ImDrawVert& v = dl->VtxBuffer[i];
      if ((v.col >> 24) == 0) continue;
      // The dot's vertices lie evenly around its middle, so their average x is its centre.
      if (v.col == toDrawColour(0xFF8DC63Fu)) {
        sum += v.pos.x;
        ++n;
      }
      out.dim |= v.col == toDrawColour(0xFF8A8870u);
      out.light |= v.col == toDrawColour(0xFFF0EED8u);
    }
    if (n > 0) out.dotX = sum / n;
  });
  return out;
}

TEST(PresetBox, DotFollowsTheDrawnTextAndUntitledIsDim) {
  HeadlessUi h;
  const Rect area{100, 100, 500, 24};
  Drawn shortName = drawOnce(h, PresetBox{"Kick", true, false, false, nullptr}, area);
  float textEnd = 0;
  // The text starts 8 px inside the box, at 108. The dot's centre is 6 px past the text, the
  // middle of its 12 px.
  h.frame([&] { textEnd = 108 + bodyWidth("Kick"); });
  EXPECT_NEAR(shortName.dotX, textEnd + 6, 1.0f);
  EXPECT_TRUE(shortName.light);
  EXPECT_FALSE(shortName.dim);

  // A cut name puts the dot at the end of the text room, not past the box.
  Drawn cut = drawOnce(h, PresetBox{std::string(300, 'W'), true, false, false, nullptr}, Rect{100, 100, 120, 24});
  // The text room ends at 100 + 120 - 8 - 12 = 200, which puts the dot at 206, inside the right
  // edge at 220.
  EXPECT_NEAR(cut.dotX, 100 + 120 - 8 - 12 + 6, 1.0f);

  Drawn untitled = drawOnce(h, PresetBox{"", false, false, false, nullptr}, area);
  EXPECT_TRUE(untitled.dim);
  EXPECT_FALSE(untitled.light);
  EXPECT_LT(untitled.dotX, 0.0f);  // clean: no dot
}

}  // namespace
}  // namespace tavi::ui
