#pragma once

// Frames of a UI context with no window and no renderer: the test feeds the
// input, and textures the atlas asks for are marked as uploaded after each
// frame. Header-only so the benchmarks can use it too.
#include <imgui.h>

#include <memory>

#include "ui/context/ui_context.h"

namespace tavi::ui::testing {

class HeadlessUi {
 public:
  explicit HeadlessUi(float scale = 1.0f, ImVec2 display = ImVec2(960, 940)) : ui(UiContext::create()) {
    scope_ = std::make_unique<ContextScope>(ui);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = 1.0f / 60.0f;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    // One scripted event may land per frame; the scripts are written that way.
    io.ConfigInputTrickleEventQueue = false;
    if (scale != 1.0f) ui->setDisplayScale(scale);
  }
  ~HeadlessUi() {
    scope_.reset();
    UiContext::destroy(ui);
  }
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  // Starts a frame with one full-display window whose draw list the test draws into.
  void begin() {
    ImGui::NewFrame();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##test.root", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
  }
  ImDrawList* drawList() { return ImGui::GetWindowDrawList(); }
  void end() {
    ImGui::End();
    ImGui::Render();
    for (ImTextureData* tex : ImGui::GetPlatformIO().Textures) {
      if (tex->Status == ImTextureStatus_WantCreate) tex->SetTexID(static_cast<ImTextureID>(1));
      if (tex->Status == ImTextureStatus_WantDestroy) {
        tex->SetTexID(ImTextureID_Invalid);
        tex->SetStatus(ImTextureStatus_Destroyed);
      } else if (tex->Status != ImTextureStatus_OK && tex->Status != ImTextureStatus_Destroyed) {
        tex->SetStatus(ImTextureStatus_OK);
      }
    }
  }
  template <class Body>
  void frame(Body&& body) {
    begin();
    body();
    end();
  }

  void mouseTo(float x, float y) { ImGui::GetIO().AddMousePosEvent(x, y); }
  void mouseButton(bool down, int button = 0) { ImGui::GetIO().AddMouseButtonEvent(button, down); }
  void wheel(float amount) { ImGui::GetIO().AddMouseWheelEvent(0.0f, amount); }
  void key(ImGuiKey key, bool down) { ImGui::GetIO().AddKeyEvent(key, down); }

  UiContext* ui;

 private:
  std::unique_ptr<ContextScope> scope_;
};

}  // namespace tavi::ui::testing
