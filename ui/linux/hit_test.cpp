/*
 * Sorts a point of the window into resize border, draggable caption or plain client area, and
 * tells whether Dear ImGui has a claim on the pointer. That answer is meant for the busy input,
 * which turns off dragging but not resizing.
 */
#include "ui/linux/hit_test.h"

#include <imgui_internal.h>

#include <cmath>

#include "ui/context/ui_context.h"

namespace tavi::ui::sdl {

namespace {

// Width of the invisible resize band along each edge, at 100 % scale.
constexpr float kResizeBorder = 6.0f;

}  // namespace

SDL_HitTestResult hitTestArea(const HitTestInput& in) {
  const int x = in.point.x;
  const int y = in.point.y;
  if (!in.maximisedOrFullScreen) {
    // At scale 1.5 the band is 9 units, so in a window 800 wide x from 0 to 8 is left and from 791
    // right. Corners are tested first because they also satisfy both edge tests.
    const long b = std::lround(kResizeBorder * in.scale);
    const bool left = x < b;
    const bool right = x >= in.width - b;
    const bool top = y < b;
    const bool bottom = y >= in.height - b;
    if (top && left) return SDL_HITTEST_RESIZE_TOPLEFT;
    if (top && right) return SDL_HITTEST_RESIZE_TOPRIGHT;
    if (bottom && left) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    if (bottom && right) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    if (left) return SDL_HITTEST_RESIZE_LEFT;
    if (right) return SDL_HITTEST_RESIZE_RIGHT;
    if (top) return SDL_HITTEST_RESIZE_TOP;
    if (bottom) return SDL_HITTEST_RESIZE_BOTTOM;
  }
  if (y < std::lround(in.scale * in.captionHeight) && !in.busy) return SDL_HITTEST_DRAGGABLE;
  return SDL_HITTEST_NORMAL;
}

bool imguiBusy(UiContext* ui) {
  if (ui == nullptr) return true;
  ContextScope scope(ui);
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // NewFrame moves HoveredId to the previous frame's field and clears it, so checking both keeps a
  // hover from vanishing mid-frame.
  if (g.HoveredId != 0 || g.HoveredIdPreviousFrame != 0 || g.ActiveId != 0) return true;
  return ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

}  // namespace tavi::ui::sdl
