// The bench page scrolled in a window shorter than its cards, with input made
// on the X server itself as another client makes it: the pointer moved by
// XWarpPointer only, the wheel and the clicks by XTest's buttons. The wheel
// over the page or its bar moves it, clicks on the cards the scroll brought
// in edit those cards, and a drag of the bar moves the page back, after which
// a hit of the track chosen down there toggles that step and no other.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/editor/full_page.h"
#include "tests/editor/window_screens.h"
#include "tests/editor/x_gestures.h"
#include "ui/context/ui_context.h"
#include "ui/widgets/scroll_bar.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::inside;
using testing::page;
using testing::xMoveTo;

struct ScrolledScreen {
  float scale;
  int width, height;  // the window's pixels
  const char* picture;
};

void PrintTo(const ScrolledScreen& s, std::ostream* os) { *os << s.picture; }

// More notches than any page here needs to scroll to its end.
constexpr int kMostNotches = 40;

class PointerScrollWindow : public ::testing::TestWithParam<ScrolledScreen> {};

float pageOffset(EditorHarness& e) { return e.view().pageScroll().offset; }

ui::Rect pageThumb(EditorHarness& e) {
  const PageScroll& s = e.view().pageScroll();
  return ui::scrollThumb(PageScroll::trackFor(s.region), s.region.h, s.region.h + s.range, s.offset);
}

std::array<bool, 16> hitsSet(EditorHarness& e) {
  std::array<bool, 16> set{};
  for (std::size_t i = 0; i < set.size(); ++i) set[i] = page(e).groove.cells[i].set();
  return set;
}

TEST_P(PointerScrollWindow, TheWheelClicksOnCardsItShowsAndTheBarsDrag) {
  const ScrolledScreen screen = GetParam();
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  EditorHarness::Options options = testing::screenOptions(screen.scale, screen.width, screen.height);
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  h.host().running.store(0);

  float range = 0, notch = 0, afterTwo = -1, atEnd = -1, midDrag = -1, expectedMid = -1, afterDrag = -1;
  float macroValue = -1, overBar = -1;
  bool rowHidden = false, macrosHidden = false;
  int lastRow = -1, chosen = -1, emptyStep = -1;
  ImVec2 grabbed;
  std::vector<tm::EditCommand> fromRow, fromFader, fromHit;
  std::array<bool, 16> hitsBefore{}, hitsAfter{};

  testing::resizeWindow(h, screen.width, screen.height).wait(4).then([&](EditorHarness& e) {
    const PageScroll& scroll = e.view().pageScroll();
    range = scroll.range;
    notch = 48 * ui::currentScale();
    lastRow = static_cast<int>(page(e).trackRows.size()) - 1;
    rowHidden = !inside(page(e).trackRowRect(lastRow), scroll.region);
    macrosHidden = !inside(e.view().macrosCard(), scroll.region);
    e.takeCommands();
  });
  // The wheel over the middle of the page, where no list takes it: two
  // notches, then on to the end.
  xMoveTo(h, pointer, [](EditorHarness& e) {
    const ui::Rect r = e.view().pageScroll().region;
    return testing::pixel(ImVec2(r.x + r.w * 0.5f, r.y + r.h * 0.4f));
  });
  testing::xWheel(h, pointer, -2).then([&](EditorHarness& e) { afterTwo = pageOffset(e); });
  h.until([&pointer, sent = 0](EditorHarness& e) mutable {
    if (pageOffset(e) >= e.view().pageScroll().range || sent == kMostNotches) return true;
    pointer.button(5, true);
    pointer.button(5, false);
    ++sent;
    return false;
  });
  h.wait(2).then([&](EditorHarness& e) { atEnd = pageOffset(e); }).shoot(std::string(screen.picture) + "_end");

  // The last track's row, shown by the scroll: a click chooses that track.
  h.pause(0.6);
  testing::xClick(h, pointer, [&lastRow](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(lastRow)); });
  h.wait(2).then([&](EditorHarness& e) {
    chosen = e.view().currentTrack();
    fromRow = e.takeCommands();
  });
  // Macro 2's fader, three quarters along.
  h.pause(0.6);
  testing::xClick(h, pointer, [](EditorHarness& e) {
    const ui::Rect c = e.view().macrosView().cardRects[1];
    return testing::pixel(ImVec2(c.x + c.w * 0.75f, c.y + 20 * ui::currentScale()));
  });
  h.wait(2).then([&](EditorHarness& e) {
    fromFader = e.takeCommands();
    macroValue = e.host().project.part.macros[1].value;
  });

  // The wheel over the bar's thumb scrolls the page as over the page: a notch up.
  xMoveTo(h, pointer, [](EditorHarness& e) { return testing::centreOf(pageThumb(e)); });
  testing::xWheel(h, pointer, 1).then([&](EditorHarness& e) { overBar = pageOffset(e); });

  // The thumb, held: half way to the top of its track, then past the region's top.
  h.pause(0.6);
  xMoveTo(h, pointer, [&grabbed](EditorHarness& e) { return grabbed = testing::centreOf(pageThumb(e)); });
  testing::xButton(h, pointer, 1, true);
  xMoveTo(h, pointer, [&](EditorHarness& e) {
    const PageScroll& scroll = e.view().pageScroll();
    const ui::Rect track = PageScroll::trackFor(scroll.region), thumb = pageThumb(e);
    const float travel = track.h - thumb.h;
    const float up = std::floor((thumb.y - track.y) / 2);
    expectedMid = (thumb.y - up - track.y) / travel * scroll.range;
    return ImVec2(grabbed.x, grabbed.y - up);
  });
  h.then([&](EditorHarness& e) { midDrag = pageOffset(e); });
  xMoveTo(h, pointer, [&grabbed](EditorHarness& e) {
    return ImVec2(grabbed.x, std::floor(e.view().pageScroll().region.y - 20 * ui::currentScale()));
  });
  testing::xButton(h, pointer, 1, false).then([&](EditorHarness& e) { afterDrag = pageOffset(e); });

  // Back at the top, an empty hit of the chosen track.
  h.pause(0.6).then([&](EditorHarness& e) {
    hitsBefore = hitsSet(e);
    for (int i = 15; i >= 0 && emptyStep < 0; --i)
      if (!hitsBefore[static_cast<std::size_t>(i)]) emptyStep = i;
    e.takeCommands();
  });
  testing::xClick(h, pointer, [&emptyStep](EditorHarness& e) {
    return testing::centreOf(page(e).groove.cellRect(emptyStep));
  });
  h.wait(3).then([&](EditorHarness& e) {
    fromHit = e.takeCommands();
    hitsAfter = hitsSet(e);
  });
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());

  ASSERT_GT(range, 2 * notch) << "the page is taller than the window";
  EXPECT_TRUE(rowHidden) << "the last track's row shows without scrolling";
  EXPECT_TRUE(macrosHidden) << "the macros strip shows without scrolling";
  EXPECT_FLOAT_EQ(afterTwo, 2 * notch);
  EXPECT_FLOAT_EQ(atEnd, range);

  EXPECT_EQ(chosen, lastRow) << "the click on the row shown by the scroll chose its track";
  EXPECT_TRUE(fromRow.empty()) << "choosing a track sends the engine nothing";
  ASSERT_FALSE(fromFader.empty()) << "the click on the fader shown by the scroll sent nothing";
  for (const tm::EditCommand& c : fromFader) {
    EXPECT_EQ(c.kind, tm::EditKind::MacroValue);
    EXPECT_EQ(c.index, 1u);
  }
  EXPECT_NEAR(macroValue, 0.75f, 0.02f);

  EXPECT_FLOAT_EQ(overBar, range - notch) << "the wheel over the bar";
  EXPECT_GT(midDrag, 0.0f);
  EXPECT_LT(midDrag, range);
  EXPECT_NEAR(midDrag, expectedMid, 0.01f * range) << "the thumb half way up, the page too";
  EXPECT_FLOAT_EQ(afterDrag, 0.0f);

  ASSERT_GE(emptyStep, 0) << "the chosen track has no empty step";
  ASSERT_EQ(fromHit.size(), 1u);
  EXPECT_EQ(fromHit[0].kind, tm::EditKind::ToggleStep);
  EXPECT_EQ(fromHit[0].track, static_cast<std::uint32_t>(lastRow));
  EXPECT_EQ(fromHit[0].step, static_cast<std::uint32_t>(emptyStep));
  std::array<bool, 16> expected = hitsBefore;
  expected[static_cast<std::size_t>(emptyStep)] = true;
  EXPECT_EQ(hitsAfter, expected) << "that step and no other";
}

INSTANTIATE_TEST_SUITE_P(Screens, PointerScrollWindow,
                         ::testing::Values(ScrolledScreen{1.0f, 800, 600, "pointer_scrolled_800x600"},
                                           ScrolledScreen{1.5f, 1366, 768, "pointer_scrolled_1366x768_scale150"}),
                         [](const ::testing::TestParamInfo<ScrolledScreen>& info) {
                           return info.param.scale == 1.0f ? std::string("Scale100") : std::string("Scale150");
                         });

}  // namespace
}  // namespace tavi
