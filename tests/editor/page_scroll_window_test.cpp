// The bench page scrolled in an 800 x 600 window, where a full page is taller
// than the window: the wheel over the page and a drag of the bar move it, the
// wheel over the macro destinations scrolls them instead, clicks on cards
// shown by the scroll edit those cards, choosing a track moves nothing, and a
// card that grows keeps what the user works on in view.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/editor/full_page.h"
#include "ui/context/ui_context.h"
#include "ui/widgets/scroll_bar.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;

// Notches of the wheel (positive up, away from the user) where the pointer is.
void pushWheel(EditorHarness& e, float notches) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEWHEEL;
  ev.wheel.windowID = SDL_GetWindowID(e.window());
  ev.wheel.y = static_cast<Sint32>(notches);
  ev.wheel.preciseY = notches;
  ev.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&ev);
}

PageScroll& scrollOf(EditorHarness& e) { return e.view().pageScroll(); }

ui::Rect thumbOf(EditorHarness& e) {
  const PageScroll& s = scrollOf(e);
  return ui::scrollThumb(PageScroll::trackFor(s.region), s.region.h, s.region.h + s.range, s.offset);
}

EditorHarness::Options window800x600() {
  EditorHarness::Options o;
  o.width = 800;
  o.height = 600;
  o.frameSeconds = 0.1;
  return o;
}

TEST(PageScrollWindow, TheWheelTheBarAndClicksOnTheCardsItShows) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h(window800x600());
  h.host().running.store(0);
  const float notch = 48;  // pixels a notch of the wheel scrolls the page
  float range = 0, afterWheel = -1, afterBarDown = -1, afterListWheel = -1, listScroll = -1, afterBarUp = -1;
  ui::Rect grooveBefore, grooveAfterTracks;
  int chosenTrack = -1, sampleTrack = -1;
  float offsetAfterTracks = -1, macroValue = -1;
  int selectedMacro = -1;

  h.wait(2).then(testing::fillPage).wait(3).then([&](EditorHarness& e) {
    range = scrollOf(e).range;
    EXPECT_EQ(scrollOf(e).offset, 0.0f);
  });
  // Over the hits card's hint, where nothing uses the wheel: two notches down.
  h.pointAt([](EditorHarness& e) { return testing::centreOf(page(e).hitsTitleRow); });
  h.then([](EditorHarness& e) { pushWheel(e, -2); }).wait(3).then([&](EditorHarness& e) { afterWheel = scrollOf(e).offset; });
  // The bar's thumb dragged to the foot of its track.
  h.drag([](EditorHarness& e) { return testing::centreOf(thumbOf(e)); }, 0, 600, 12).wait(2);
  h.then([&](EditorHarness& e) { afterBarDown = scrollOf(e).offset; });
  // The wheel over the destination list, shown now, scrolls the list alone.
  h.pointAt([](EditorHarness& e) {
    const ui::Rect m = e.view().macrosCard();
    return testing::pixel(ImVec2(m.x + m.w * 0.3f, m.y + m.h - 24));
  });
  h.then([](EditorHarness& e) { pushWheel(e, -1); }).wait(3).then([&](EditorHarness& e) {
    afterListWheel = scrollOf(e).offset;
    listScroll = e.view().macrosView().destinationScroll;
    grooveBefore = page(e).groovePanel;
  });
  // Tracks chosen in the groove, shown by the scroll: a drum, then the sample track.
  h.click([](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(2)); }).pause(0.6);
  h.then([&](EditorHarness& e) { chosenTrack = e.view().currentTrack(); });
  h.click([](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(6)); }).wait(3);
  h.then([&](EditorHarness& e) {
    sampleTrack = e.view().currentTrack();
    offsetAfterTracks = scrollOf(e).offset;
    grooveAfterTracks = page(e).groovePanel;
  });
  // Macro 2's fader, at its left end.
  h.pause(0.6).click([](EditorHarness& e) {
    const ui::Rect c = e.view().macrosView().cardRects[1];
    return testing::pixel(ImVec2(c.x + c.w * 0.75f, c.y + 20));
  });
  h.wait(2).then([&](EditorHarness& e) {
    macroValue = e.host().project.part.macros[1].value;
    selectedMacro = e.view().macrosView().selectedMacro;
  });
  // And the thumb back to the top.
  h.drag([](EditorHarness& e) { return testing::centreOf(thumbOf(e)); }, 0, -600, 12).wait(2);
  h.then([&](EditorHarness& e) { afterBarUp = scrollOf(e).offset; });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_GT(range, 2 * notch) << "the full page is taller than the window";
  EXPECT_FLOAT_EQ(afterWheel, 2 * notch);
  EXPECT_FLOAT_EQ(afterBarDown, range);
  EXPECT_FLOAT_EQ(afterListWheel, range) << "the wheel over the destinations leaves the page";
  EXPECT_FLOAT_EQ(listScroll, 20) << "and scrolls the list a row";
  EXPECT_EQ(chosenTrack, 2);
  EXPECT_EQ(sampleTrack, 6);
  EXPECT_FLOAT_EQ(offsetAfterTracks, range) << "choosing a track moves nothing";
  EXPECT_FLOAT_EQ(grooveAfterTracks.y, grooveBefore.y);
  EXPECT_FLOAT_EQ(grooveAfterTracks.h, grooveBefore.h);
  EXPECT_NEAR(macroValue, 0.75f, 0.02f) << "the click on the scrolled-in fader set its value";
  EXPECT_EQ(selectedMacro, 1);
  EXPECT_FLOAT_EQ(afterBarUp, 0.0f);
}

// A card that grows keeps the card the user works on in its place: the
// groove, pressed last, stays put while the anatomy above it takes a second
// hit; the anatomy, whose "+ second hit" was pressed, keeps its new lane in view.
TEST(PageScrollWindow, ACardThatGrowsKeepsTheWorkInView) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h(window800x600());
  h.host().running.store(0);
  ui::Rect grooveBefore, grooveAfter, region, secondLane, anatomy;
  float anatomyBefore = 0, anatomyAfter = 0;
  h.wait(2).then(testing::fillPage).wait(2).then([](EditorHarness& e) { scrollOf(e).offset = 1e6f; }).wait(3);
  h.click([](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(0)); }).wait(2);
  h.then([&](EditorHarness& e) {
    grooveBefore = page(e).groovePanel;
    anatomyBefore = page(e).anatomyPanel.h;
    page(e).anatomy.onAddSecondHit();  // from elsewhere: the anatomy above grows
  });
  h.wait(3).then([&](EditorHarness& e) {
    grooveAfter = page(e).groovePanel;
    anatomyAfter = page(e).anatomyPanel.h;
    e.view().undo();
    scrollOf(e).offset = 0.0f;
  });
  // Now the user adds the second hit in the anatomy itself.
  h.wait(3).pause(0.6).click([](EditorHarness& e) { return testing::centreOf(page(e).anatomy.addHitButton); });
  h.wait(3).then([&](EditorHarness& e) {
    region = scrollOf(e).region;
    anatomy = page(e).anatomyPanel;
    secondLane = page(e).anatomy.lanes[AnatomyView::SecondHitLane].frame;
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_GT(anatomyAfter, anatomyBefore) << "the second hit makes the anatomy taller";
  EXPECT_FLOAT_EQ(grooveAfter.y, grooveBefore.y) << "the groove stays where the user was";
  EXPECT_GT(secondLane.h, 0.0f);
  EXPECT_TRUE(testing::inside(secondLane, region, 0.51f)) << "the new lane shows";
  EXPECT_GE(anatomy.y, region.y - 0.51f) << "the anatomy's top shows";
}

}  // namespace
}  // namespace tavi
