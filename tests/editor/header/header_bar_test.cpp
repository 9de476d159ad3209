/*
 * Checks the header's tempo and swing without a window: one test drags the pointer over drawn
 * frames, the other sets a parameter object directly. Both read the outcome back from the host's
 * project, so they cover the path from control to stored value.
 */
#include "editor/header/header_bar.h"

#include <gtest/gtest.h>

#include "editor/header/edit_param.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;

// Frames of the editor without a window, with the pointer and keys the test pushes.
struct HeaderRig {
  // Starts above the low end of 50, so a downward drag has room to show a change.
  explicit HeaderRig(std::uint32_t displayOption) : f(displayOption) { f.host->project.part.swing = 60.0f; }
  void frame() {
    ms += 1000.0 / 60.0;
    f.frameAt(ms);
  }
  // The pointer rests one frame at the start before the press, then moves in ten steps with a
  // frame each: dy = 200 gives steps of 20.
  void drag(float x, float y, float dy) {
    f.ui.mouseTo(x, y);
    frame();
    f.ui.mouseButton(true);
    frame();
    for (int i = 1; i <= 10; ++i) {
      f.ui.mouseTo(x, y + dy * i / 10);
      frame();
    }
    f.ui.mouseButton(false);
    frame();
  }
  EditorFixture f;
  double ms = 0.0;
};

TEST(HeaderBar, TheDisplayOptionLeavesOnlyTheTempo) {
  // Where the swing field sits at the right end of the transport when shown.
  constexpr float kSwingX = 870, kRowY = 82;
  for (std::uint32_t option : {0u, 1u}) {
    HeaderRig rig(option);
    rig.frame();
    rig.drag(kSwingX, kRowY, 200);
    if (option == 0)
      EXPECT_EQ(rig.f.host->project.part.swing, 50.0f) << "shown: dragged to its low end";
    else
      EXPECT_EQ(rig.f.host->project.part.swing, 60.0f) << "hidden: nothing edits it";
  }
}

TEST(EditParam, ValuesAreClampedRoundedAndSubmittedAsCommands) {
  EditorFixture f;
  f.frameAt(0);
  EditParam tempo(
      *f.view, makeTempoParamSpec(), [](const tm::Project& p, int) { return p.part.bpm; },
      [](float v) {
        tm::EditCommand c;
        c.kind = tm::EditKind::Tempo;
        c.value = v;
        return c;
      });
  struct Case {
    float typed, stored;
  };
  // 300 stops at the upper limit 240 and 10 at the lower limit 40; 120.6 rounds up, 99.4 down.
  for (const Case c : {Case{300, 240}, Case{120.6f, 121}, Case{10, 40}, Case{99.4f, 99}}) {
    tempo.setValue(c.typed);
    EXPECT_EQ(f.host->project.part.bpm, c.stored);
    EXPECT_EQ(tempo.value(), c.stored);
  }
  EXPECT_EQ(f.view->undoHistory().size(), 1u) << "tempo edits within one gesture coalesce";
  EXPECT_EQ(makeSwingParamSpec().format(56), "56 %");
}

}  // namespace
}  // namespace tavi
