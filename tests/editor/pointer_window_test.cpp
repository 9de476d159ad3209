// Clicks and drops where the X server's pointer is, when it was moved by
// XWarpPointer (as remote desktops and scripting tools move it) and pressed
// through XTest: the page rail, a hits cell and the samples grid each take
// the click or the files under the pointer, never at the previous click.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "editor/pages/samples_view.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/library_test_support.h"
#include "tests/editor/x_gestures.h"
#include "ui/text.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;
using testing::xClick;
using testing::xMoveTo;

// The page rail's two tabs, where the header drew their labels.
struct Rail {
  std::optional<ui::Rect> bench, samples;
};

// Watches the drawn text for the rail's labels (the highest of each name).
void watchRail(Rail& rail) {
  ui::setTextProbe([&rail](const ui::Rect& box, std::string_view shown) {
    auto keep = [&box](std::optional<ui::Rect>& at) {
      if (!at || box.y < at->y) at = box;
    };
    if (shown == "BENCH") keep(rail.bench);
    if (shown == "SAMPLES") keep(rail.samples);
  });
}

EditorHarness::Where centre(const std::optional<ui::Rect>& label) {
  return [&label](EditorHarness&) { return testing::centreOf(label.value_or(ui::Rect{})); };
}

struct ProbeOff {
  ~ProbeOff() { ui::setTextProbe({}); }
};

TEST(PointerWindow, WarpedClicksSwitchThePagesEveryTime) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  Rail rail;
  ProbeOff off;
  watchRail(rail);
  EditorHarness h({});
  std::vector<int> pages;
  h.wait(3).then([&](EditorHarness&) {
    ASSERT_TRUE(rail.bench && rail.samples) << "the page rail's labels were not drawn";
  });
  const auto record = [&pages](EditorHarness& e) { pages.push_back(e.view().page()); };
  for (int round = 0; round < 5; ++round) {
    xClick(h, pointer, centre(rail.samples)).wait(1).then(record);
    xClick(h, pointer, centre(rail.bench)).wait(1).then(record);
  }
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_EQ(pages, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(PointerWindow, AWarpedClickTogglesTheHitUnderThePointerAndNoOther) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  EditorHarness h({});
  std::vector<int> empty;  // cells without a hit, found once the page is drawn
  std::vector<std::uint32_t> toggled;
  h.wait(3).then([&](EditorHarness& e) {
    for (int i = 0; i < 16; ++i)
      if (!page(e).groove.cells[static_cast<std::size_t>(i)].set()) empty.push_back(i);
    ASSERT_GE(empty.size(), 2u) << "the demo's first track has no two empty steps";
    e.takeCommands();
  });
  const auto cell = [&empty](std::size_t n) {
    return [&empty, n](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(empty.at(n))); };
  };
  const auto takeToggles = [&toggled](EditorHarness& e) {
    for (const tm::EditCommand& c : e.takeCommands())
      if (c.kind == tm::EditKind::ToggleStep) toggled.push_back(c.step);
  };
  // A click elsewhere first, so that the one before each cell's is somewhere else.
  xClick(h, pointer, cell(0)).wait(2).then(takeToggles).pause(0.5);
  xClick(h, pointer, cell(1)).wait(2).then(takeToggles);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  ASSERT_GE(empty.size(), 2u);
  EXPECT_EQ(toggled, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(empty[0]),
                                                 static_cast<std::uint32_t>(empty[1])}));
}

TEST(PointerWindow, FilesDroppedAfterAWarpLandOnTheSlotUnderThePointer) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  testing::ScratchFolder scratch;
  const std::string wav = testing::writeToneWav(scratch.path() / "warped.wav");
  Rail rail;
  ProbeOff off;
  watchRail(rail);
  EditorHarness h({});
  const int slot = h.host().project.slotCount;  // the first free slot, where an import goes
  // The page is opened with the harness's own click, which SDL makes itself
  // and so knows where it was; only the move to the slot is another client's.
  h.wait(3).click(centre(rail.samples)).until([](EditorHarness& e) { return e.view().page() == 1; });
  xMoveTo(h, pointer, [slot](EditorHarness& e) { return testing::centreOf(e.view().samplesView().cellRect(slot)); });
  h.drop({wav}).wait(2);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_EQ(static_cast<int>(h.host().project.slotCount), slot + 1) << "the drop was not taken";
  EXPECT_EQ(h.view().samplesView().selectedSlot(), slot);
}

TEST(PointerWindow, APointerWarpedOutOfTheWindowLeavesNothingHovered) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  EditorHarness h({});
  bool hoveredInside = false, hoveredOutside = true;
  ImVec2 outside(0, 0);
  h.then([](EditorHarness& e) { SDL_SetWindowPosition(e.window(), 300, 200); }).wait(3);
  const auto cell = [](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(3)); };
  xClick(h, pointer, cell).then([&](EditorHarness& e) { hoveredInside = page(e).groove.hoveredCell == 3; });
  h.then([&pointer](EditorHarness& e) { pointer.warpTo(e.window(), -150, -100); }).wait(6);
  h.then([&](EditorHarness&) {
    outside = ImGui::GetIO().MousePos;
    hoveredOutside = ImGui::GetHoveredID() != 0;
  });
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_TRUE(hoveredInside);
  EXPECT_FALSE(hoveredOutside) << "the pointer is at " << outside.x << ", " << outside.y;
}

TEST(PointerWindow, ADragThatLeavesTheWindowFollowsThePointer) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  EditorHarness h({});
  ImVec2 held(0, 0), start(0, 0);
  h.then([](EditorHarness& e) { SDL_SetWindowPosition(e.window(), 300, 200); }).wait(3);
  xMoveTo(h, pointer, [&start](EditorHarness& e) {
    start = testing::centreOf(page(e).groove.cellRect(0));
    return start;
  });
  h.then([&pointer](EditorHarness&) { pointer.button(1, true); }).wait(3);
  h.then([&](EditorHarness& e) { pointer.warpTo(e.window(), static_cast<int>(start.x) + 8, static_cast<int>(start.y)); });
  h.wait(3).then([&](EditorHarness& e) { pointer.warpTo(e.window(), -120, static_cast<int>(start.y)); });
  h.wait(4).then([&](EditorHarness&) { held = ImGui::GetIO().MousePos; });
  h.then([&pointer](EditorHarness&) { pointer.button(1, false); }).wait(3);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_FLOAT_EQ(held.x, -120.0f) << "held, the pointer is followed outside the window";
  EXPECT_FLOAT_EQ(held.y, start.y);
}

}  // namespace
}  // namespace tavi
