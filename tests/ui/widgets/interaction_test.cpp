/*
 * Feeds one item pointer, wheel, key and focus events frame by frame and checks what interact
 * reports: hover, click against drag, double click, movement, cursor and tooltip, and at the end
 * how a flash fades. Most tests go through Script, whose methods queue an event, run one frame and
 * return that frame's Interaction. Events that have to arrive in the same frame are queued through
 * ui() first, and the next step or release delivers them together.
 */
#include "ui/widgets/interaction.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <vector>

#include "tests/ui/headless_ui.h"
#include "tests/ui/test_param.h"
#include "ui/context/ui_context.h"
#include "ui/popups/number_entry_popup.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

// Drives one item through scripted input, a frame per step.
class Script {
 public:
  // The first frame runs here, so the item has been drawn once before a test sends it input. The
  // alongside callback is still empty in that frame.
  explicit Script(InteractSpec spec, float scale = 1.0f) : h_(scale), spec_(spec) { step(); }

  Interaction step() {
    h_.frame([&] {
      last_ = interact("item", spec_);
      if (alongside) alongside();
      // ImGui keeps the window of a closed tooltip, so finding it by name is not enough. Active
      // tells whether it was submitted this frame.
      tooltipOpen_ =
          ImGui::FindWindowByName("##Tooltip_00") != nullptr && ImGui::FindWindowByName("##Tooltip_00")->Active;
    });
    return last_;
  }
  Interaction moveTo(float x, float y) {
    h_.mouseTo(x, y);
    return step();
  }
  Interaction press() {
    h_.mouseButton(true);
    return step();
  }
  Interaction release() {
    h_.mouseButton(false);
    return step();
  }
  HeadlessUi& ui() { return h_; }
  bool tooltipOpen() const { return tooltipOpen_; }
  // Run after the item in every frame (another widget of the same window).
  std::function<void()> alongside;

 private:
  HeadlessUi h_;
  InteractSpec spec_;
  Interaction last_;
  bool tooltipOpen_ = false;
};

InteractSpec box(DragAxis axis = DragAxis::Free) {
  InteractSpec spec;
  spec.kind = InteractKind::Box;
  spec.rect = Rect{0, 0, 200, 200};
  spec.axis = axis;
  return spec;
}

TEST(Interaction, APressAndReleaseInPlaceIsAClick) {
  Script s(box());
  EXPECT_TRUE(s.moveTo(50, 50).hovered);
  Interaction down = s.press();
  EXPECT_TRUE(down.pressed);
  EXPECT_TRUE(down.held);
  EXPECT_FALSE(down.released);
  EXPECT_EQ(down.pressPos.x, 50.0f);
  Interaction held = s.step();
  EXPECT_FALSE(held.pressed);
  EXPECT_TRUE(held.held);
  Interaction up = s.release();
  EXPECT_TRUE(up.released);
  EXPECT_TRUE(up.clicked);
  EXPECT_FALSE(up.dragging);
  EXPECT_FALSE(s.step().released);  // the gesture is over
}

TEST(Interaction, MovingPastThreePixelsTimesScaleMakesADragInsteadOfAClick) {
  // ImGui floors pointer positions, so the threshold is probed in whole pixels.
  struct Case {
    float scale, dx, dy;
    bool drag;
  };
  // Each axis is measured by itself: (3, 3) is 4.24 px long and still no drag. The threshold has
  // to be passed, not just reached, so 3 px at scale 1 and 6 px at scale 2 remain clicks.
  const Case cases[] = {
      {1.0f, 3, 0, false}, {1.0f, 0, -3, false}, {1.0f, 3, 3, false}, {1.0f, 4, 0, true},
      {1.0f, 0, -4, true}, {1.5f, 4, 0, false},  {1.5f, 0, 5, true},  // threshold 4.5
      {2.0f, 6, 0, false}, {2.0f, 7, 0, true},
  };
  for (Case c : cases) {
    Script s(box(), c.scale);
    s.moveTo(50, 50);
    s.press();
    Interaction moved = s.moveTo(50 + c.dx, 50 + c.dy);
    EXPECT_EQ(moved.dragging, c.drag) << c.scale << ": " << c.dx << "," << c.dy;
    // Free drags report movement from the first pixel, threshold or not.
    EXPECT_EQ(moved.totalDelta.x, c.dx);
    EXPECT_EQ(moved.totalDelta.y, c.dy);
    Interaction up = s.release();
    EXPECT_TRUE(up.released);
    EXPECT_EQ(up.clicked, !c.drag) << c.scale << ": " << c.dx << "," << c.dy;
  }
}

TEST(Interaction, DominantAxisLocksToTheFirstMovement) {
  Script s(box(DragAxis::Dominant));
  s.moveTo(50, 50);
  Interaction down = s.press();
  EXPECT_EQ(down.axis, DragAxis::Dominant);
  Interaction small = s.moveTo(51, 52);  // below the threshold: nothing reported yet
  EXPECT_EQ(small.totalDelta.x, 0.0f);
  EXPECT_EQ(small.totalDelta.y, 0.0f);
  // From the press at (50, 50) this is 5 px across and 2 px down. The first passes the threshold,
  // so the axis locks to horizontal.
  Interaction locked = s.moveTo(55, 52);
  EXPECT_EQ(locked.axis, DragAxis::Horizontal);
  EXPECT_EQ(locked.totalDelta.x, 5.0f);
  // The 40 px down are dropped for good, in the total and in the frame delta. Across, 57 - 55
  // leaves 2 px for this frame.
  Interaction later = s.moveTo(57, 90);
  EXPECT_EQ(later.axis, DragAxis::Horizontal);
  EXPECT_EQ(later.totalDelta.y, 0.0f);
  EXPECT_EQ(later.frameDelta.y, 0.0f);
  EXPECT_EQ(later.frameDelta.x, 2.0f);
}

TEST(Interaction, FrameDeltasAddUpToTheTotalOnTheLockedAxis) {
  for (DragAxis axis : {DragAxis::Horizontal, DragAxis::Vertical}) {
    Script s(box(axis));
    s.moveTo(100, 100);
    s.press();
    ImVec2 sum(0, 0), total(0, 0);
    // The path turns back on itself to catch deltas that lose their sign. Across, the frames give
    // 3, 7, -20, 5 and 205, which add up to 300 - 100 = 200.
    const ImVec2 path[] = {{103, 98}, {110, 91}, {90, 120}, {95, 130}, {300, 300}};  // leaves the box too
    for (ImVec2 p : path) {
      Interaction i = s.moveTo(p.x, p.y);
      // A held item keeps the gesture even when the pointer is outside its rect, as at (300, 300).
      EXPECT_TRUE(i.held);
      EXPECT_EQ(axis == DragAxis::Horizontal ? i.totalDelta.y : i.totalDelta.x, 0.0f);
      sum.x += i.frameDelta.x;
      sum.y += i.frameDelta.y;
      total = i.totalDelta;
    }
    EXPECT_FLOAT_EQ(sum.x, total.x);
    EXPECT_FLOAT_EQ(sum.y, total.y);
    EXPECT_EQ(axis == DragAxis::Horizontal ? total.x : total.y, 200.0f);
    EXPECT_TRUE(s.release().released);
  }
}

// The last move and the release often come in one frame: that frame reports
// the move, and where the pointer was when the button came up.
TEST(Interaction, TheReleaseFrameCarriesTheLastMoveAndThePointer) {
  Script s(box(DragAxis::Horizontal));
  s.moveTo(100, 100);
  s.press();
  EXPECT_FALSE(dragMoved(s.moveTo(100, 100)));
  EXPECT_TRUE(dragMoved(s.moveTo(110, 104)));
  // Queued without a step, so this move and the button coming up share one frame.
  s.ui().mouseTo(140, 90);
  Interaction up = s.release();
  EXPECT_TRUE(up.released);
  EXPECT_TRUE(dragMoved(up));
  // The frame delta counts from the last frame, 140 - 110 = 30, and the total from the press, 140
  // - 100 = 40.
  EXPECT_EQ(up.frameDelta.x, 30.0f);
  EXPECT_EQ(up.totalDelta.x, 40.0f);
  EXPECT_EQ(up.pointer.x, 140.0f);
  // The pointer is reported as it is, not held to the drag axis: y is 90 although the drag is
  // horizontal.
  EXPECT_EQ(up.pointer.y, 90.0f);
  EXPECT_FALSE(dragMoved(s.moveTo(150, 90))) << "the gesture is over";
}

TEST(Interaction, ALostFocusEndsTheGestureWhereThePointerWasLastSeen) {
  // The toolkit forgets the pointer in the frame that takes the loss.
  Script s(box(DragAxis::Free));
  s.moveTo(100, 100);
  s.press();
  s.moveTo(130, 110);
  ImGui::GetIO().AddFocusEvent(false);
  Interaction lost = s.step();
  // No button event was sent; the focus loss alone ends the gesture. The totals stay at 130 - 100
  // and 110 - 100.
  EXPECT_TRUE(lost.released);
  EXPECT_FALSE(dragMoved(lost));
  EXPECT_EQ(lost.totalDelta.x, 30.0f);
  EXPECT_EQ(lost.totalDelta.y, 10.0f);
  EXPECT_EQ(lost.pointer.x, 130.0f);
  EXPECT_EQ(lost.pointer.y, 110.0f);
}

TEST(Interaction, ADoubleClickIsOneClickThenOneDoubleClick) {
  Script s(box());
  s.moveTo(40, 40);
  int clicks = 0, doubles = 0, presses = 0, releases = 0;
  auto count = [&](const Interaction& i) {
    clicks += i.clicked;
    doubles += i.doubleClicked;
    presses += i.pressed;
    releases += i.released;
  };
  count(s.press());
  count(s.release());
  count(s.press());
  // A frame with the button still down, to show that the double click is not reported again while
  // it is held.
  count(s.step());
  count(s.release());
  count(s.step());
  // Only the first press starts a gesture. The second one is reported as a double click and brings
  // no press, release or click of its own, so code that acts on those does not run twice.
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubles, 1);
  // The latch lets go with the button: the next press starts a gesture again.
  for (int i = 0; i < 30; ++i) s.step();
  // The thirty frames before this keep the press from being counted together with the earlier
  // clicks.
  EXPECT_TRUE(s.press().pressed);
}

TEST(Interaction, ModifiersAreThoseHeldAtThePress) {
  Script s(box());
  s.moveTo(40, 40);
  s.ui().key(ImGuiMod_Shift, true);
  s.step();
  Interaction down = s.press();
  EXPECT_TRUE(down.shift);
  EXPECT_FALSE(down.ctrl);
  // Shift is let go and Ctrl goes down in the middle of the gesture. Neither may show, so that a
  // drag keeps the modifiers it began with.
  s.ui().key(ImGuiMod_Shift, false);
  s.ui().key(ImGuiMod_Ctrl, true);
  Interaction later = s.moveTo(60, 40);
  EXPECT_TRUE(later.shift);
  EXPECT_FALSE(later.ctrl);
}

TEST(Interaction, PointHandlesReactWithinTheirScaledSlop) {
  InteractSpec spec;
  spec.kind = InteractKind::Point;
  spec.point = ImVec2(100, 50);
  spec.slop = 8;
  Script s(spec, 1.5f);  // the band is 12 px each way: (88, 38) to (112, 62)
  struct Case {
    float x, y;
    bool hovered;
  };
  // The left and top edges belong to the band and the right edge does not: x = 88 hovers and x =
  // 112 misses.
  const Case cases[] = {{88, 50, true},   {87, 50, false},  {111, 61, true},
                        {112, 50, false}, {100, 37, false}, {100, 38, true}};
  for (Case c : cases) EXPECT_EQ(s.moveTo(c.x, c.y).hovered, c.hovered) << c.x << "," << c.y;
  // The cursor is that of the latest frame, so the last case in the table has to be one that
  // hovers.
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_Hand);
}

TEST(Interaction, LinesReactAlongTheirSpanAndChooseResizeCursors) {
  InteractSpec vertical;
  vertical.kind = InteractKind::VerticalLine;
  vertical.point = ImVec2(100, 0);
  // The rect gives the span, y from 20 to 80, and the point gives the x of the line. So y = 70
  // hovers and y = 85 is past the end, though both are 5 px beside the line.
  vertical.rect = Rect{0, 20, 0, 60};
  Script v(vertical);
  EXPECT_TRUE(v.moveTo(105, 70).hovered);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_ResizeEW);
  EXPECT_FALSE(v.moveTo(105, 85).hovered);

  InteractSpec horizontal;
  horizontal.kind = InteractKind::HorizontalLine;
  horizontal.point = ImVec2(0, 40);
  // The span runs from x = 10 to 60, so x = 65 misses even though it is exactly at the line's
  // height.
  horizontal.rect = Rect{10, 0, 50, 0};
  horizontal.cursor = ImGuiMouseCursor_NotAllowed;  // an explicit cursor wins
  Script hz(horizontal);
  EXPECT_TRUE(hz.moveTo(30, 46).hovered);
  EXPECT_EQ(ImGui::GetMouseCursor(), ImGuiMouseCursor_NotAllowed);
  EXPECT_FALSE(hz.moveTo(65, 40).hovered);
}

TEST(Interaction, RightClicksAndWheelCountOnlyWhileHovered) {
  Script s(box());
  s.moveTo(50, 50);
  s.ui().mouseButton(true, 1);
  // A right click counts in the frame the button goes down, unlike a left click, which waits for
  // the release.
  EXPECT_TRUE(s.step().rightClicked);
  s.ui().mouseButton(false, 1);
  s.step();
  s.ui().wheel(2);
  EXPECT_EQ(s.step().wheel, 2.0f);
  s.moveTo(500, 500);
  s.ui().wheel(1);
  Interaction outside = s.step();
  EXPECT_EQ(outside.wheel, 0.0f);
  s.ui().mouseButton(true, 1);
  EXPECT_FALSE(s.step().rightClicked);
}

// A second button belongs to no control while the left one drags: no right
// click is seen, the drag goes on, and it ends at the left release.
TEST(Interaction, ARightPressDuringALeftDragIsNoRightClickAndTheDragGoesOn) {
  Script s(box(DragAxis::Horizontal));
  s.moveTo(50, 50);
  s.press();
  s.moveTo(70, 50);
  // Gathered over several frames, since a wrong report could turn up in any one of them.
  bool anyRight = false, anyRelease = false;
  const auto note = [&](const Interaction& f) {
    anyRight |= f.rightClicked;
    anyRelease |= f.released;
    return f;
  };
  s.ui().mouseButton(true, 1);
  note(s.step());
  note(s.moveTo(80, 50));
  s.ui().mouseButton(false, 1);
  note(s.step());
  const Interaction f = note(s.moveTo(90, 50));
  EXPECT_FALSE(anyRight);
  EXPECT_FALSE(anyRelease);
  EXPECT_TRUE(f.held);
  // The whole way from the press counts, 90 - 50, including the moves made while the right button
  // was down.
  EXPECT_EQ(f.totalDelta.x, 40.0f);
  // The right button going down in the frame the left comes up is no click either.
  s.ui().mouseButton(true, 1);
  Interaction up = s.release();
  EXPECT_TRUE(up.released);
  EXPECT_FALSE(up.rightClicked);
  EXPECT_EQ(up.totalDelta.x, 40.0f);
  s.ui().mouseButton(false, 1);
  s.step();
  // With the left button up again, a right press is a right click.
  s.ui().mouseButton(true, 1);
  EXPECT_TRUE(s.step().rightClicked);
}

TEST(Interaction, TooltipShowsWhileHoveredButNotWhileHeld) {
  InteractSpec spec = box();
  spec.tooltip = "Decay of the body";
  Script s(spec);
  s.moveTo(50, 50);
  bool shown = false;
  // The tooltip comes after a delay, so the loop waits for it but gives up after 60 frames.
  for (int i = 0; i < 60 && !shown; ++i) {
    s.step();
    shown = s.tooltipOpen();
  }
  EXPECT_TRUE(shown);
  s.press();
  s.step();
  EXPECT_FALSE(s.tooltipOpen());
}

TEST(Interaction, NoTooltipWhileATypeAValueBoxIsOpen) {
  InteractSpec spec = box();
  spec.tooltip = "Decay of the body";
  Script s(spec);
  testing::RecordingParam value(ParamSpec{}, 0.5f);
  // Makes the box open once, in the first frame with the callback. Later frames only draw it, so
  // Escape can close it for good.
  bool open = true;
  s.alongside = [&] {
    if (open) openNumberEntry("box", ImVec2(50, 60), value);
    open = false;
    numberEntry("box", value);
  };
  s.moveTo(50, 50);
  bool shown = false;
  // Runs all 60 frames without stopping early, because it has to prove that the tooltip stays away
  // for longer than its delay.
  for (int i = 0; i < 60; ++i) {
    s.step();
    shown |= s.tooltipOpen();
  }
  EXPECT_FALSE(shown) << "a tooltip over the open box";
  s.ui().key(ImGuiKey_Escape, true);
  s.step();
  s.ui().key(ImGuiKey_Escape, false);
  for (int i = 0; i < 60 && !shown; ++i) {
    s.step();
    shown = s.tooltipOpen();
  }
  EXPECT_TRUE(shown) << "the tooltip comes back once the box is closed";
}

TEST(Interaction, FlashFadesOutAndForgetsItsEntry) {
  HeadlessUi h;
  // The start times set below lie up to half a second back, so the clock has to be past that for
  // them to be above zero.
  for (int i = 0; i < 60; ++i) h.frame([] {});  // let the clock run a second
  h.frame([&] {
    // An id without an entry gives zero.
    EXPECT_EQ(flashAmount(42, 0.5f), 0.0f);
    h.ui->flashTimes[42] = ImGui::GetTime() - 0.25;
    // Half of the 0.5 s has passed. A linear fade would give 0.5 here; 0.25 is the square of the
    // half that remains.
    EXPECT_NEAR(flashAmount(42, 0.5f), 0.25f, 1e-4f);
    h.ui->flashTimes[7] = ImGui::GetTime() - 0.5;
    // At exactly the full duration the flash is over, and asking for it removes the entry, so the
    // map does not keep finished flashes.
    EXPECT_EQ(flashAmount(7, 0.5f), 0.0f);
    EXPECT_EQ(h.ui->flashTimes.count(7), 0u);
    h.ui->flashTimes[8] = ImGui::GetTime() + 1.0;  // from the future: dropped
    EXPECT_EQ(flashAmount(8, 0.5f), 0.0f);
    EXPECT_EQ(h.ui->flashTimes.count(8), 0u);
  });
}

}  // namespace
}  // namespace tavi::ui
