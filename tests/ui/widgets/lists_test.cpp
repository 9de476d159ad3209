/*
 * Checks the row list and the scroll area with scripted clicks and wheel turns. ListRig draws the
 * list in each frame: the painter callback records the rows it was asked for, and the results are
 * folded into fields that last until a test resets them. Painted rows describe the latest frame
 * only, while clicks and changes are collected over all frames.
 */
#include "ui/widgets/lists.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <set>

#include "tests/ui/widget_script.h"

namespace tavi::ui {
namespace {

using testing::WidgetScript;

constexpr Rect kListRect{40, 40, 300, 200};
constexpr float kRowHeight = 20.0f;

// A list whose painter records what it was asked to paint each frame.
struct ListRig {
  int count = 10000;
  int selected = -1;
  std::vector<ListRow> painted;
  RowListResult last{};
  bool anyChange = false;
  int doubleClicked = -1;
  int rightClicked = -1;
  float scrollTo = -1.0f;

  void draw() {
    painted.clear();
    // Applies to the next window that begins, so it has to come right before rowList. A negative
    // value leaves the scroll alone.
    if (scrollTo >= 0.0f) ImGui::SetNextWindowScroll(ImVec2(0.0f, scrollTo));
    last = rowList("rows", kListRect, count, &selected, kRowHeight,
                   [&](ImDrawList*, const ListRow& row) { painted.push_back(row); });
    // A change is reported for a single frame, but a scripted click takes three, so it would be
    // lost if only the last result were kept.
    anyChange |= last.selectionChanged;
    if (last.doubleClickedRow >= 0) doubleClicked = last.doubleClickedRow;
    if (last.rightClickedRow >= 0) rightClicked = last.rightClickedRow;
  }
  // The middle of a row: row 3 is at 40 + 20 * 3.5 = 110. This holds only while the list is not
  // scrolled.
  float rowY(int visibleRow) const { return kListRect.y + kRowHeight * (visibleRow + 0.5f); }
};

TEST(RowList, PaintsOnlyTheVisibleRowsOfTenThousand) {
  ListRig rig;
  rig.scrollTo = 5000 * kRowHeight;
  WidgetScript s([&] { rig.draw(); });
  s.steps(2);
  // 200 px of 20 px rows: ten, plus one partly shown at each edge.
  EXPECT_LE(rig.painted.size(), 12u);
  EXPECT_GE(rig.painted.size(), 10u);
  std::set<int> indices;
  for (const ListRow& row : rig.painted) indices.insert(row.index);
  // Equal sizes mean that no row was painted twice.
  EXPECT_EQ(indices.size(), rig.painted.size());
  EXPECT_EQ(*indices.begin(), 5000);
  EXPECT_FLOAT_EQ(rig.painted.front().rect.y, kListRect.y);
  EXPECT_FLOAT_EQ(rig.painted.front().rect.h, kRowHeight);
}

TEST(RowList, ClicksSelectAndReportDoubleAndRightClicks) {
  ListRig rig;
  rig.count = 50;
  WidgetScript s([&] { rig.draw(); });
  s.click(100, rig.rowY(3));
  EXPECT_EQ(rig.selected, 3);
  EXPECT_TRUE(rig.anyChange);

  rig.anyChange = false;
  // The pause keeps the next click from pairing with the last one as a double click.
  s.steps(30);
  s.click(100, rig.rowY(3));  // already selected
  EXPECT_FALSE(rig.anyChange);

  s.steps(30);
  s.doubleClick(100, rig.rowY(5));
  EXPECT_EQ(rig.selected, 5);  // the first click of the pair selects
  EXPECT_TRUE(rig.anyChange);
  EXPECT_EQ(rig.doubleClicked, 5);

  s.steps(30);
  s.click(100, rig.rowY(7), ImGuiMouseButton_Right);
  EXPECT_EQ(rig.rightClicked, 7);
  EXPECT_EQ(rig.selected, 5);
}

TEST(RowList, SelectionOutsideTheRowsShowsNone) {
  // Below the rows, just past the last index 49, and far past it.
  for (int selected : {-1, 50, 1000}) {
    ListRig rig;
    rig.count = 50;
    rig.selected = selected;
    WidgetScript s([&] { rig.draw(); });
    for (const ListRow& row : rig.painted) EXPECT_FALSE(row.selected) << selected;
    EXPECT_FALSE(rig.painted.empty());
  }
}

TEST(RowList, EmptyListPaintsAndReportsNothing) {
  ListRig rig;
  rig.count = 0;
  WidgetScript s([&] { rig.draw(); });
  // The point is inside the list's rect, where a second row would be if there were one.
  s.click(100, rig.rowY(1));
  EXPECT_TRUE(rig.painted.empty());
  EXPECT_FALSE(rig.anyChange);
  EXPECT_EQ(rig.doubleClicked, -1);
  EXPECT_EQ(rig.rightClicked, -1);
}

TEST(ScrollArea, ScrollsOverExactlyTheDeclaredHeight) {
  struct Case {
    float content;
    // The view is 200 px high: 1000 px of content leave 800 to scroll, and 100 px fit without
    // scrolling. Extra padding or spacing would show up as a larger maximum.
    float maxScroll;
  } cases[] = {{100.0f, 0.0f}, {1000.0f, 800.0f}};
  for (const Case& c : cases) {
    float maxScroll = -1.0f, scroll = -1.0f;
    WidgetScript s([&] {
      ScrollArea area = beginScrollArea("area", Rect{40, 40, 300, 200}, c.content);
      if (area.open) {
        EXPECT_FLOAT_EQ(area.contentHeight, c.content);
        maxScroll = ImGui::GetScrollMaxY();
        scroll = ImGui::GetScrollY();
      }
      // Called whether or not the area is open, as ImGui wants each begun window to be ended.
      endScrollArea(area);
    });
    s.moveTo(100, 100);
    // Far more wheel turns than needed, so the scroll has to stop at its limit and not go past it.
    for (int i = 0; i < 20; ++i) {
      s.h.wheel(-5.0f);
      s.step();
    }
    s.steps(10);
    EXPECT_FLOAT_EQ(maxScroll, c.maxScroll) << c.content;
    EXPECT_FLOAT_EQ(scroll, c.maxScroll) << c.content;  // wheeled to the end
  }
}

}  // namespace
}  // namespace tavi::ui
