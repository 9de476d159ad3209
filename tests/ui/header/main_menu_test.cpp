/*
 * Checks the main menu in two ways: as data, by flattening what buildMainMenu returns into lines
 * of text, and live, by clicking through drawMainMenu in a scripted UI. The list tests fill a
 * MainMenuModel, pass it to describe and compare whole lists, so a stray separator or a changed
 * order fails as surely as a wrong label. The click test goes from label to reported command,
 * caller id or opened link. That link reaches the test through a namespace-level string, which a
 * temporary open handler fills.
 */
#include "ui/header/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/chrome_script.h"
#include "ui/draw/text.h"
#include "ui/widgets/link_button.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;
using testing::WidgetScript;

// The menu as one line per entry: "-" separator, "#Title" heading,
// "label[id]" action (with "*" when checked, "!" when disabled, "{keys}"
// for shortcut text), "label>" submenu.
std::vector<std::string> describe(const std::vector<MenuItem>& menu) {
  std::vector<std::string> lines;
  for (const MenuItem& item : menu) {
    switch (item.kind) {
      case MenuItemKind::Separator:
        lines.push_back("-");
        break;
      case MenuItemKind::Heading:
        lines.push_back("#" + item.label);
        break;
      case MenuItemKind::Submenu:
        lines.push_back(item.label + ">");
        // A child line carries its label and check mark but not its command or enabled state, so a
        // change in those passes unseen here.
        for (const MenuItem& child : item.children) lines.push_back("  " + child.label + (child.checked ? "*" : ""));
        break;
      default:
        // The signed cast shows built-in commands as small negative numbers, apart from the caller
        // ids, which count up from 0. Command n prints as -1 - n: New is command 0 and prints -1,
        // Settings is 6 and prints -7.
        lines.push_back(item.label + "[" + std::to_string(static_cast<std::int32_t>(item.command)) + "]" +
                        (item.checked ? "*" : "") + (item.enabled ? "" : "!") +
                        (item.shortcut.empty() ? "" : "{" + item.shortcut + "}"));
    }
  }
  return lines;
}

// Makes an unchecked, enabled entry without shortcut text, so describe prints just the label and
// id, as in "Import...[0]".
HeaderItem callerItem(MenuSection section, std::string label, std::uint32_t id) {
  HeaderItem item;
  item.section = section;
  item.item = MenuItem(std::move(label), id, false, true, "");
  return item;
}

// One group with one row is enough to bring in the "Keyboard shortcuts" entry; the row's own text
// does not appear in the menu.
const ShortcutRow kRows[] = {{"Ctrl+C", "Copy"}};
const ShortcutGroup kGroups[] = {{"Editing", kRows}};

// Nearly everything is switched on, so this list pins the full order. Caller entries join the end
// of their section: Import follows Save As with no separator, while Open project sits under the
// product name, before Settings. canRedo keeps its default, which is why Redo carries the "!".
TEST(MainMenu, SectionsInOrderWithHeadingsAndSeparators) {
  const HeaderItem items[] = {callerItem(MenuSection::Product, "Open project...", 1),
                              callerItem(MenuSection::Document, "Import...", 0)};
  MainMenuModel model;
  model.about = {"Tavimorra", "0.0.6", "https://example.org/manual", {}};
  model.documentTitle = "Kit";
  model.showUndo = true;
  model.canUndo = true;
  model.showUiSize = true;
  model.uiScale = 1.25f;
  model.showSettings = true;
  model.hasWindowControls = true;
  model.items = items;
  model.shortcutGroups = kGroups;
  const std::vector<std::string> expected = {
      "#Kit",
      "New[-1]",
      "Open...[-2]{Ctrl+O}",
      "Save[-3]{Ctrl+S}",
      "Save As...[-4]",
      "Import...[0]",
      "-",
      "#Edit",
      "Undo[-5]{Ctrl+Z}",
      "Redo[-6]!{Ctrl+Shift+Z}",
      "-",
      "#View",
      "UI size>",
      "  100 %",
      "  125 %*",
      "  150 %",
      "  200 %",
      "-",
      "#Tavimorra",
      "Open project...[1]",
      "-",
      "Settings...[-7]",
      "-",
      "#Help",
      "Manual[-8]",
      "Keyboard shortcuts[-9]",
      "About Tavimorra[-10]",
  };
  EXPECT_EQ(describe(buildMainMenu(model)), expected);
}

// Each expected list starts with a heading, so leaving out the sections before it must also leave
// out their separators.
TEST(MainMenu, SectionsThatAreEmptyAreLeftOut) {
  struct Case {
    const char* name;
    bool document, undo, callerPreset, windowControls, manual, groups;
    float uiScale;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // No document and no caller items: the menu opens on the Edit heading.
      {"edit first",
       false,
       true,
       false,
       false,
       false,
       false,
       1.0f,
       {"#Edit", "Undo[-5]!", "Redo[-6]!", "-", "#Help", "About Tavimorra[-10]"}},
      // Caller items alone make a "Preset" section.
      {"preset",
       false,
       false,
       true,
       true,
       false,
       false,
       1.0f,
       {"#Preset", "Import...[0]", "-", "#Help", "About Tavimorra[-10]"}},
      // Shortcut groups with rows bring the shortcut list; a manual link the manual.
      {"help",
       false,
       false,
       false,
       true,
       true,
       true,
       1.0f,
       {"#Help", "Manual[-8]", "Keyboard shortcuts[-9]", "About Tavimorra[-10]"}},
  };
  // Without a document title the heading falls back to "Preset", and New, Open and the Save
  // entries stay out. Id 0 is an ordinary caller id, not a sign for none.
  const HeaderItem items[] = {callerItem(MenuSection::Document, "Import...", 0)};
  for (const Case& c : cases) {
    MainMenuModel model;
    model.about.productName = "Tavimorra";
    if (c.manual) model.about.manualLink = "https://example.org";
    if (c.document) model.documentTitle = "Kit";
    model.showUndo = c.undo;
    model.hasWindowControls = c.windowControls;
    if (c.callerPreset) model.items = items;
    if (c.groups) model.shortcutGroups = kGroups;
    EXPECT_EQ(describe(buildMainMenu(model)), c.expected) << c.name;
  }
}

TEST(MainMenu, OnlyTheMatchingUiSizeIsChecked) {
  struct Case {
    float uiScale;
    int checked;  // index of the checked step, -1 for none
  };
  // The match has a small tolerance: 2.005 still counts as 200 %, while 1.3 is too far from 1.25
  // to check anything. A scale of 0 checks nothing either.
  for (Case c : {Case{1.0f, 0}, Case{1.25f, 1}, Case{1.3f, -1}, Case{2.005f, 3}, Case{0.0f, -1}}) {
    MainMenuModel model;
    model.showUiSize = true;
    model.uiScale = c.uiScale;
    std::vector<MenuItem> menu = buildMainMenu(model);
    ASSERT_GE(menu.size(), 2u);
    // With the size choice as the one section before Help, entry 0 is the View heading and entry 1
    // the submenu. The size assertions guard the indexing here and in the loop.
    const std::vector<MenuItem>& steps = menu[1].children;
    ASSERT_EQ(steps.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(steps[i].checked, i == c.checked) << c.uiScale << " step " << i;
  }
}

TEST(MainMenu, ButtonWidthFollowsNameAndLogo) {
  HeadlessUi h;
  // One byte cannot be a complete image, yet the width must grow by 24: the logo counts by being
  // present, not by being decoded.
  const unsigned char png[] = {0x89};
  h.frame([&] {
    MainMenuModel model;
    model.about.productName = "Tavimorra";
    float name = measureText("Tavimorra", TextRole::Title).x;
    EXPECT_FLOAT_EQ(mainMenuWidth(model), 44 + name);
    model.about.logo = png;
    EXPECT_FLOAT_EQ(mainMenuWidth(model), 44 + name + 24);
  });
}

// recordOpen is a plain function with no captures, so the target it receives has to live outside
// the test body.
std::string opened;
bool recordOpen(const std::string& target) {
  opened = target;
  return true;
}

TEST(MainMenu, ChoicesMapToCommandsItemsSizesAndLinks) {
  const HeaderItem items[] = {callerItem(MenuSection::Product, "Export...", 7)};
  MainMenuModel model;
  model.about = {"Tavimorra", "0.0.6", "https://example.org/manual", {}};
  model.documentTitle = "Kit";
  model.showUndo = true;
  model.canUndo = model.canRedo = true;
  model.showUiSize = true;
  model.showSettings = true;
  model.items = items;
  MainMenuResult result;
  MainMenuResult last;
  WidgetScript script([&] {
    last = drawMainMenu("menu", Rect{10, 0, 200, 36}, model);
    // One click spans several frames and an idle frame reports nothing. Keeping the latest frame
    // that reported something stops the idle ones from erasing the choice.
    if (last.opened || last.command || last.itemCommand || last.uiScale) result = last;
  });
  // Installed before any entry is chosen, so Manual hands its link to recordOpen instead of the
  // handler that was there, which is put back at the end.
  OpenHandler previous = exchangeOpenHandler(recordOpen);
  struct Case {
    const char* label;
    std::optional<std::uint32_t> command;
    std::optional<std::uint32_t> item;
  };
  // The optionals tell command 0 (New) from no command. Manual expects both to be empty, since its
  // effect shows in the opened link.
  const Case cases[] = {{"New", 0u, {}},         {"Open...", 1u, {}},   {"Save", 2u, {}},
                        {"Save As...", 3u, {}},  {"Undo", 4u, {}},      {"Redo", 5u, {}},
                        {"Settings...", 6u, {}}, {"Export...", {}, 7u}, {"Manual", {}, {}}};
  for (const Case& c : cases) {
    result = {};
    script.click(50, 18);
    EXPECT_TRUE(result.opened) << c.label;
    // Cleared again after the menu opens, so the checks below see just what the choice itself
    // reported.
    result = {};
    ASSERT_TRUE(testing::chooseMenuEntry(script, c.label)) << c.label;
    EXPECT_EQ(result.command, c.command) << c.label;
    EXPECT_EQ(result.itemCommand, c.item) << c.label;
  }
  EXPECT_EQ(opened, "https://example.org/manual");
  exchangeOpenHandler(previous);
}

}  // namespace
}  // namespace tavi::ui
