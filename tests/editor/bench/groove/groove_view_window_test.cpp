// The groove strip in the program's window: the page's fields and callbacks
// are the test's, and the callbacks answer as the controller would, by
// rewriting the view's fields in the middle of the gesture.
#include <gtest/gtest.h>

#include <vector>

#include "editor/bench/groove/retrig_rates.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/ui/test_window.h"
#include "tests/ui/window_grab.h"

namespace tavi {
namespace {

using testing::CallLog;
using testing::EditorHarness;
using testing::page;
using testing::said;

// The page's step callbacks and the groove's drag callbacks, logged; toggles
// and selections written back into the view the way a refresh does.
void record(EditorHarness& h, CallLog& log) {
  log.harness = &h;
  BenchPage& p = page(h);
  // The callbacks hold the log and the page by reference, so both must outlive the run that fires
  // them.
  p.onToggleStep = [&log, &p](int step) {
    log.add(said("toggle", step));
    p.groove.cells[step].on ^= 1;
  };
  p.onSelectStep = [&log, &p](int step) {
    log.add(said("select", step));
    p.groove.selectedStep = step;
  };
  p.groove.onMicroTiming = [&log, &p](int step, float amount) {
    log.add(said("micro", step) + " " + std::to_string(amount));
    p.groove.cells[step].micro = amount;
  };
  // Counts and ramps are logged without being written back, so a later drag on the same cell
  // starts from the count the test gave it.
  p.groove.onRetrigCount = [&log](int step, int count) { log.add(said("count", step) + " " + std::to_string(count)); };
  p.groove.onRetrigRamp = [&log](int step, int curve) { log.add(said("ramp", step) + " " + std::to_string(curve)); };
  p.groove.onLoopLength = [&log, &p](int length) {
    log.add(said("loop", length));
    p.groove.loopLength = length;
  };
  p.groove.onRetrigRate = [&log, &p](int step, bool faster) {
    log.add(said(faster ? "faster" : "slower", step));
    p.groove.cells[step].retrigRate = steppedRetrigRate(p.groove.cells[step].retrigRate, faster);
  };
}

// The rectangle is looked up when the harness asks for the point, not when the gesture is queued,
// so it follows the layout of that moment.
EditorHarness::Where cellCentre(int i) {
  return [i](EditorHarness& h) { return testing::centreOf(page(h).groove.cellRect(i)); };
}

// Searches from the newest call back and matches the prefix only at the start of the text. An
// empty result means no such call was logged, which the tests use to show that a gesture did not
// select or shift a hit.
std::string lastOf(const CallLog& log, const std::string& prefix) {
  for (auto it = log.calls.rbegin(); it != log.calls.rend(); ++it)
    if (it->what.rfind(prefix, 0) == 0) return it->what;
  return "";
}

TEST(GrooveWindow, APressOnAnEmptyCellAddsAndSelectsInOneFrameAndASecondClickGoesBackToBase) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  CallLog log;
  record(h, log);
  std::vector<std::string> afterFirst;
  // The names are copied between the two clicks, while the run is under way; after the run the log
  // holds both.
  h.wait(3).click(cellCentre(3)).then([&](EditorHarness&) { afterFirst = log.names(); });
  // 0.6 s is longer than Dear ImGui's default double-click time of 0.3 s, so the second press
  // stands as a click of its own.
  h.pause(0.6).click(cellCentre(3));
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(afterFirst, (std::vector<std::string>{"toggle 3", "select 3"}));
  ASSERT_GE(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0].frame, log.calls[1].frame) << "the hit is added and selected by the press itself";
  // The second click logs no toggle: clicking the selected cell clears the selection to -1 and
  // leaves the hit in place.
  EXPECT_EQ(log.names(), (std::vector<std::string>{"toggle 3", "select 3", "select -1"}));
  EXPECT_EQ(page(h).groove.selectedStep, -1);
}

TEST(GrooveWindow, TwoPixelsOfDragAreAClickAndThreeDecideTheMode) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  CallLog log;
  record(h, log);
  // The cell starts on, so a press has no hit to add and no toggle enters the log.
  h.then([](EditorHarness& e) { page(e).groove.cells[5].on = 1; });
  std::vector<std::string> afterTwo;
  h.wait(3).drag(cellCentre(5), 2, 0, 2).then([&](EditorHarness&) {
    afterTwo = log.names();
    // Cleared so that the second drag is judged by its own calls alone.
    log.clear();
  });
  // Cell 5 is still selected from the first gesture, so if these 3 pixels were taken for a click,
  // a "select -1" would show up here.
  h.pause(0.6).drag(cellCentre(5), 3, 0, 3);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(afterTwo, (std::vector<std::string>{"select 5"}));
  // Nothing moves before the mode is chosen; at 3 pixels it is micro-timing,
  // and the release selects nothing.
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].what.rfind("micro 5", 0), 0u) << log.calls[0].what;
}

TEST(GrooveWindow, HorizontalDragsStayAbsoluteWhileTheCellIsRewritten) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  CallLog log;
  record(h, log);
  h.then([](EditorHarness& e) {
    page(e).groove.cells[6].on = 1;
    page(e).groove.cells[6].micro = 0.25f;
  });
  // The callback rewrites micro during the drag. If each of six even moves added its whole offset
  // to the rewritten value, the offsets 5, 10, up to 30 would sum to 105 pixels instead of 30.
  h.wait(3).drag(cellCentre(6), 30, 0, 6);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  // One cell width of travel is worth 1.0 of micro-timing, so the expected shift is 30 divided by
  // the width.
  const float cw = page(h).groove.cellRect(6).w;
  // Each move wrote the amount back into the cell; the last one still counts
  // from where the drag began.
  EXPECT_NEAR(page(h).groove.cells[6].micro, 0.25f + 30.0f / cw, 1e-4f);
  EXPECT_EQ(lastOf(log, "select"), "");
}

TEST(GrooveWindow, AltDragsSetTheRetrigCount) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  CallLog log;
  record(h, log);
  h.then([](EditorHarness& e) {
    page(e).groove.cells[7].on = 1;
    page(e).groove.cells[8].on = 1;
    page(e).groove.cells[8].retrigCount = 4;
  });
  std::string nine, ten;
  h.wait(3).holdModifiers(KMOD_ALT);
  // Ten pixels make one step. Nine are enough to choose the mode, so a count is reported, but it
  // is still 0.
  h.drag(cellCentre(7), 9, 0, 9).then([&](EditorHarness&) { nine = lastOf(log, "count"); });
  // One step up from 0 skips 1 and gives 2. The count is again taken from 0, since the first drag
  // wrote nothing back.
  h.drag(cellCentre(7), 10, 0, 10).then([&](EditorHarness&) { ten = lastOf(log, "count"); });
  // Thirty pixels to the left are three steps down from the stored 4.
  h.drag(cellCentre(8), -30, 0, 10);
  h.releaseModifiers(KMOD_ALT);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(nine, "count 7 0");
  EXPECT_EQ(ten, "count 7 2");
  EXPECT_EQ(lastOf(log, "count"), "count 8 0") << "4 less 3 is 1, and a single retrig is none";
  EXPECT_EQ(lastOf(log, "micro"), "");
}

TEST(GrooveWindow, TheLoopTabDraggedPastTheLastCellGivesTheCellCount) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  CallLog log;
  record(h, log);
  h.then([](EditorHarness& e) {
    page(e).groove.cellCount = 12;
    page(e).groove.loopLength = 8;
  });
  // The boundary is asked for at 8 rather than at loopLength, which the callback rewrites during
  // the drag. Half the strip's height puts the point over the cells, so the tab has to win the
  // press from them.
  const auto tab = [](EditorHarness& e) {
    const GrooveView& g = page(e).groove;
    return testing::pixel(ImVec2(g.boundaryX(8), g.rect.y + g.rect.h / 2));
  };
  // The loop has only four cells left to grow, from 8 to 12, and the 300 pixels are meant to run
  // past them.
  h.wait(3).drag(tab, 300, 0, 10);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(lastOf(log, "loop"), "loop 12");
  EXPECT_EQ(page(h).groove.loopLength, 12);
  EXPECT_EQ(lastOf(log, "select"), "") << "the tab takes the pointer before the cells under it";
}

TEST(GrooveWindow, TheRateChipStepsFasterOnAClickAndSlowerOnARightClick) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  CallLog log;
  record(h, log);
  GrooveView& g = page(h).groove;
  h.then([&](EditorHarness&) {
    g.cells[2].on = 1;
    g.cells[2].retrigCount = 3;
    g.cells[2].retrigRate = 20;  // not in the table: stepped from "1/16"
    g.selectedStep = 2;
  });
  const auto chip = [](EditorHarness& e) { return testing::centreOf(page(e).groove.chipRect(2)); };
  int afterClick = 0;
  h.wait(3).click(chip).then([&](EditorHarness& e) {
    afterClick = page(e).groove.cells[2].retrigRate;
    // Put back to 20 so that the right-click starts from the same value as the click. From the 16
    // left by the first click, slower would give 24, not 32.
    page(e).groove.cells[2].retrigRate = 20;
  });
  h.click(chip, SDL_BUTTON_RIGHT);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(afterClick, 16);
  EXPECT_EQ(g.cells[2].retrigRate, 32);
  // Cell 2 is on and selected, so a press that reached it would have logged a selection change as
  // well.
  EXPECT_EQ(log.names(), (std::vector<std::string>{"faster 2", "slower 2"})) << "the chip takes the pointer from its cell";
}

// A loud step with a lock and randomness: its marks stay readable over the
// bright waveform, each on a plate of dark, whatever the picture beneath.
TEST(GrooveWindow, MarksLieOverALoudStepsWaveform) {
  constexpr float s = 2.0f;  // large enough to look at
  ui::testing::TestWindow window(640, 200, s);
  TAVI_REQUIRE_WINDOW(window);
  GrooveView groove;
  std::vector<float> loud(2000);
  // Samples that alternate between full positive and full negative make the waveform as tall as it
  // can be, the hardest background for the marks.
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = i % 2 == 0 ? 1.0f : -1.0f;
  groove.cells[0].on = 1;
  groove.cells[0].level = 1.0f;
  groove.cells[0].locked = 1;
  groove.cells[0].breathes = 1;
  // The view keeps a pointer into loud, so the vector has to live through the draws below.
  groove.setStepPreview(0, loud.data(), static_cast<int>(loud.size()));
  const ui::Rect strip{10, 10, 620, 180};
  ui::testing::FramePixels frame;
  // Each render overwrites the frame, so the pixels examined are those of the third. The drawing
  // also has to come before cellRect is read, as the strip's rectangle is passed in here.
  for (int i = 0; i < 3; ++i) frame = window.render([&](ImDrawList*) { groove.draw(strip); });
  ui::testing::saveScreenshot(frame, "hits_marks_over_a_loud_step");

  // Where the marks go: the cell's top left, the lock's and then randomness's.
  const ui::Rect c = groove.cellRect(0);
  // Two boxes are scanned, each 5 by 10 units, or about 10 by 20 pixels at this scale: some 400
  // pixels in all.
  int amber = 0, bright = 0;
  for (const float left : {3 * s, 16 * s})
    for (int y = static_cast<int>(c.y + 2 * s); y < static_cast<int>(c.y + 12 * s); ++y)
      for (int x = static_cast<int>(c.x + left); x < static_cast<int>(c.x + left + 5 * s); ++x) {
        const unsigned char* p = frame.at(x, y);
        // The two tests cannot both hold for a pixel: amber needs blue below 90, near white needs
        // it above 120. Plate pixels too dark for either are not counted.
        if (p[0] > 140 && p[2] < 90) ++amber;                  // the marks' amber
        if (p[0] > 140 && p[1] > 140 && p[2] > 120) ++bright;  // the waveform's near white
      }
  EXPECT_GT(amber, 8) << "the marks are drawn";
  // A single near-white pixel inside either box fails the test, while amber needs only a few,
  // since a mark does not fill its box.
  EXPECT_EQ(bright, 0) << "the waveform shows through the marks";
}

}  // namespace
}  // namespace tavi
