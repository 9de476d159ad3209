#include "editor/bench/drawer/slot_fader.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;

// A row 400 wide: label 78, value column 62, the bar from x 84 + 6 to 406 - 12.
constexpr ui::Rect kRow{6, 100, 400, 16};
constexpr float kBarX = 6 + 78 + 6;
constexpr float kBarW = 400 - 78 - 62 - 12;

FaderEntry entry(float lo, float hi, float displayLow, float displayHigh, float value, const char* unit = "") {
  FaderEntry e;
  e.param = 12;
  e.label = "cutoff";
  e.unit = unit;
  e.min = lo;
  e.max = hi;
  e.displayLow = displayLow;
  e.displayHigh = displayHigh;
  e.value = value;
  return e;
}

struct FaderRig {
  explicit FaderRig(const FaderEntry& e) {
    fader.setEntry(e);
    fader.onChange = [this](int param, float value) { changes.emplace_back(param, value); };
  }
  void draw() { fader.draw(kRow); }
  SlotFader fader;
  std::vector<std::pair<int, float>> changes;
};

TEST(SlotFader, ReadsInDisplayUnitsWithDecimalsByTheWidthOfTheRange) {
  struct Case {
    FaderEntry e;
    const char* text;
  };
  const Case cases[] = {
      {entry(0, 1, 0, 100, 0.5f, "%"), "50 %"},    {entry(0, 1, 0, 1, 0.25f), "0.250"},
      {entry(0, 1, 0, 10, 0.25f, "st"), "2.5 st"}, {entry(20, 20000, 20, 20000, 99999, "Hz"), "20000 Hz"},
      {entry(0, 1, -12, 12, 0.5f), "0.0"},
  };
  for (const Case& c : cases) {
    SlotFader f;
    f.setEntry(c.e);
    EXPECT_EQ(f.valueText(), c.text);
  }
}

TEST(SlotFader, TheTooltipSaysWhatAnEditChanges) {
  SlotFader f;
  FaderEntry e = entry(0, 1, 0, 100, 0.5f);
  f.setEntry(e);
  EXPECT_EQ(f.tooltipText(), "cutoff - the drum's own value - right-click to type");
  e.locked = 1;
  e.continuous = 0;
  f.setEntry(e);
  EXPECT_EQ(f.tooltipText(), "cutoff - locked to this hit");
}

TEST(SlotFader, TypedDisplayValuesMapBackToTheParameterRange) {
  FaderRig rig(entry(20, 20000, 0, 100, 20));
  rig.fader.commitEntry(12, 50);
  rig.fader.commitEntry(12, 250);
  FaderRig flat(entry(20, 20000, 5, 5, 20));
  flat.fader.commitEntry(12, 50);
  EXPECT_EQ(rig.changes, (std::vector<std::pair<int, float>>{{12, 10010.0f}, {12, 20000.0f}}));
  EXPECT_EQ(flat.changes, (std::vector<std::pair<int, float>>{{12, 20.0f}})) << "no display range: the minimum";
}

TEST(SlotFader, DraggingPastEitherEndGivesExactlyTheMinimumOrMaximum) {
  FaderRig rig(entry(20, 20000, 20, 20000, 1000));
  WidgetScript s([&] { rig.draw(); });
  s.drag(kBarX + kBarW / 2, kRow.y + 8, kBarW, 0, 4);
  ASSERT_FALSE(rig.changes.empty());
  EXPECT_EQ(rig.changes.back().second, 20000.0f);
  EXPECT_NEAR(rig.changes.front().second, 10010.0f, 1.0f) << "the press sets the value under it";
  s.drag(kBarX + 10, kRow.y + 8, -200, 0, 4);
  EXPECT_EQ(rig.changes.back().second, 20.0f);
}

// The thumb of a 0..1 fader at 0.5 sits at x 90 + 248 / 2 = 214, and a press
// within 4 px of it grabs it: nothing at the press, then the thumb moves as
// far as the pointer does, wherever on the thumb it was taken. A press on the
// bar past that sets the value under it and follows the pointer from there.
TEST(SlotFader, AGrabbedThumbMovesByThePointersTravelAndAPressOnTheBarSetsTheValueThere) {
  struct Grab {
    float pressX;
    std::vector<float> reported;  // at the press, then after each of two moves of 16 px
  };
  const Grab grabs[] = {
      {214.0f, {0.56451613f, 0.62903226f}},  // the thumb's centre: (214 + 16 - 90) / 248, (214 + 32 - 90) / 248
      {210.0f, {0.56451613f, 0.62903226f}},  // 4 px left of it, the edge of the grab
      {218.0f, {0.56451613f, 0.62903226f}},  // 4 px right of it
      {212.0f, {0.56451613f, 0.62903226f}},  // 2 px left of it
      {234.0f, {0.58064516f, 0.64516129f, 0.70967742f}},  // the bar, 20 px right of the thumb: 144 / 248, then on
  };
  for (const Grab& g : grabs) {
    SCOPED_TRACE(g.pressX);
    FaderRig rig(entry(0, 1, 0, 100, 0.5f));
    WidgetScript s([&] { rig.draw(); });
    s.moveTo(g.pressX, kRow.y + 8);
    s.press();
    s.moveTo(g.pressX + 16.0f, kRow.y + 8);
    s.moveTo(g.pressX + 32.0f, kRow.y + 8);
    s.release();
    ASSERT_EQ(rig.changes.size(), g.reported.size());
    for (std::size_t i = 0; i < g.reported.size(); ++i) EXPECT_FLOAT_EQ(rig.changes[i].second, g.reported[i]) << i;
  }
}

TEST(SlotFader, OnlyAContinuousFaderOpensItsTypedEntry) {
  for (bool continuous : {false, true}) {
    FaderEntry e = entry(0, 1, 0, 100, 0.42f, "%");
    e.continuous = continuous ? 1 : 0;
    FaderRig rig(e);
    WidgetScript s([&] { rig.draw(); });
    s.click(kRow.x + kRow.w - 20, kRow.y + 8, 1);
    EXPECT_EQ(rig.fader.entry.isOpen(), continuous);
    if (continuous) {
      EXPECT_STREQ(ui::context()->numberEntry.text, "42 %");
    }
    EXPECT_TRUE(rig.changes.empty());
  }
}

TEST(SlotFader, ABlankFaderDrawsNothingAndIgnoresThePointer) {
  FaderRig rig(FaderEntry{});
  int vertices = -1;
  WidgetScript s([&] {
    rig.draw();
    vertices = ImGui::GetWindowDrawList()->VtxBuffer.Size;
  });
  s.click(kBarX + 20, kRow.y + 8);
  s.click(kBarX + 20, kRow.y + 8, 1);
  EXPECT_EQ(vertices, 0);
  EXPECT_TRUE(rig.changes.empty());
  EXPECT_FALSE(rig.fader.entry.isOpen());
}

TEST(SlotFader, ARefreshThatBlanksTheFaderMidDragBreaksNothing) {
  FaderRig rig(entry(0, 1, 0, 100, 0.5f));
  rig.fader.onChange = [&](int param, float value) {
    rig.changes.emplace_back(param, value);
    rig.fader.setEntry(FaderEntry{});
  };
  WidgetScript s([&] { rig.draw(); });
  s.drag(kBarX + 30, kRow.y + 8, 40, 0, 4);
  EXPECT_EQ(rig.changes.size(), 1u);
}

}  // namespace
}  // namespace tavi
