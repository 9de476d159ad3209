#pragma once

// Helpers shared by the chrome's tests and benchmark: a window that records
// what it is asked to do, a value range, pointing at a menu entry by its
// label, and input events pushed into a real window.
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "tests/ui/widget_script.h"
#include "ui/param_spec.h"
#include "ui/view.h"

namespace tavi::ui::testing {

// Pushes a left-button press or release at (x, y) into the window's event
// queue, as the desktop would deliver it.
inline void pushButton(SDL_Window* window, bool down, float x, float y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(x);
  e.button.y = static_cast<Sint32>(y);
  SDL_PushEvent(&e);
}

// Pushes a key press or release with the modifiers held at the time.
inline void pushKey(SDL_Window* window, bool down, SDL_Scancode code, SDL_Keycode sym, Uint16 mod) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// WindowControls that only record the calls made on them.
class RecordingControls : public WindowControls {
 public:
  void minimise() override { calls.push_back("minimise"); }
  void toggleMaximise() override { calls.push_back("toggleMaximise"); }
  void toggleFullScreen() override { calls.push_back("toggleFullScreen"); }
  void close() override { calls.push_back("close"); }
  bool isMaximised() override { return maximised; }
  bool isFullScreen() override { return fullScreen; }
  void requestScale(float factor) override { calls.push_back("requestScale " + std::to_string(factor)); }

  std::vector<std::string> calls;
  bool maximised = false;
  bool fullScreen = false;
};

// A whole-number range such as the header's tempo and swing.
inline ParamSpec wholeRange(const char* name, float min, float max) {
  ParamSpec spec;
  spec.name = name;
  spec.min = min;
  spec.max = max;
  spec.integer = true;
  return spec;
}

// Moves the pointer down the open popup until the entry with this label is
// hovered; false when it is not found.
inline bool pointAtMenuEntry(WidgetScript& script, const char* label) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return false;
  ImGuiWindow* popup = g.OpenPopupStack.back().Window;
  ImGuiID id = ImHashStr(label, 0, popup->ID);
  float x = popup->Pos.x + popup->Size.x * 0.3f;
  for (float y = popup->Pos.y + 2.0f; y < popup->Pos.y + popup->Size.y; y += 3.0f) {
    script.moveTo(x, y);
    if (g.HoveredId == id) return true;
  }
  return false;
}

// Clicks the entry with this label in the open popup.
inline bool chooseMenuEntry(WidgetScript& script, const char* label) {
  if (!pointAtMenuEntry(script, label)) return false;
  script.press();
  script.release();
  return true;
}

}  // namespace tavi::ui::testing
