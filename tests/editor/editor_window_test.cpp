/*
 * Runs the whole editor window under a script of waits, clicks, screenshots and callbacks, and
 * checks what the user would see. Each test sets up its script first and then calls run(), which
 * returns the exit code. Callbacks copy what they see into locals of the test, which are asserted
 * after run(). finished() tells a script that ran to its end from a window that closed early.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/editor/editor_harness.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::haveDisplay;

// Counts the entries that have left-channel data and at least one frame. A null table gives 0, so
// a table that was not published fails the comparison instead of crashing the test.
int loadedEntries(const tm::SampleTable* table) {
  int n = 0;
  if (table != nullptr)
    for (const tm::SampleTableEntry& e : table->entries) n += e.left != nullptr && e.frames > 0;
  return n;
}

TEST(EditorWindow, WithoutSoundTheProgramStillShowsItsSamplesAndSaysWhy) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  EXPECT_EQ(h.view().audioStatus, "No sound: no output device could be opened");
  EXPECT_EQ(h.host().project.slotCount, 33);
  EXPECT_EQ(loadedEntries(h.host().engine.sampleTable.load()), 33) << "the table was published without audio";

  // The page rail's second tab, where the header draws it at 100 %.
  int pageAfterClick = -1;
  h.wait(5).shoot("editor_no_sound");
  h.click(131, 87).then([&](EditorHarness& e) { pageAfterClick = e.view().page(); });
  h.shoot("editor_samples_page");
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_EQ(pageAfterClick, 1);
}

TEST(EditorWindow, OnTheNullBackEndThePlayheadMoves) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({.audio = testing::nullBackendAudio, .args = {}, .scale = 1.5f, .width = 640, .height = 760});
  EXPECT_TRUE(h.view().audioStatus.empty());
  std::vector<int> seen;
  h.until([&seen](EditorHarness& e) {
    const int step = e.view().displayedStep();
    // Records a step only when it differs from the last one recorded, so frames showing 0, 0, 1,
    // 1, 2 give three entries. Negative steps, shown when nothing plays, are left out.
    if (step >= 0 && (seen.empty() || seen.back() != step)) seen.push_back(step);
    return seen.size() >= 3;
  });
  h.shoot("editor_playing_scale150");
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_GE(seen.size(), 3u);
  EXPECT_FLOAT_EQ(h.lastFrame.scale, 1.5f);
}

TEST(EditorWindow, TheBenchShowsTheCurrentTracksSoundInItsOwnView) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  // All start false, so a callback that did not run fails the test.
  bool drumShown = false, samplerShown = false, sampleLoaded = false;
  h.wait(3).then([&](EditorHarness& e) {
    const BenchPage& page = e.view().benchPage();
    drumShown = page.showAnatomy && !page.showSampler && !page.anatomy.graphs[2].handles.empty();
    // The first track becomes a sample sound, as the samples page's assign does.
    tm::EditCommand machine;
    machine.kind = tm::EditKind::SoundMachine;
    machine.index = static_cast<std::uint32_t>(tm::MachineKind::Sample);
    // The edit changes the project and the refresh brings the bench page up to date with it. The
    // result is checked in a later callback, after the screenshot.
    e.view().applyEdit(machine);
    e.view().benchController().refresh();
  });
  h.shoot("editor_bench_sample_track");
  h.then([&](EditorHarness& e) {
    const BenchPage& page = e.view().benchPage();
    samplerShown = page.showSampler && !page.showAnatomy;
    sampleLoaded = !page.sampler.samplePanel.params.empty();
  });
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(drumShown) << "the demo's first track is a drum";
  EXPECT_TRUE(samplerShown);
  EXPECT_TRUE(sampleLoaded);
}

TEST(EditorWindow, TheCloseButtonEndsTheProgramsWindow) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  // The caption's close button at 100 %: inside the frame margin, 32 wide.
  h.wait(3).click(960 - 25 - 4 - 16, 43).wait(600);
  EXPECT_EQ(h.run(), 0);
  EXPECT_FALSE(h.finished()) << "the window closed before the script ran out";
  EXPECT_LT(h.frameNumber, 400);
}

}  // namespace
}  // namespace tavi
