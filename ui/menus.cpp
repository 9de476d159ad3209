/*
 * Draws popup menus from a list of items and reports the chosen command. openMenuPopup leaves the
 * menu's point in ImGui's state storage and menuPopup reads it back in each frame the popup is
 * open, so both must run in the same window and ID scope. One MenuChoice is handed by reference
 * down through the columns and submenus, and a click fills it in.
 */
#include "ui/menus.h"

#include <vector>

#include "ui/popups.h"
#include "ui/text.h"

namespace tavi::ui {

void openMenuPopup(const char* id, std::optional<ImVec2> position) {
  ImVec2 at = position.value_or(ImGui::GetIO().MousePos);
  // Keys made under the menu's id keep the points of several menus in one window apart.
  ImGui::PushID(id);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  storage->SetFloat(ImGui::GetID("x"), at.x);
  storage->SetFloat(ImGui::GetID("y"), at.y);
  ImGui::PopID();
  // Comes after PopID so that the popup gets the same ID that IsPopupOpen and BeginPopup look up
  // in menuPopup.
  ImGui::OpenPopup(id);
}

MenuChoice menuPopup(const char* id, std::span<const MenuItem> items) {
  MenuChoice choice;
  if (!ImGui::IsPopupOpen(id)) return choice;
  ImGui::PushID(id);
  ImGuiStorage* storage = ImGui::GetStateStorage();
  ImVec2 at(storage->GetFloat(ImGui::GetID("x"), 0.0f), storage->GetFloat(ImGui::GetID("y"), 0.0f));
  ImGui::PopID();
  // At the point where there is room, else flipped above it or moved back
  // into the window; a menu taller than the window scrolls.
  const PopupPlacement placement = placeNextPopup(id, Rect{at.x, at.y, 0.0f, 0.0f}, ImVec2(0.0f, 0.0f), 0.0f);
  PopupStyle style(8.0f, 6.0f);
  if (ImGui::BeginPopup(id)) {
    keepPopupSize(placement);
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
  // The rest after the last break. Five items with a break at index 2 give items 0 to 1 and 3 to
  // 4; without a break this is the whole list, so there is at least one column.
  columns.push_back(items.subspan(start));
  if (columns.size() == 1) {
    drawMenuColumn(columns[0], choice);
    return;
  }
  if (!ImGui::BeginTable("columns", static_cast<int>(columns.size()), ImGuiTableFlags_SizingFixedFit)) return;
  ImGui::TableNextRow();
  for (std::span<const MenuItem> column : columns) {
    ImGui::TableNextColumn();
    drawMenuColumn(column, choice);
  }
  ImGui::EndTable();
}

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
        if (ImGui::BeginMenu(item.label.c_str(), item.enabled)) {
          // Submenus write to the same choice, so a pick at any depth reaches the caller.
          drawMenuColumn(item.children, choice);
          ImGui::EndMenu();
        }
        break;
    }
  }
}

}  // namespace tavi::ui
