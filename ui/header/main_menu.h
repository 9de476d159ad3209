#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/header/header_options.h"
#include "ui/popups/menus.h"
#include "ui/rect.h"

namespace tavi::ui {

// What the main menu offers this frame, built by the header from its options.
struct MainMenuModel {
  HeaderAbout about;
  std::string_view documentTitle;  // empty without a document
  bool showUndo = false;
  bool canUndo = false;
  bool canRedo = false;
  float uiScale = 1.0f;
  bool showUiSize = false;
  bool showSettings = false;
  bool hasWindowControls = false;  // shortcut texts are only shown with them
  std::span<const HeaderItem> items;
  std::span<const ShortcutGroup> shortcutGroups;
};

// What was chosen in the main menu this frame. command: 0 New, 1 Open,
// 2 Save, 3 Save As, 4 Undo, 5 Redo, 6 Settings.
struct MainMenuResult {
  std::optional<std::uint32_t> command;
  std::optional<std::uint32_t> itemCommand;
  std::optional<float> uiScale;
  bool opened = false;
  bool manualFailed = false;  // "Manual" was chosen and the system's opener could not be started
};

// The interface sizes the "UI size" submenu offers.
inline constexpr std::array<float, 4> uiSizeSteps = {1.0f, 1.25f, 1.5f, 2.0f};

// Width of the menu button: glyph, logo and product name with their padding.
float mainMenuWidth(const MainMenuModel& model);
// The logo's share of that width; 0 without a logo. A narrower button shows
// the glyph alone: the product name goes first, then the logo.
float mainMenuLogoWidth(const MainMenuModel& model);
// The entries of the menu, section by section. Built-in entries carry
// negative ids (as unsigned), caller items their own ids.
std::vector<MenuItem> buildMainMenu(const MainMenuModel& model);
// Appends one section: built-in entries, then the caller items listed in
// `section` when includeCallerItems; nothing when that leaves it empty, else
// a separator (unless the menu is still empty) and the heading first.
void appendMenuSection(std::vector<MenuItem>& menu, const MainMenuModel& model, std::string_view title,
                       std::vector<MenuItem> entries, MenuSection section, bool includeCallerItems);
// The body of the keyboard-shortcuts popup.
void drawShortcutList(const MainMenuModel& model);
// The menu button with its popup menu, the about box and the shortcut list.
MainMenuResult drawMainMenu(const char* id, const Rect& area, const MainMenuModel& model);

}  // namespace tavi::ui
