#include "ui/popups/menus.h"

#include <imgui_internal.h>

#include <cmath>
#include <vector>

#include "ui/draw/text.h"
#include "ui/popups/popups.h"

namespace tavi::ui {

namespace {

// Where a menu opens and the window's size then, kept under the menu's id.
struct MenuKeys {
  ImGuiID x, y, w, h, displayW, displayH;
};

MenuKeys menuKeys(const char* id) {
  ImGui::PushID(id);
  const MenuKeys keys{ImGui::GetID("x"),     ImGui::GetID("y"),        ImGui::GetID("w"),
                      ImGui::GetID("h"),     ImGui::GetID("displayW"), ImGui::GetID("displayH")};
  ImGui::PopID();
  return keys;
}

}  // namespace

void openMenuPopup(const char* id, const Rect& anchor) {
  const MenuKeys keys = menuKeys(id);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGuiStorage* storage = ImGui::GetStateStorage();
  storage->SetFloat(keys.x, anchor.x);
  storage->SetFloat(keys.y, anchor.y);
  storage->SetFloat(keys.w, anchor.w);
  storage->SetFloat(keys.h, anchor.h);
  storage->SetFloat(keys.displayW, display.x);
  storage->SetFloat(keys.displayH, display.y);
  ImGui::OpenPopup(id);
}

void openMenuPopup(const char* id, std::optional<ImVec2> position) {
  const ImVec2 at = position.value_or(ImGui::GetIO().MousePos);
  openMenuPopup(id, Rect{at.x, at.y, 0.0f, 0.0f});
}

MenuChoice menuPopup(const char* id, std::span<const MenuItem> items) {
  MenuChoice choice;
  if (!ImGui::IsPopupOpen(id)) return choice;
  const MenuKeys keys = menuKeys(id);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ImVec2 openedOn(storage->GetFloat(keys.displayW, display.x), storage->GetFloat(keys.displayH, display.y));
  if (std::fabs(openedOn.x - display.x) > 0.5f || std::fabs(openedOn.y - display.y) > 0.5f) {
    // What it was opened at has moved or gone with the resize: left open, it
    // would stand over whatever came there.
    closeOpenPopup(id);
    return choice;
  }
  const Rect anchor{storage->GetFloat(keys.x, 0.0f), storage->GetFloat(keys.y, 0.0f), storage->GetFloat(keys.w, 0.0f),
                    storage->GetFloat(keys.h, 0.0f)};
  // Under its control or point where there is room, else above it, else on
  // the roomier side, its rows scrolling.
  placeNextPopup(id, anchor, ImVec2(0.0f, 0.0f), 0.0f);
  PopupStyle style(8.0f, 6.0f);
  if (ImGui::BeginPopup(id)) {
    if (ImGui::IsWindowAppearing()) ImGui::SetScrollY(0.0f);  // each opening starts at the first row
    drawMenuItems(items, choice);
    ImGui::EndPopup();
  }
  return choice;
}

void drawMenuItems(std::span<const MenuItem> items, MenuChoice& choice) {
  RoleFont font(TextRole::Body);
  std::vector<std::span<const MenuItem>> columns;
  std::size_t start = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].kind != MenuItemKind::ColumnBreak) continue;
    columns.push_back(items.subspan(start, i - start));
    start = i + 1;
  }
  columns.push_back(items.subspan(start));
  if (columns.size() == 1) {
    drawMenuColumn(columns[0], choice);
    return;
  }
  // Side by side only where the window has room for all the columns: a
  // column cut at the window's edge could be chosen but not read. Where it
  // has not, the columns stand one under another and the menu's rows scroll.
  // The width side by side is measured whenever they are drawn so, and
  // always as the menu appears (a popup is hidden in that frame).
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiID fitKey = ImGui::GetID("columnsWidth");
  const float sideBySide = window->StateStorage.GetFloat(fitKey, 0.0f);
  // Room for a scroll bar too: side by side, the rows may still be taller than the window.
  const float needed = sideBySide + 2 * window->WindowPadding.x + ImGui::GetStyle().ScrollbarSize;
  const bool stacked = !ImGui::IsWindowAppearing() && needed > popupRoom().x + 0.5f;
  if (stacked) {
    bool first = true;
    for (std::span<const MenuItem> column : columns) {
      if (column.empty()) continue;
      if (!first) ImGui::Separator();
      first = false;
      drawMenuColumn(column, choice);
    }
    return;
  }
  const float left = window->DC.CursorPos.x;
  if (!ImGui::BeginTable("columns", static_cast<int>(columns.size()), ImGuiTableFlags_SizingFixedFit)) return;
  ImGui::TableNextRow();
  for (std::span<const MenuItem> column : columns) {
    ImGui::TableNextColumn();
    drawMenuColumn(column, choice);
  }
  ImGui::EndTable();
  window->StateStorage.SetFloat(fitKey, window->DC.IdealMaxPos.x - left);
}

namespace {

void drawSubmenu(const MenuItem& item, MenuChoice& choice) {
  const ImGuiID id = ImGui::GetID(item.label.c_str());
  if (submenuHeldShut(id)) {
    // Drawn as usual, but disabled so that hovering cannot open it.
    if (item.enabled) ImGui::PushStyleVar(ImGuiStyleVar_DisabledAlpha, 1.0f);
    ImGui::BeginMenu(item.label.c_str(), false);
    if (item.enabled) ImGui::PopStyleVar();
    if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) releaseSubmenu(id);
    return;
  }
  if (ImGui::BeginMenu(item.label.c_str(), item.enabled)) {
    drawMenuColumn(item.children, choice);
    ImGui::EndMenu();
  }
}

}  // namespace

void drawMenuColumn(std::span<const MenuItem> items, MenuChoice& choice) {
  for (const MenuItem& item : items) {
    switch (item.kind) {
      case MenuItemKind::Action:
        if (ImGui::MenuItem(item.label.c_str(), item.shortcut.empty() ? nullptr : item.shortcut.c_str(), item.checked,
                            item.enabled))
          choice = MenuChoice{item.command, true};
        break;
      case MenuItemKind::Separator:
        ImGui::Separator();
        break;
      case MenuItemKind::Heading:
        headingLine(item.label, TextRole::Caption);
        break;
      case MenuItemKind::ColumnBreak:
        break;
      case MenuItemKind::Submenu:
        drawSubmenu(item, choice);
        break;
    }
  }
}

}  // namespace tavi::ui
