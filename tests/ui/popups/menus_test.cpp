/*
 * Opens popup menus with scripted pointer, wheel and key input and checks what is chosen, where
 * the window lies and when it closes. A rig opens the menu once, runs it each frame and records
 * the first choice and the window's rectangle, which tests turn into click points. The script's
 * constructor already runs the draw function, so a test that must set the display size or the
 * pointer before the menu opens lowers the rig's open flag first and raises it afterwards. Open
 * submenus are counted by the depth of ImGui's popup stack.
 */
#include "ui/popups/menus.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "tests/ui/widget_script.h"
#include "ui/popups/popups.h"

namespace tavi::ui {
namespace {

using testing::WidgetScript;

MenuItem entry(MenuItemKind kind, std::string label = {}) {
  MenuItem item;
  item.kind = kind;
  item.label = std::move(label);
  return item;
}

// A menu opened at a fixed place in the first frame, run every frame; keeps
// the first choice made and where the popup window lies.
struct MenuRig {
  std::vector<MenuItem> items;
  // Empty means the menu appears at the pointer.
  std::optional<ImVec2> at = ImVec2(100, 100);
  bool open = true;
  MenuChoice choice;
  bool isOpen = false;
  ImRect window;

  void draw() {
    if (open) {
      openMenuPopup("menu", at);
      open = false;
    }
    MenuChoice c = menuPopup("menu", items);
    isOpen = ImGui::IsPopupOpen("menu");
    // Keeping the first choice stops the frames after it, which report none, from overwriting it.
    if (c.chosen && !choice.chosen) choice = c;
    // Submenus are popups too, so the ChildMenu flag keeps them out. Active limits the search to
    // windows drawn in this frame; once the menu is closed, its last rectangle stays.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (w->Flags & ImGuiWindowFlags_Popup && !(w->Flags & ImGuiWindowFlags_ChildMenu) && w->Active)
        window = w->Rect();
  }
  // Centre of the n-th line of a one-column menu: 8 px padding around lines
  // 4 px apart, measured from the window's height.
  ImVec2 line(int n) const {
    // The height holds one gap fewer than lines, hence the added 4. Two lines of 20 px make a
    // window 60 px high: (60 - 16 + 4) / 2 = 24 per line, and line(1) lies 8 + 24 + 10 = 42 px
    // below the top.
    float pitch = (window.GetHeight() - 16.0f + 4.0f) / static_cast<float>(items.size());
    return ImVec2(window.Min.x + 30, window.Min.y + 8 + pitch * n + (pitch - 4) * 0.5f);
  }
};

TEST(MenuPopup, ChoosingAnActionReturnsItsCommand) {
  MenuRig rig;
  rig.items = {MenuItem("New kit", 11, false, true, "Ctrl+N"), MenuItem("Open kit...", 12, false, true, "")};
  WidgetScript s([&] { rig.draw(); });
  // ImGui measures a new popup's content in its first frame, so the rectangle used for clicking is
  // settled only after that.
  s.steps(2);
  EXPECT_FLOAT_EQ(rig.window.Min.x, 100.0f);
  EXPECT_FLOAT_EQ(rig.window.Min.y, 100.0f);
  s.click(rig.line(1).x, rig.line(1).y);
  ASSERT_TRUE(rig.choice.chosen);
  EXPECT_EQ(rig.choice.command, 12u);
  s.step();
  EXPECT_FALSE(rig.isOpen);
}

TEST(MenuPopup, DisabledActionsAndSubmenusCannotBeChosen) {
  MenuRig rig;
  rig.items = {MenuItem("Undo", 1, false, false, ""), MenuItem("Recent", {MenuItem("a.tavi", 2, false, true, "")})};
  rig.items[1].enabled = false;
  WidgetScript s([&] { rig.draw(); });
  s.steps(2);
  s.click(rig.line(0).x, rig.line(0).y);
  s.moveTo(rig.line(1).x, rig.line(1).y);
  // Submenus open on hover, so the pointer rests on the row long enough for one to appear.
  s.steps(20);
  EXPECT_FALSE(rig.choice.chosen);
  // ImGui hashes a window name from its "###" on, so this finds a first-level submenu whatever its
  // label; it is null when none was ever created.
  ImGuiWindow* submenu = ImGui::FindWindowByName("###Menu_00");
  EXPECT_TRUE(submenu == nullptr || !submenu->Active);  // the submenu never opened
}

TEST(MenuPopup, ColumnBreaksMakeSideBySideColumns) {
  // Five columns of long names need about 900 px side by side: a window of
  // 480 shows them one under another, every row whole and the last one
  // reached with the wheel and chosen.
  struct Case {
    int breaks;
    float displayW;
    bool sideBySide;
  } cases[] = {{0, 960, false}, {2, 960, true}, {4, 1366, true}, {4, 480, false}};
  for (const Case& c : cases) {
    MenuRig rig;
    rig.at = ImVec2(20, 40);
    rig.items = {entry(MenuItemKind::Heading, "File"), MenuItem("Open", 1, false, true, "")};
    // Each break starts a block of six rows, and block b has the commands 100 + b * 10 to 105 + b
    // * 10. With four breaks the last row is 100 + 30 + 5 = 135.
    for (int b = 0; b < c.breaks; ++b) {
      rig.items.push_back(entry(MenuItemKind::ColumnBreak));
      for (int r = 0; r < 6; ++r)
        rig.items.push_back(MenuItem("A preset with a long name " + std::to_string(b * 10 + r), 100 + b * 10 + r, false, true, ""));
    }
    rig.open = false;
    WidgetScript s([&] { rig.draw(); });
    ImGui::GetIO().DisplaySize = ImVec2(c.displayW, 360);  // before it opens: a resize closes it
    rig.open = true;
    s.steps(3);
    ASSERT_TRUE(rig.isOpen);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiTable* table = g.Tables.GetAliveCount() > 0 ? g.Tables.TryGetMapData(0) : nullptr;
    // ImGui keeps a table's data after it was last drawn, so finding the table is not enough and
    // its frame number is compared as well.
    const bool tableDrawn = table != nullptr && table->LastFrameActive == ImGui::GetFrameCount();  // in the last frame
    EXPECT_EQ(tableDrawn, c.sideBySide) << c.breaks << " breaks at " << c.displayW;
    if (tableDrawn) {
      EXPECT_EQ(table->ColumnsCount, c.breaks + 1);
    }
    EXPECT_LE(rig.window.Max.x, c.displayW) << c.breaks << " breaks at " << c.displayW << ": cut at the right";
    if (c.breaks == 0 || c.sideBySide) continue;
    ImGuiWindow* menu = g.OpenPopupStack.back().Window;
    EXPECT_GT(menu->ScrollMax.y, 0.0f) << "its rows scroll";
    EXPECT_LE(menu->ContentSizeIdeal.x + 2 * menu->WindowPadding.x, rig.window.GetWidth() + 0.5f) << "every row is whole";
    s.moveTo(rig.window.GetCenter().x, rig.window.GetCenter().y);
    // The limit of 30 turns ends the loop if the menu will not scroll; the check after it then
    // fails.
    for (int i = 0; i < 30 && menu->Scroll.y < menu->ScrollMax.y; ++i) {
      s.h.wheel(-1.0f);
      s.step();
    }
    ASSERT_FLOAT_EQ(menu->Scroll.y, menu->ScrollMax.y);
    // Scrolled to the end, the last row sits just above the 8 px padding, and 5 px more is inside
    // it.
    s.click(rig.window.GetCenter().x, rig.window.Max.y - 8 - 5);
    EXPECT_TRUE(rig.choice.chosen);
    EXPECT_EQ(rig.choice.command, 100u + (c.breaks - 1) * 10 + 5) << "the last row is chosen";
  }
}

TEST(MenuPopup, WithoutAPositionAppearsAtThePointer) {
  MenuRig rig;
  rig.items = {MenuItem("Only", 1, false, true, "")};
  rig.at = std::nullopt;
  // Opening waits until the pointer has been moved, so the menu has a known place to appear at.
  rig.open = false;
  WidgetScript s([&] { rig.draw(); });
  s.moveTo(321, 234);
  rig.open = true;
  s.steps(2);
  EXPECT_FLOAT_EQ(rig.window.Min.x, 321.0f);
  EXPECT_FLOAT_EQ(rig.window.Min.y, 234.0f);
}

TEST(MenuPopup, KeepsToTheRoomOfItsSideAndScrollsWithTheWheel) {
  struct Case {
    Rect button;
    bool below;  // the side with more room
  } cases[] = {{Rect{100, 300, 80, 24}, true}, {Rect{100, 600, 80, 24}, false}};
  // The first button leaves 300 px above it and about 612 below its lower edge at 324; the second
  // leaves 600 above and about 312 below.
  for (const Case& c : cases) {
    std::vector<MenuItem> items;
    // Sixty rows are more than either side can hold, which forces the menu to scroll.
    for (int i = 0; i < 60; ++i) items.emplace_back("Entry " + std::to_string(i), i + 1, false, true, "");
    bool open = true;
    ImGuiWindow* menu = nullptr;
    WidgetScript s([&] {
      if (open) {
        openMenuPopup("menu", c.button);
        open = false;
      }
      menuPopup("menu", items);
      menu = ImGui::GetCurrentContext()->OpenPopupStack.empty() ? nullptr : ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
    });
    s.steps(3);
    ASSERT_NE(menu, nullptr);
    const ImRect shown = menu->Rect();
    if (c.below) {
      EXPECT_FLOAT_EQ(shown.Min.y, c.button.y + c.button.h) << "hangs from its button";
      EXPECT_LE(shown.Max.y, 936.5f) << "ends inside the window";
    } else {
      EXPECT_FLOAT_EQ(shown.Max.y, c.button.y) << "stands on its button";
      EXPECT_GE(shown.Min.y, 3.5f) << "starts inside the window";
    }
    EXPECT_GT(menu->ScrollMax.y, 0.0f) << "its rows scroll";
    s.moveTo(shown.GetCenter().x, shown.GetCenter().y);
    s.h.wheel(-3.0f);
    s.steps(2);
    EXPECT_GT(menu->Scroll.y, 0.0f) << "the wheel over it scrolls it";
  }
}

TEST(MenuPopup, AResizeOfTheWindowClosesItWithItsSubmenu) {
  MenuRig rig;
  rig.items = {MenuItem("Open", 1, false, true, ""), MenuItem("More", {MenuItem("Deep", 2, false, true, "")})};
  WidgetScript s([&] { rig.draw(); });
  s.steps(2);
  s.moveTo(rig.line(1).x, rig.line(1).y);
  s.steps(2);
  ASSERT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 2) << "the submenu opens on hover";
  ImGui::GetIO().DisplaySize = ImVec2(480, 360);
  s.step();
  EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0);
  EXPECT_FALSE(rig.isOpen);
}

TEST(MenuPopup, EscapeOverASubmenuRowClosesTheSubmenuThenTheMenu) {
  MenuRig rig;
  rig.items = {MenuItem("Open", 1, false, true, ""), MenuItem("More", {MenuItem("Deep", 2, false, true, "")})};
  WidgetScript s([&] {
    closePopupOnEscape();
    rig.draw();
  });
  auto depth = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
  s.steps(2);
  s.moveTo(rig.line(1).x, rig.line(1).y);
  s.steps(2);
  ASSERT_EQ(depth(), 2);
  s.tap(ImGuiKey_Escape);
  s.steps(5);
  EXPECT_EQ(depth(), 1) << "the submenu stays shut under the resting pointer";
  // Off its row and back: hovering opens it again.
  s.moveTo(rig.line(0).x, rig.line(0).y);
  s.moveTo(rig.line(1).x, rig.line(1).y);
  s.steps(2);
  EXPECT_EQ(depth(), 2);
  // Each Escape closes one level, so two are needed from depth 2.
  s.tap(ImGuiKey_Escape);
  s.tap(ImGuiKey_Escape);
  s.step();
  EXPECT_EQ(depth(), 0) << "a second Escape closes the menu";
}

TEST(MenuPopup, ClosedMenuChoosesNothing) {
  testing::HeadlessUi h;
  std::vector<MenuItem> items = {MenuItem("A", 1, false, true, "")};
  h.frame([&] {
    // An unchanged vertex count shows that a closed menu draws nothing.
    int before = h.drawList()->VtxBuffer.Size;
    EXPECT_FALSE(menuPopup("closed", items).chosen);
    EXPECT_EQ(h.drawList()->VtxBuffer.Size, before);
  });
}

}  // namespace
}  // namespace tavi::ui
