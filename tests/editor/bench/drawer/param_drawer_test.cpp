/*
 * Tests how the parameter drawer hands its entries to a fixed set of faders and passes their edits
 * on. A test fills entries and calls setEntries, which brings the faders up to date; an edit
 * committed on a fader then comes back through the drawer's onParamChanged.
 */
#include "editor/bench/drawer/param_drawer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/ui/widget_script.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;

FaderEntry entryFor(int param) {
  FaderEntry e;
  e.param = param;
  e.label = "level";
  e.value = 0.5f;
  return e;
}

TEST(ParamDrawer, FadersReportThroughTheDrawerOnlyWhenItListens) {
  ParamDrawer drawer;
  drawer.entries = {entryFor(3)};
  drawer.setEntries();
  drawer.faders[0].commitEntry(3, 0.25f);  // nobody listens: dropped
  std::vector<std::pair<int, float>> changes;
  // Set after setEntries and still reached, so the faders must not depend on a listener being
  // there when they are filled.
  drawer.onParamChanged = [&](int param, float value) { changes.emplace_back(param, value); };
  drawer.faders[0].commitEntry(3, 0.75f);
  EXPECT_EQ(changes, (std::vector<std::pair<int, float>>{{3, 0.75f}}));
}

TEST(ParamDrawer, SetEntriesFillsSixteenFadersAndBlanksTheRest) {
  ParamDrawer drawer;
  for (int i = 0; i < 20; ++i) drawer.entries.push_back(entryFor(i));
  drawer.setEntries();
  EXPECT_EQ(drawer.rowCount(), 16);
  EXPECT_EQ(drawer.faders[15].param, 15);
  // Going from sixteen rows to two must blank the faders left over, or they would go on showing
  // and editing their old parameters.
  drawer.entries.resize(2);
  drawer.setEntries();
  EXPECT_EQ(drawer.rowCount(), 2);
  EXPECT_EQ(drawer.faders[1].param, 1);
  EXPECT_EQ(drawer.faders[2].param, -1);
  EXPECT_EQ(drawer.faders[2].label, nullptr);
}

TEST(ParamDrawer, ATypedEntryClosesOnlyWhenItsFaderChangesParameter) {
  ParamDrawer drawer;
  drawer.entries = {entryFor(4)};
  drawer.setEntries();
  WidgetScript s([&] { drawer.faders[0].draw(ui::Rect{0, 0, 300, 16}); });
  // Button 1 is the right button, pressed near the right end of the 300 wide row, over the value.
  s.click(290, 8, 1);
  ASSERT_TRUE(drawer.faders[0].entry.isOpen());
  drawer.entries[0].value = 0.9f;
  drawer.setEntries();
  EXPECT_TRUE(drawer.faders[0].entry.isOpen()) << "the same parameter with a new value";
  drawer.entries[0] = entryFor(5);
  drawer.setEntries();
  EXPECT_FALSE(drawer.faders[0].entry.isOpen());
  // Draws on after the entry was closed from outside, in case the fader still relied on it.
  s.steps(2);
}

}  // namespace
}  // namespace tavi
