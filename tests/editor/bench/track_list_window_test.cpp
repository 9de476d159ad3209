// The track list in the program's window, with the page's fields and
// callbacks set by the test.
#include <gtest/gtest.h>

#include "tests/editor/bench/bench_window.h"

namespace tavi {
namespace {

using testing::CallLog;
using testing::EditorHarness;
using testing::page;
using testing::said;

void record(EditorHarness& h, CallLog& log, int tracks) {
  log.harness = &h;
  BenchPage& p = page(h);
  // The rows are set after the first frame, whose refresh fills them from the project.
  h.then([&p, tracks](EditorHarness&) {
    p.trackRows.assign(static_cast<std::size_t>(tracks), TrackRow{});
    for (int i = 0; i < tracks; ++i) p.trackRows[i].label = "track " + std::to_string(i + 1);
    p.rateLabel = "1/16";
  });
  p.onSelectTrack = [&log, &p](int t) {
    log.add(said("select", t));
    p.currentTrack = t;
  };
  p.onToggleMute = [&log](int t) { log.add(said("mute", t)); };
  p.onSoloTrack = [&log](int t) { log.add(said("solo", t)); };
  p.onTrackMenu = [&log](int t) { log.add(said("menu", t)); };
  p.onCycleRate = [&log] { log.add("rate"); };
  p.onAddTrack = [&log] { log.add("add"); };
}

EditorHarness::Where rowCentre(int i) {
  return [i](EditorHarness& h) { return testing::centreOf(page(h).trackRowRect(i)); };
}

TEST(TrackListWindow, RowsSelectMuteSoloAndOpenTheirMenu) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  CallLog log;
  record(h, log, 3);
  h.wait(3).click(rowCentre(1), SDL_BUTTON_RIGHT);
  // Frames of a software renderer can be slower than the double-click time:
  // the test gives the gesture room, then restores it.
  h.then([](EditorHarness&) { ImGui::GetIO().MouseDoubleClickTime = 5.0f; });
  h.doubleClick(rowCentre(2));
  h.then([](EditorHarness&) { ImGui::GetIO().MouseDoubleClickTime = 0.3f; }).pause(0.6);
  h.holdModifiers(KMOD_ALT).click(rowCentre(0)).releaseModifiers(KMOD_ALT);
  h.click([](EditorHarness& e) { return testing::centreOf(page(e).ratePill); });
  h.click([](EditorHarness& e) { return testing::centreOf(page(e).addTrackRow); });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(log.names(), (std::vector<std::string>{"select 1", "menu 1",                  // right-click
                                                   "select 2", "select 2", "solo 2",      // double-click
                                                   "mute 0", "rate", "add"}));
  EXPECT_EQ(page(h).currentTrack, 2);
}

TEST(TrackListWindow, WithEightTracksNothingAnswersBelowTheLastRow) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  CallLog log;
  record(h, log, 8);
  ImVec2 below{};
  h.wait(3).then([&](EditorHarness& e) {
    const ui::Rect last = page(e).trackRowRect(7);
    below = testing::pixel(ImVec2(last.x + 30, last.y + last.h + 6));
  });
  h.click([&](EditorHarness&) { return below; });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(page(h).addTrackRow.w, 0.0f);
  EXPECT_TRUE(log.calls.empty()) << log.names().front();
}

}  // namespace
}  // namespace tavi
