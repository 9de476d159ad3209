/*
 * Checks the popup menu by drawing it in scripted Dear ImGui frames and moving the pointer over
 * it. MenuRig opens the menu once, draws it in each frame, and keeps the first choice and the
 * popup's rectangle. Tests take two steps before they use that rectangle, since line works out
 * where to click from it.
 */
#include "ui/menus.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <vector>

#include "tests/ui/widget_script.h"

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
  // Without a value the menu opens at the pointer.
  std::optional<ImVec2> at = ImVec2(100, 100);
  bool open = true;
  MenuChoice choice;
  bool isOpen = false;
  ImRect window;

  void draw() {
    // Asked for once only: a request in each frame would open the menu again after a choice had
    // closed it.
    if (open) {
      openMenuPopup("menu", at);
      open = false;
    }
    MenuChoice c = menuPopup("menu", items);
    isOpen = ImGui::IsPopupOpen("menu");
    // Later frames without a choice must not wipe out the one made.
    if (c.chosen && !choice.chosen) choice = c;
    // Submenus are popups as well and closed windows stay in the list, so both are passed over.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
      if (w->Flags & ImGuiWindowFlags_Popup && !(w->Flags & ImGuiWindowFlags_ChildMenu) && w->Active)
        window = w->Rect();
  }
  // Centre of the n-th line of a one-column menu: 8 px padding around lines
  // 4 px apart, measured from the window's height.
  ImVec2 line(int n) const {
    float pitch = (window.GetHeight() - 16.0f + 4.0f) / static_cast<float>(items.size());
    return ImVec2(window.Min.x + 30, window.Min.y + 8 + pitch * n + (pitch - 4) * 0.5f);
  }
};

TEST(MenuPopup, ChoosingAnActionReturnsItsCommand) {
  MenuRig rig;
  rig.items = {MenuItem("New kit", 11, false, true, "Ctrl+N"), MenuItem("Open kit...", 12, false, true, "")};
  WidgetScript s([&] { rig.draw(); });
  s.steps(2);
  EXPECT_FLOAT_EQ(rig.window.Min.x, 100.0f);
  EXPECT_FLOAT_EQ(rig.window.Min.y, 100.0f);
  s.click(rig.line(1).x, rig.line(1).y);
  ASSERT_TRUE(rig.choice.chosen);
  EXPECT_EQ(rig.choice.command, 12u);
  // One more frame lets the rig see the popup closed.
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
  // Rests on the line for many frames, so a submenu that opens after a delay would have time to.
  s.steps(20);
  EXPECT_FALSE(rig.choice.chosen);
  ImGuiWindow* submenu = ImGui::FindWindowByName("###Menu_00");
  EXPECT_TRUE(submenu == nullptr || !submenu->Active);  // the submenu never opened
}

TEST(MenuPopup, ColumnBreaksMakeSideBySideColumns) {
  struct Case {
    int breaks;
    bool table;
  } cases[] = {{0, false}, {2, true}};
  for (const Case& c : cases) {
    MenuRig rig;
    rig.items = {entry(MenuItemKind::Heading, "File"), MenuItem("Open", 1, false, true, "")};
    for (int b = 0; b < c.breaks; ++b) {
      rig.items.push_back(entry(MenuItemKind::ColumnBreak));
      rig.items.push_back(MenuItem("Item " + std::to_string(b), 2 + b, false, true, ""));
    }
    WidgetScript s([&] { rig.draw(); });
    s.steps(2);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Columns are laid out as a table, so no live table means a single column.
    ImGuiTable* table = g.Tables.GetAliveCount() > 0 ? g.Tables.TryGetMapData(0) : nullptr;
    EXPECT_EQ(table != nullptr, c.table) << c.breaks;
    if (table != nullptr) {
      EXPECT_EQ(table->ColumnsCount, c.breaks + 1);
    }
  }
}

TEST(MenuPopup, WithoutAPositionAppearsAtThePointer) {
  MenuRig rig;
  rig.items = {MenuItem("Only", 1, false, true, "")};
  rig.at = std::nullopt;
  // Held back until the pointer has moved, because the place is taken when the menu opens.
  rig.open = false;
  WidgetScript s([&] { rig.draw(); });
  s.moveTo(321, 234);
  rig.open = true;
  s.steps(2);
  EXPECT_FLOAT_EQ(rig.window.Min.x, 321.0f);
  EXPECT_FLOAT_EQ(rig.window.Min.y, 234.0f);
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
