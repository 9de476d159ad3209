/*
 * Moves and presses the pointer over a connection separate from SDL's, so SDL learns of them only
 * through events the server sends. Calls do nothing when the connection, extension or window id
 * they need is missing. Afterwards sdlSeesPointerAt tells whether SDL has caught up.
 */
#include "tests/ui/x_pointer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tavi::ui::testing {

unsigned long xWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before filling the struct, so it must be set first.
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

XPointer::XPointer() {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  display_ = display;
  int event = 0, error = 0, major = 0, minor = 0;
  // Without XTest the connection stays open: warpTo still works, while moveTo and button do
  // nothing.
  usable_ = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
}

XPointer::~XPointer() {
  if (display_ != nullptr) XCloseDisplay(static_cast<::Display*>(display_));
}

void XPointer::warpTo(SDL_Window* window, int x, int y) { warpTo(xWindowOf(window), x, y); }

void XPointer::warpTo(unsigned long xWindow, int x, int y) {
  const ::Window target = xWindow;
  if (display_ == nullptr || target == 0) return;
  ::Display* display = static_cast<::Display*>(display_);
  XWarpPointer(display, None, target, 0, 0, 0, 0, x, y);
  XSync(display, False);
}

void XPointer::moveTo(unsigned long xWindow, int x, int y) {
  if (!usable_ || xWindow == 0) return;
  ::Display* display = static_cast<::Display*>(display_);
  int rootX = 0, rootY = 0;
  ::Window child = 0;
  // XTest takes root coordinates: with the window's origin at (100, 50), (10, 20) becomes (110,
  // 70).
  XTranslateCoordinates(display, xWindow, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
  XSync(display, False);
}

void XPointer::button(int button, bool down) {
  if (!usable_) return;
  ::Display* display = static_cast<::Display*>(display_);
  XTestFakeButtonEvent(display, static_cast<unsigned>(button), down ? True : False, CurrentTime);
  XSync(display, False);
}

bool sdlSeesPointerAt(SDL_Window* window, int x, int y) {
  int sx = 0, sy = 0;
  // This is SDL's cached state, which advances only as events are pumped.
  SDL_GetMouseState(&sx, &sy);
  return SDL_GetMouseFocus() == window && sx == x && sy == y;
}

}  // namespace tavi::ui::testing
