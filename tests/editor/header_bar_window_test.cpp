// The header as the user meets it in the program's window: tempo and swing
// dragged and typed, undo and redo by key, the play button, and the keys
// that belong to kits rather than projects.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/editor/editor_harness.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::haveDisplay;

// Where the header puts its controls at 100 % in the 960 x 940 window.
constexpr float kPlayX = 694, kTempoX = 762, kSwingX = 865, kTransportY = 87;

TEST(HeaderWindow, TempoAndSwingAreEditsWithUndo) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  // Edits join one undo step when they come close together, so the drag runs
  // on a steady clock: on a loaded machine two frames of the drag can be
  // further apart than a hand's moves ever are.
  EditorHarness::Options options;
  options.frameSeconds = 0.05;
  EditorHarness h(options);
  float afterDrag = 0, afterTyping300 = 0, afterTyping1206 = 0, swingLow = 0, afterUndo = 0, afterRedo = 0;
  std::size_t undoSteps = 0;
  std::vector<tm::EditCommand> dragCommands;
  h.wait(3);
  h.drag(kTempoX, kTransportY, 0, -60, 20).then([&](EditorHarness& e) {
    afterDrag = e.host().project.part.bpm;
    undoSteps = e.view().undoHistory().size();
    dragCommands = e.queuedCommands();
  });
  // A pause, so that the typed values are undo steps of their own.
  h.pause(0.5);
  h.doubleClick(kTempoX, kTransportY).wait(3);
  h.chord(SDL_SCANCODE_A, KMOD_CTRL).type("300").chord(SDL_SCANCODE_RETURN, 0);
  h.then([&](EditorHarness& e) { afterTyping300 = e.host().project.part.bpm; });
  h.pause(0.5);
  h.doubleClick(kTempoX, kTransportY).wait(3);
  h.chord(SDL_SCANCODE_A, KMOD_CTRL).type("120.6").chord(SDL_SCANCODE_RETURN, 0);
  h.then([&](EditorHarness& e) { afterTyping1206 = e.host().project.part.bpm; });
  h.pause(0.5);
  h.drag(kSwingX, kTransportY, 0, 200, 20).then([&](EditorHarness& e) { swingLow = e.host().project.part.swing; });
  h.pause(0.5);
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL).then([&](EditorHarness& e) { afterUndo = e.host().project.part.swing; });
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL | KMOD_SHIFT).then([&](EditorHarness& e) {
    afterRedo = e.host().project.part.swing;
  });
  h.shoot("header_tempo_swing");
  const float swingBefore = h.host().project.part.swing;
  const float tempoBefore = h.host().project.part.bpm;
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_GT(afterDrag, tempoBefore);
  EXPECT_EQ(undoSteps, 1u) << "a drag is one undo step";
  ASSERT_FALSE(dragCommands.empty());
  for (const tm::EditCommand& c : dragCommands) EXPECT_EQ(c.kind, tm::EditKind::Tempo);
  EXPECT_EQ(dragCommands.back().value, afterDrag);
  EXPECT_EQ(afterTyping300, 240.0f);
  EXPECT_EQ(afterTyping1206, 121.0f);
  EXPECT_EQ(swingLow, 50.0f);
  EXPECT_EQ(afterUndo, swingBefore);
  EXPECT_EQ(afterRedo, 50.0f);
}

TEST(HeaderWindow, ThePlayButtonStopsAndStartsTheTransport) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  std::vector<int> running;
  const auto note = [&](EditorHarness& e) { running.push_back(e.host().running.load()); };
  h.wait(3).then(note);
  h.click(kPlayX, kTransportY).then(note);
  h.pause(0.4);  // two quick clicks would be a double-click
  h.click(kPlayX, kTransportY).then(note);
  EXPECT_EQ(h.run(), 0);
  EXPECT_EQ(running, (std::vector<int>{1, 0, 1}));
}

TEST(HeaderWindow, SaveAndOpenKeysAreForKitsNeverProjects) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  h.wait(3).chord(SDL_SCANCODE_S, KMOD_CTRL).wait(10).chord(SDL_SCANCODE_O, KMOD_CTRL).wait(10);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.dialogRequests.empty()) << "no project dialog";
}

}  // namespace
}  // namespace tavi
