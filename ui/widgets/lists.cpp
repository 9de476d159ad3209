/*
 * Builds two kinds of scrolling child window. The free area hands its origin and height from begin
 * to end in a ScrollArea, and the caller draws in between. The row list does everything in one
 * call: a clipper picks the visible rows, and each one runs its pointer interaction, updates the
 * selection and is painted.
 */
#include "ui/widgets/lists.h"

#include <imgui_internal.h>

#include <algorithm>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui {

namespace {

constexpr std::uint32_t kRowSelectedFill = 0x732D3D20;
constexpr std::uint32_t kRowHoverFill = 0x802F4121;
constexpr std::uint32_t kAccentBar = 0xFF8DC63F;
constexpr float kAccentBarWidth = 3.0f;

void fill(ImDrawList* dl, const Rect& r, std::uint32_t colour) {
  dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), toDrawColour(colour));
}

}  // namespace

ScrollArea beginScrollArea(const char* id, const Rect& r, float contentHeight) {
  ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  bool open = ImGui::BeginChild(id, ImVec2(r.w, r.h), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground);
  // BeginChild has read the padding by now, so the override need not reach what the caller draws.
  ImGui::PopStyleVar();
  // The cursor already includes the scroll: scrolled down by 40 px, the content starts 40 px above
  // the top of the child.
  ImVec2 pos = ImGui::GetCursorScreenPos();
  return ScrollArea{pos.x, pos.y, std::max(ImGui::GetContentRegionAvail().x, 0.0f), std::max(contentHeight, 0.0f),
                    open};
}

void endScrollArea(const ScrollArea& area) {
  if (area.open) {
    // The caller may have left the cursor anywhere. Going back to the origin and submitting one
    // item of the full height gives ImGui the scroll range.
    ImGui::SetCursorScreenPos(ImVec2(area.x, area.y));
    ImGui::Dummy(ImVec2(area.width, area.contentHeight));
  }
  // ImGui requires EndChild even when BeginChild returned false.
  ImGui::EndChild();
}

ScrollPosition scrollPosition() {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ScrollPosition at{ImGui::GetScrollY(), ImGui::GetScrollMaxY(), Rect{}};
  if (window->ScrollbarY) {
    const ImRect bar = ImGui::GetWindowScrollbarRect(window, ImGuiAxis_Y);
    at.bar = Rect{bar.Min.x, bar.Min.y, bar.GetWidth(), bar.GetHeight()};
  }
  return at;
}

RowListResult rowList(const char* id, const Rect& r, int count, int* selected, float rowHeight,
                      const RowPainter& painter) {
  RowListResult result;
  ImGui::SetCursorScreenPos(ImVec2(r.x, r.y));
  // Rows must sit exactly h apart, as the clipper is told, so no spacing may be added between
  // them.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  if (ImGui::BeginChild(id, ImVec2(r.w, r.h), ImGuiChildFlags_None, ImGuiWindowFlags_NoBackground)) {
    float s = currentScale();
    float h = std::max(rowHeight * s, 0.0f);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImGuiListClipper clipper;
    clipper.Begin(std::max(count, 0), h);
    while (clipper.Step()) {
      for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
        ImVec2 at = ImGui::GetCursorScreenPos();
        Rect row{at.x, at.y, std::max(ImGui::GetContentRegionAvail().x, 0.0f), h};
        // The index makes the "row" id unique, so each row keeps its own gesture state.
        ImGui::PushID(i);
        InteractSpec spec;
        spec.kind = InteractKind::Box;
        spec.rect = row;
        spec.slop = 8.0f;
        spec.axis = DragAxis::Free;
        Interaction in = interact("row", spec);
        ImGui::PopID();
        if (in.clicked && in.hovered && selected != nullptr && *selected != i) {
          *selected = i;
          result.selectionChanged = true;
        }
        if (in.doubleClicked) result.doubleClickedRow = i;
        if (in.rightClicked) result.rightClickedRow = i;
        // Read after the click is applied, so a newly picked row is highlighted in the same frame.
        bool isSelected = selected != nullptr && *selected == i;
        if (isSelected) fill(dl, row, kRowSelectedFill);
        if (in.hovered) fill(dl, row, kRowHoverFill);
        if (isSelected) fill(dl, Rect{row.x, row.y, kAccentBarWidth * s, row.h}, kAccentBar);
        if (painter) painter(dl, ListRow{i, row, isSelected, in.hovered});
        // interact registers the hit box without moving the layout cursor; this item advances it
        // to the next row.
        ImGui::Dummy(ImVec2(row.w, row.h));
      }
    }
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  return result;
}

}  // namespace tavi::ui
