#include "ui/draw/root_window.h"

#include <imgui.h>

#include <algorithm>

#include "ui/context/ui_context.h"
#include "ui/draw/painters.h"

namespace tavi::ui {

namespace {

// Room between the window edge and the view's content, at 100 % scale.
constexpr float kContentMargin = 20.0f;
// The frame's own width, which a framed window adds to the margin.
constexpr float kFrameWidth = 5.0f;

}  // namespace

Rect contentRect(const Rect& viewport, float scale, bool framed) {
  const float inset = scale * kContentMargin + (framed ? scale * kFrameWidth : 0.0f);
  return Rect{viewport.x + inset, viewport.y + inset, std::max(viewport.w - 2.0f * inset, 0.0f),
              std::max(viewport.h - 2.0f * inset, 0.0f)};
}

void drawStillLayer(ImDrawList* dl, const Rect& viewport, bool framed) {
  drawBackdrop(dl, viewport);
  if (framed) drawFrameGlow(dl, viewport);
}

void drawRoot(View* view, const FrameInfo& frame, bool framed) {
  FrameInfo inner = frame;
  // Nothing is pushed yet, so this is the display scale.
  inner.content = contentRect(frame.viewport, currentScale(), framed);

  const Rect& v = frame.viewport;
  ImGui::SetNextWindowPos(ImVec2(v.x, v.y), ImGuiCond_Always, ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(v.w, v.h), ImGuiCond_Always);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::Begin("##tavi.root", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus);
  ImGui::PopStyleVar(1);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImTextureID still = context()->stillLayer;
  if (still != ImTextureID_Invalid) {
    // The kept picture's rows run from the bottom up.
    dl->AddImage(ImTextureRef(still), ImVec2(v.x, v.y), ImVec2(v.x + v.w, v.y + v.h), ImVec2(0, 1), ImVec2(1, 0));
  } else {
    drawStillLayer(dl, v, framed);
  }
  if (view != nullptr) view->draw(inner);
  if (framed) drawFrameEdge(dl, v);
  ImGui::End();
  context()->droppedFiles.endFrame();
}

}  // namespace tavi::ui
