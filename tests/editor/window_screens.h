#pragma once

// Window tests at a given screen: the harness's options for a window of so
// many pixels at an interface scale, the steps that give the window exactly
// that size, and a notch of the mouse wheel.
#include <SDL.h>

#include "tests/editor/editor_harness.h"

namespace tavi::testing {

/// The options of a window `width` x `height` pixels at `scale`.
inline EditorHarness::Options screenOptions(float scale, int width, int height) {
  EditorHarness::Options o;
  o.scale = scale;
  o.width = static_cast<int>(width / scale);
  o.height = static_cast<int>(height / scale);
  return o;
}

/// Puts the window at the screen's top left (all of it on the screen, for its
/// picture) at exactly that size, smaller than the program's least size too,
/// as a window manager may make it.
inline EditorHarness& resizeWindow(EditorHarness& h, int width, int height) {
  return h.then([width, height](EditorHarness& e) {
    SDL_SetWindowMinimumSize(e.window(), 1, 1);
    SDL_SetWindowPosition(e.window(), 0, 0);
    SDL_SetWindowSize(e.window(), width, height);
  });
}

/// One notch of the wheel where the pointer is (negative: towards the user).
inline void pushWheelNotch(EditorHarness& e, float amount) {
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.windowID = SDL_GetWindowID(e.window());
  w.wheel.y = amount < 0 ? -1 : 1;
  w.wheel.preciseY = amount;
  SDL_PushEvent(&w);
}

}  // namespace tavi::testing
