#pragma once

// Scripted pointer and keyboard input for widget tests, one event per frame,
// over frames without a window.
#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "tests/ui/headless_ui.h"

namespace tavi::ui::testing {

class WidgetScript {
 public:
  // body runs inside every frame and draws the widgets under test.
  explicit WidgetScript(std::function<void()> body, float scale = 1.0f) : h(scale), body_(std::move(body)) { step(); }

  void step() { h.frame(body_); }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  void moveTo(float x, float y) {
    h.mouseTo(x, y);
    step();
  }
  void press(int button = 0) {
    h.mouseButton(true, button);
    step();
  }
  void release(int button = 0) {
    h.mouseButton(false, button);
    step();
  }
  void click(float x, float y, int button = 0) {
    moveTo(x, y);
    press(button);
    release(button);
  }
  void doubleClick(float x, float y) {
    click(x, y);
    press();
    release();
  }
  // Drags the left button by (dx, dy) in `frames` equal moves.
  void drag(float x, float y, float dx, float dy, int frames) {
    moveTo(x, y);
    press();
    for (int i = 1; i <= frames; ++i) moveTo(x + dx * i / frames, y + dy * i / frames);
    release();
  }
  void tap(ImGuiKey key) {
    h.key(key, true);
    step();
    h.key(key, false);
    step();
  }
  void type(const std::string& text) {
    ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
    step();
  }

  HeadlessUi h;

 private:
  std::function<void()> body_;
};

// True when a tooltip window is showing this frame.
inline bool tooltipShown() {
  ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
  return w != nullptr && w->Active;
}

}  // namespace tavi::ui::testing
