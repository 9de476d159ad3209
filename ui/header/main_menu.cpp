/*
 * Draws the main menu button and turns a choice from its popup into a result for the caller. While
 * the popup is open, drawMainMenu rebuilds the entry list from the model each frame, so labels,
 * checks and enabled states follow the model. Built-in entries travel as negative ids cast to
 * unsigned and are cast back when chosen; ids that come back non-negative are passed on as the
 * caller's own. The about box and the shortcut list are separate popups anchored to the same
 * button. The width functions mirror the layout in drawMainMenu, so the two must change together.
 */
#include "ui/header/main_menu.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/pictures.h"
#include "ui/draw/text.h"
#include "ui/header/chrome_glyphs.h"
#include "ui/popups/popups.h"
#include "ui/widgets/box_item.h"
#include "ui/widgets/link_button.h"

namespace tavi::ui {

namespace {

// Built-in entries. Negative so they can never clash with a caller's ids.
enum BuiltIn : std::int32_t {
  kNew = -1,
  kOpen = -2,
  kSave = -3,
  kSaveAs = -4,
  kUndo = -5,
  kRedo = -6,
  kSettings = -7,
  kManual = -8,
  kShortcuts = -9,
  kAbout = -10,
  // Step i has id -100 - i, so the steps run downwards from here and must remain the lowest range:
  // new single entries belong between -10 and -100.
  kUiSizeFirst = -100,  // -100 - i for step i
};

constexpr float kButtonHeight = 32.0f;
constexpr float kPadding = 8.0f;
constexpr float kGlyphSlot = 24.0f;
constexpr float kLogoSlot = 20.0f;
constexpr float kSpacing = 4.0f;
constexpr float kMenuDrop = 4.0f;  // the menu opens a little below the button
constexpr float kAboutLogo = 48.0f;
constexpr float kLineGap = 4.0f;
constexpr float kGroupGap = 8.0f;
constexpr float kKeyColumnPadding = 16.0f;
// Fixed part of the button's width: both paddings, the glyph, and the gaps.
constexpr float kMenuFixedWidth = 44.0f;
// The logo slot and the gap after it, 20 + 4, as drawMainMenu advances past them.
constexpr float kLogoWidth = 24.0f;

constexpr std::uint32_t kHoverFill = 0xFF2F4121;
constexpr std::uint32_t kHeldFill = 0xFF3E5827;
constexpr std::uint32_t kLight = 0xFFF0EED8;
constexpr std::uint32_t kDim = 0xFF8A8870;

// The cast wraps a negative id to a large unsigned one, -1 to 4294967295, and drawMainMenu
// reverses it. The shortcut text is dropped unless the model has window controls.
MenuItem builtIn(std::string label, std::int32_t id, const MainMenuModel& model, std::string_view shortcut = {},
                 bool enabled = true) {
  return MenuItem(std::move(label), static_cast<std::uint32_t>(id), false, enabled,
                  model.hasWindowControls ? std::string(shortcut) : std::string());
}

// Groups without rows do not count, matching drawShortcutList, which skips them; otherwise the
// menu could offer an empty list.
bool anyShortcutRows(const MainMenuModel& model) {
  return std::any_of(model.shortcutGroups.begin(), model.shortcutGroups.end(),
                     [](const ShortcutGroup& g) { return !g.rows.empty(); });
}

std::string uiSizeLabel(float step) {
  char text[16];
  // Adding 0.5 before the cast rounds to the nearest whole percent: 1.25 gives 125.5 and so "125
  // %", and a product that lands just under a whole number is not cut to the one below.
  std::snprintf(text, sizeof text, "%d %%", static_cast<int>(step * 100.0f + 0.5f));
  return text;
}

std::string aboutLabel(const MainMenuModel& model) { return "About " + std::string(model.about.productName); }

// Reserves what a popup body drew by hand, so the popup sizes to it.
void reserve(ImVec2 start, float width, float height) {
  // Drawing into the draw list does not advance ImGui's layout, so the dummy item is what gives
  // the popup its size.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(width, height));
}

void drawAbout(const MainMenuModel& model) {
  float s = currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 start = ImGui::GetCursorScreenPos();
  float y = start.y, width = 0.0f;
  if (!model.about.logo.empty()) {
    drawPicture(dl, Rect{start.x, y, kAboutLogo * s, kAboutLogo * s}, model.about.logo);
    y += (kAboutLogo + kGroupGap) * s;
    width = kAboutLogo * s;
  }
  // Each line moves y down by its height and a gap and widens the block if needed. At scale 1 with
  // a logo, the first line starts 48 + 8 = 56 below the top.
  auto line = [&](std::string_view text, TextRole role, std::uint32_t colour) {
    ImVec2 size = measureText(text, role);
    drawTextAt(dl, ImVec2(start.x, y), text, role, colour);
    y += size.y + kLineGap * s;
    width = std::max(width, size.x);
  };
  line(model.about.productName, TextRole::Title, kLight);
  if (!model.about.version.empty()) line(model.about.version, TextRole::Body, kDim);
  reserve(start, width, y - start.y);
}

}  // namespace

float mainMenuWidth(const MainMenuModel& model) {
  float s = currentScale();
  // The width at which everything fits whole. At scale 1, a name 60 wide with a logo needs 44 + 60
  // + 24 = 128; drawing then starts the name at 60 and ends it at 120, exactly its width.
  return kMenuFixedWidth * s + measureText(model.about.productName, TextRole::Title).x + mainMenuLogoWidth(model);
}

float mainMenuLogoWidth(const MainMenuModel& model) {
  return model.about.logo.empty() ? 0.0f : kLogoWidth * currentScale();
}

void appendMenuSection(std::vector<MenuItem>& menu, const MainMenuModel& model, std::string_view title,
                       std::vector<MenuItem> entries, MenuSection section, bool includeCallerItems) {
  if (includeCallerItems)
    for (const HeaderItem& item : model.items)
      if (item.section == section) entries.push_back(item.item);
  // Tested after the caller's items are added, so a section without entries leaves neither heading
  // nor separator. Because the separator below needs a non-empty menu, the menu cannot start with
  // one.
  if (entries.empty()) return;
  if (!menu.empty()) {
    MenuItem separator;
    separator.kind = MenuItemKind::Separator;
    menu.push_back(std::move(separator));
  }
  if (!title.empty()) {
    MenuItem heading;
    heading.kind = MenuItemKind::Heading;
    heading.label = std::string(title);
    menu.push_back(std::move(heading));
  }
  for (MenuItem& entry : entries) menu.push_back(std::move(entry));
}

std::vector<MenuItem> buildMainMenu(const MainMenuModel& model) {
  std::vector<MenuItem> menu;

  std::vector<MenuItem> document;
  if (!model.documentTitle.empty()) {
    document.push_back(builtIn("New", kNew, model));
    document.push_back(builtIn("Open...", kOpen, model, "Ctrl+O"));
    document.push_back(builtIn("Save", kSave, model, "Ctrl+S"));
    document.push_back(builtIn("Save As...", kSaveAs, model));
  }
  // Without a document title the built-in entries are absent, and "Preset" shows only if the
  // caller lists items in this section.
  appendMenuSection(menu, model, model.documentTitle.empty() ? "Preset" : model.documentTitle, std::move(document),
                    MenuSection::Document, true);

  std::vector<MenuItem> edit;
  if (model.showUndo) {
    edit.push_back(builtIn("Undo", kUndo, model, "Ctrl+Z", model.canUndo));
    edit.push_back(builtIn("Redo", kRedo, model, "Ctrl+Shift+Z", model.canRedo));
  }
  appendMenuSection(menu, model, "Edit", std::move(edit), MenuSection::Edit, true);

  std::vector<MenuItem> view;
  if (model.showUiSize) {
    std::vector<MenuItem> steps;
    for (std::size_t i = 0; i < uiSizeSteps.size(); ++i) {
      MenuItem step = builtIn(uiSizeLabel(uiSizeSteps[i]), kUiSizeFirst - static_cast<std::int32_t>(i), model);
      // The sizes are floats, so the current one is matched within 0.01 rather than exactly; a
      // scale between the steps checks none of them.
      step.checked = std::fabs(uiSizeSteps[i] - model.uiScale) < 0.01f;
      steps.push_back(std::move(step));
    }
    view.emplace_back("UI size", std::move(steps));
  }
  appendMenuSection(menu, model, "View", std::move(view), MenuSection::View, true);

  // This section has no built-in entries and appears only when the caller supplies some.
  appendMenuSection(menu, model, model.about.productName, {}, MenuSection::Product, true);

  std::vector<MenuItem> settings;
  if (model.showSettings) settings.push_back(builtIn("Settings...", kSettings, model));
  // Document is only a placeholder here: with false the caller's items are left out. Passing true
  // would list the document items a second time.
  appendMenuSection(menu, model, {}, std::move(settings), MenuSection::Document, false);

  std::vector<MenuItem> help;
  if (!model.about.manualLink.empty()) help.push_back(builtIn("Manual", kManual, model));
  if (anyShortcutRows(model)) help.push_back(builtIn("Keyboard shortcuts", kShortcuts, model));
  // About is added unconditionally, so the menu is never empty.
  help.push_back(builtIn(aboutLabel(model), kAbout, model));
  appendMenuSection(menu, model, "Help", std::move(help), MenuSection::Help, true);
  return menu;
}

void drawShortcutList(const MainMenuModel& model) {
  float s = currentScale();
  float keyColumn = 0.0f;
  // The widest keys of all groups are measured before anything is drawn, so that the labels line
  // up in one column across groups.
  for (const ShortcutGroup& group : model.shortcutGroups)
    for (const ShortcutRow& row : group.rows) keyColumn = std::max(keyColumn, measureText(row.keys, TextRole::Body).x);
  keyColumn += kKeyColumnPadding * s;

  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 start = ImGui::GetCursorScreenPos();
  float y = start.y, width = 0.0f;
  bool first = true;
  for (const ShortcutGroup& group : model.shortcutGroups) {
    if (group.rows.empty()) continue;
    // The gap goes before each drawn group but the first; skipped empty groups do not use up the
    // flag, so no gap opens at the top.
    if (!first) y += kGroupGap * s;
    first = false;
    ImVec2 title = measureText(group.title, TextRole::Title);
    drawTextAt(dl, ImVec2(start.x, y), group.title, TextRole::Title, kDim);
    y += title.y + kLineGap * s;
    width = std::max(width, title.x);
    for (const ShortcutRow& row : group.rows) {
      ImVec2 label = measureText(row.label, TextRole::Body);
      drawTextAt(dl, ImVec2(start.x, y), row.keys, TextRole::Body, kDim);
      drawTextAt(dl, ImVec2(start.x + keyColumn, y), row.label, TextRole::Body, kLight);
      y += label.y + kLineGap * s;
      width = std::max(width, keyColumn + label.x);
    }
  }
  reserve(start, width, y - start.y);
}

MainMenuResult drawMainMenu(const char* id, const Rect& area, const MainMenuModel& model) {
  float s = currentScale();
  MainMenuResult result;
  ImGui::PushID(id);
  // The button shrinks with a low area and never gets a negative height; the line below centres
  // it.
  float h = std::max(std::min(kButtonHeight * s, area.h), 0.0f);
  Rect button{area.x, area.y + (area.h - h) * 0.5f, std::max(area.w, 0.0f), h};

  Interaction in = interactBox("button", button, ImGuiMouseCursor_Hand, "Menu");
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // ImGui derives a popup's id from the ID stack, so this query belongs between PushID and PopID,
  // and two menus with different ids stay apart.
  bool menuOpen = ImGui::IsPopupOpen("menu");
  if (in.hovered || in.held || menuOpen) fillRect(dl, button, in.held ? kHeldFill : kHoverFill, 6.0f);

  float x = button.x + kPadding * s;
  float end = button.x + button.w - kPadding * s;
  float cy = button.y + button.h * 0.5f;
  auto square = [&](float side) {
    Rect r{x, cy - side * 0.5f, side, side};
    return r;
  };
  paintMenu(dl, square(kGlyphSlot * s), toDrawColour(kLight));
  x += (kGlyphSlot + kSpacing) * s;
  // The logo is drawn only if it fits, with half a pixel of slack for rounding. At scale 1 a
  // button 44 wide has x and end both at 36, so the logo is left out and only the glyph remains.
  if (!model.about.logo.empty() && x + kLogoSlot * s <= end + 0.5f) {
    drawPicture(dl, square(kLogoSlot * s), model.about.logo);
    x += (kLogoSlot + kSpacing) * s;
  }
  // The product name is shown whole or not at all: a narrow header gives it
  // up first, and a cut wordmark would read as nothing.
  const Rect name{x, button.y, std::max(end - x, 0.0f), button.h};
  if (!fitText(model.about.productName, TextRole::Title, name.w).cut)
    drawText(dl, name, model.about.productName, TextRole::Title, kLight, Align::Start);

  if (in.clicked && in.hovered) {
    openMenuPopup("menu", ImVec2(button.x, button.y + button.h + kMenuDrop * s));
    result.opened = true;
    // Set by hand, because menuOpen was read before the click; the menu is then built and drawn in
    // the same frame.
    menuOpen = true;
  }

  if (menuOpen) {
    std::vector<MenuItem> items = buildMainMenu(model);
    MenuChoice choice = menuPopup("menu", items);
    if (choice.chosen) {
      // Back to signed, so built-in ids are negative again. Caller ids up to 2147483647 stay
      // non-negative and pass through unchanged.
      auto chosen = static_cast<std::int32_t>(choice.command);
      if (chosen >= 0) {
        result.itemCommand = choice.command;
      } else if (chosen <= kNew && chosen >= kSettings) {
        // Counts up from New as 0: Save is -1 - (-3) = 2 and Settings is 6. These numbers follow
        // the order of the built-in ids and differ from HeaderCommand, where Save is 1, so they
        // cannot be cast to it.
        result.command = static_cast<std::uint32_t>(kNew - chosen);
      } else if (chosen == kManual) {
        result.manualFailed = !openWithSystem(std::string(model.about.manualLink));
      } else if (chosen == kShortcuts) {
        openPopup("shortcuts");
      } else if (chosen == kAbout) {
        openPopup("about");
      } else if (chosen <= kUiSizeFirst && chosen > kUiSizeFirst - static_cast<std::int32_t>(uiSizeSteps.size())) {
        // The range test keeps the index inside uiSizeSteps: id -102 gives -100 + 102 = 2, and the
        // id one past the last step is excluded.
        result.uiScale = uiSizeSteps[static_cast<std::size_t>(kUiSizeFirst - chosen)];
      }
    }
  }

  // Both popups are tried every frame, outside the menu's block, since they have to go on showing
  // after the menu has closed. endPopup is called only when the begin call returned true.
  if (beginAnchoredPopup("about", button, ImVec2(0, 0))) {
    drawAbout(model);
    endPopup();
  }
  if (beginAnchoredPopup("shortcuts", button, ImVec2(0, 0))) {
    drawShortcutList(model);
    endPopup();
  }
  ImGui::PopID();
  return result;
}

}  // namespace tavi::ui
