#pragma once

#include <SDL.h>

namespace tavi::ui {
struct UiContext;
}

namespace tavi::ui::sdl {

// What the window manager needs to know about one point of the window.
struct HitTestInput {
  SDL_Point point{};       // window coordinates
  int width = 0;           // window size
  int height = 0;
  float scale = 1.0f;      // display scale
  float captionHeight = 36.0f;  // caption band at 100 % scale
  bool maximisedOrFullScreen = false;
  bool busy = false;       // the view is using the pointer (see imguiBusy)
};

// Resize borders on every edge and corner of a normal window, the caption
// band (draggable only where the view is not busy), client area elsewhere.
SDL_HitTestResult hitTestArea(const HitTestInput& in);

// Whether Dear ImGui is using the pointer, so the caption band must stay a
// normal client area: an item hovered this frame or the previous one, an
// item active, or a popup open. True without a context.
bool imguiBusy(UiContext* ui);

}  // namespace tavi::ui::sdl
