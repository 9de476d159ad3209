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

/// One press and release of the left button where the pointer is.
inline EditorHarness& xClickHere(EditorHarness& h, ui::testing::XPointer& pointer) {
  h.then([&pointer](EditorHarness&) { pointer.button(1, true); }).wait(2);
  return h.then([&pointer](EditorHarness&) { pointer.button(1, false); }).wait(2);
}

/// A warp to the point, then one click there.
inline EditorHarness& xClick(EditorHarness& h, ui::testing::XPointer& pointer, EditorHarness::Where where) {
  xMoveTo(h, pointer, std::move(where));
  return xClickHere(h, pointer);
}

}  // namespace tavi::testing
