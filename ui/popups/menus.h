#pragma once

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/context/menu_choice.h"
#include "ui/rect.h"

namespace tavi::ui {

enum class MenuItemKind : std::uint32_t { Action = 0, Separator = 1, Heading = 2, ColumnBreak = 3, Submenu = 4 };

// One entry of a menu that the caller describes afresh every frame.
// Separators, headings and column breaks use only their kind (and a heading
// its label).
struct MenuItem {
  MenuItemKind kind = MenuItemKind::Action;
  std::string label;
  std::uint32_t command = 0;  // reported when an Action is chosen
  bool checked = false;
  bool enabled = true;
  std::vector<MenuItem> children;  // entries of a Submenu
  std::string shortcut;            // shown only; keys are the shortcut table's

  MenuItem() = default;
  // An Action.
  MenuItem(std::string label, std::uint32_t command, bool checked, bool enabled, std::string shortcut)
      : label(std::move(label)), command(command), checked(checked), enabled(enabled), shortcut(std::move(shortcut)) {}
  // A Submenu.
  MenuItem(std::string label, std::vector<MenuItem> children)
      : kind(MenuItemKind::Submenu), label(std::move(label)), children(std::move(children)) {}
};

// Remembers where the menu of an id appears (the mouse without a position) and opens it.
void openMenuPopup(const char* id, std::optional<ImVec2> position = std::nullopt);
// Opens the menu of an id under a control, or above it where the room is there.
void openMenuPopup(const char* id, const Rect& anchor);
// Draws the menu of an id while it is open; the choice made this frame. The
// menu stays where it opened, so a change of the window's size closes it,
// with its submenus.
MenuChoice menuPopup(const char* id, std::span<const MenuItem> items);
// A menu body, split into side-by-side columns at column breaks; where the
// window is too narrow for them side by side, one under another.
void drawMenuItems(std::span<const MenuItem> items, MenuChoice& choice);
// One column of a menu body.
void drawMenuColumn(std::span<const MenuItem> items, MenuChoice& choice);

}  // namespace tavi::ui
