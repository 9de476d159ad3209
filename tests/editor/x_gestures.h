#pragma once

// Script steps of the editor harness made on the X server itself rather than
// as pushed SDL events: the pointer warped there (XWarpPointer), then, after
// a few frames have drawn with it, one click of XTest's. What the program
// sees is what it sees of another client's input.
#include <memory>

#include "tests/editor/editor_harness.h"
#include "tests/ui/x_pointer.h"

namespace tavi::testing {

// Frames the program draws between the move and the press, so that the press
// comes in a later batch of events than the move, as a hand's does.
constexpr int kFramesBeforePress = 3;
// Frames to wait for the motion before warping again.
constexpr int kWarpRetryFrames = 10;

/// Warps the pointer to the point, found when the step runs, and waits until
/// the window has had its motion and a few frames have been drawn with it.
inline EditorHarness& xMoveTo(EditorHarness& h, ui::testing::XPointer& pointer, EditorHarness::Where where) {
  auto at = std::make_shared<ImVec2>();
  auto frames = std::make_shared<int>(0);
  h.then([&pointer, where, at, frames](EditorHarness& e) {
    *at = where(e);
    *frames = 0;
    pointer.warpTo(e.window(), static_cast<int>(at->x), static_cast<int>(at->y));
  });
  h.until([&pointer, at, frames](EditorHarness& e) {
    const int x = static_cast<int>(at->x), y = static_cast<int>(at->y);
    if (ui::testing::sdlSeesPointerAt(e.window(), x, y)) return true;
    if (++*frames % kWarpRetryFrames == 0) pointer.warpTo(e.window(), x, y);
    return false;
  });
  return h.wait(kFramesBeforePress);
}

/// A press or a release of a button where the pointer is, and two frames.
inline EditorHarness& xButton(EditorHarness& h, ui::testing::XPointer& pointer, int button, bool down) {
  return h.then([&pointer, button, down](EditorHarness&) { pointer.button(button, down); }).wait(2);
}

/// One press and release of the left button where the pointer is.
inline EditorHarness& xClickHere(EditorHarness& h, ui::testing::XPointer& pointer) {
  xButton(h, pointer, 1, true);
  return xButton(h, pointer, 1, false);
}

/// Notches of the wheel where the pointer is (positive up, away from the
/// user), each a press and release of X's wheel buttons (4 up, 5 down) in a
/// frame of its own, as a hand turns it.
inline EditorHarness& xWheel(EditorHarness& h, ui::testing::XPointer& pointer, int notches) {
  const int button = notches > 0 ? 4 : 5;
  for (int n = 0; n < (notches > 0 ? notches : -notches); ++n) {
    h.then([&pointer, button](EditorHarness&) {
      pointer.button(button, true);
      pointer.button(button, false);
    });
    h.wait(2);
  }
  return h;
}

/// A warp to the point, then one click there.
inline EditorHarness& xClick(EditorHarness& h, ui::testing::XPointer& pointer, EditorHarness::Where where) {
  xMoveTo(h, pointer, std::move(where));
  return xClickHere(h, pointer);
}

}  // namespace tavi::testing
