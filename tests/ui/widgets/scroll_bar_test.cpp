#include "ui/widgets/scroll_bar.h"

#include <gtest/gtest.h>

#include "tests/ui/widget_script.h"

namespace tavi::ui {
namespace {

using testing::WidgetScript;

constexpr Rect kTrack{300, 100, 6, 200};
constexpr Rect kRegion{20, 100, 270, 200};

TEST(ScrollBar, TheThumbShowsTheViewAlongTheContent) {
  struct Case {
    const char* name;
    float view, content, offset;
    Rect thumb;
  };
  const Case cases[] = {
      {"everything shows: no thumb", 200, 200, 0, {}},
      {"half shown, at the top", 200, 400, 0, {300, 100, 6, 100}},
      {"half shown, at the end", 200, 400, 200, {300, 200, 6, 100}},
      {"an offset past the end stays at the foot", 200, 400, 900, {300, 200, 6, 100}},
      // However long the content, the thumb stays big enough to take.
      {"a long content keeps a thumb of 24", 200, 20000, 19800, {300, 276, 6, 24}},
  };
  WidgetScript s([] {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect t = scrollThumb(kTrack, c.view, c.content, c.offset);
    EXPECT_FLOAT_EQ(t.x, c.thumb.x);
    EXPECT_FLOAT_EQ(t.y, c.thumb.y);
    EXPECT_FLOAT_EQ(t.w, c.thumb.w);
    EXPECT_FLOAT_EQ(t.h, c.thumb.h);
  }
}

// A region of 200 over 400 of content: the wheel over it scrolls it unless a
// widget took the wheel this frame; the thumb drags, to where the button came
// up; a press on the track off the thumb brings the thumb under the pointer.
TEST(ScrollBar, TheWheelAndTheThumbMoveTheOffset) {
  float offset = 0.0f;
  bool widgetTakesWheel = false;
  WidgetScript s([&] {
    if (widgetTakesWheel) takeWheel();
    offset = wheelScroll(kRegion, offset, 48, 200);
    offset = verticalScrollBar("bar", kTrack, 200, 400, offset);
  });
  s.moveTo(100, 150);
  s.h.wheel(-1);
  s.step();
  EXPECT_FLOAT_EQ(offset, 48);
  widgetTakesWheel = true;
  s.h.wheel(-1);
  s.step();
  EXPECT_FLOAT_EQ(offset, 48) << "a widget took the wheel";
  widgetTakesWheel = false;
  s.moveTo(400, 150);
  s.h.wheel(-1);
  s.step();
  EXPECT_FLOAT_EQ(offset, 48) << "the pointer is off the region";

  // The thumb (100 long, 24 down) dragged 50 down: a quarter of the travel further.
  s.drag(303, 150, 0, 50, 5);
  EXPECT_FLOAT_EQ(offset, 148);
  s.drag(303, 200, 0, 500, 5);
  EXPECT_FLOAT_EQ(offset, 200) << "the drag stops at the end";
  // A press at the track's top centres the thumb there: the start.
  s.click(303, 101);
  EXPECT_FLOAT_EQ(offset, 0);
  // A release in the frame of the last move still takes that move.
  s.moveTo(303, 150);
  s.press();
  s.h.mouseTo(303, 190);
  s.h.mouseButton(false);
  s.step();
  EXPECT_FLOAT_EQ(offset, 80) << "the thumb went 40 of its 100 of travel";
}

}  // namespace
}  // namespace tavi::ui
