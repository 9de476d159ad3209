/*
 * Checks the arithmetic of the content rectangle, then runs a whole root frame with a view that
 * records what it is given.
 */
#include "ui/draw/root_window.h"

#include <gtest/gtest.h>

#include "tests/ui/headless_ui.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

// The inset is 20 units, plus 5 when framed, times the scale: at 1.5 it is 37.5, leaving 960 - 75
// = 885. In the 80x40 case the height would be -10 and becomes 0, while the origin stays at 25.
TEST(RootWindow, ContentIsInsetByTheMarginAndNeverNegative) {
  struct Case {
    Rect viewport;
    float scale;
    bool framed;
    Rect expected;
  };
  const Case cases[] = {
      {{0, 0, 960, 940}, 1.0f, true, {25, 25, 910, 890}},
      {{0, 0, 960, 940}, 1.0f, false, {20, 20, 920, 900}},
      {{0, 0, 960, 940}, 1.5f, true, {37.5f, 37.5f, 885, 865}},
      {{0, 0, 80, 40}, 1.0f, true, {25, 25, 30, 0}},
      {{0, 0, 30, 20}, 1.0f, true, {25, 25, 0, 0}},
  };
  for (const Case& c : cases) {
    Rect r = contentRect(c.viewport, c.scale, c.framed);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
    EXPECT_FLOAT_EQ(r.h, c.expected.h);
  }
}

class RecordingView : public View {
 public:
  // Keeps a copy, so the values can be checked after the frame ends.
  void draw(const FrameInfo& frame) override { seen = frame; }
  FrameInfo seen;
};

TEST(RootWindow, TheViewGetsTheContentRectAndTheDropIsSettledAfterIt) {
  HeadlessUi h(1.5f);
  RecordingView view;
  h.ui->droppedFiles.setHover({"/s/kick.wav"}, ImVec2(10, 10));
  h.ui->droppedFiles.setDropped(ImVec2(10, 10));
  FrameInfo frame;
  frame.viewport = Rect{0, 0, 960, 940};
  frame.scale = 1.5f;
  // The view takes no files, yet the dropped paths must be gone once this returns.
  h.frame([&] { drawRoot(&view, frame, true); });
  EXPECT_FLOAT_EQ(view.seen.content.x, 37.5f);
  EXPECT_FLOAT_EQ(view.seen.content.w, 885.0f);
  EXPECT_FLOAT_EQ(view.seen.scale, 1.5f);
  EXPECT_TRUE(h.ui->droppedFiles.paths.empty());
}

}  // namespace
}  // namespace tavi::ui
