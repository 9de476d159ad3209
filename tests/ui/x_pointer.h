#pragma once

// The X server's own pointer, for window tests whose subject is input itself:
// moves made with XWarpPointer (as remote desktops and scripting tools make
// them, with no raw device motion behind them) and button presses made with
// XTest (as a mouse makes them). Both go through a connection of the test's
// own, so they reach the program the way another client's would.
#include <SDL.h>

namespace tavi::ui::testing {

class XPointer {
 public:
  /// Connects to the display the program's window is on ($DISPLAY).
  XPointer();
  ~XPointer();
  XPointer(const XPointer&) = delete;
  XPointer& operator=(const XPointer&) = delete;

  /// Whether the connection came up and the server has the XTest extension.
  bool usable() const { return usable_; }
  /// Warps the pointer to (x, y) in the window's own pixels.
  void warpTo(SDL_Window* window, int x, int y);
  /// The same for the X window itself, for a thread other than the window's.
  void warpTo(unsigned long xWindow, int x, int y);
  /// Moves the pointer to (x, y) in the X window's pixels as a mouse moves
  /// it: XTest's device motion.
  void moveTo(unsigned long xWindow, int x, int y);
  /// Presses or releases a button (1 left, 3 right; 4 and 5 the wheel up and
  /// down, a notch a press) where the pointer is.
  void button(int button, bool down);

 private:
  void* display_ = nullptr;  // the Xlib Display, kept out of this header
  bool usable_ = false;
};

/// The X window behind an SDL window; 0 when it is not on an X server.
unsigned long xWindowOf(SDL_Window* window);

/// Whether SDL has seen the pointer at (x, y) in the window, from the motion
/// events the X server sent it.
bool sdlSeesPointerAt(SDL_Window* window, int x, int y);

}  // namespace tavi::ui::testing
