#include "ui/popups/tooltip.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/popups/number_entry_popup.h"

namespace tavi::ui {

namespace {

constexpr float kPaddingX = 8.0f;
constexpr float kPaddingY = 5.0f;
constexpr float kRounding = 4.0f;
constexpr float kWrapAt = 320.0f;  // from the tooltip's left edge
// Kept free around the tooltip's frame besides ImGui's safe area, so its
// border never meets the window's edge.
constexpr float kEdgeSlack = 2.0f;

float linesHeight(std::string_view line, float wrapWidth) {
  return ImGui::CalcTextSize(line.data(), line.data() + line.size(), false, wrapWidth).y;
}

std::string moreLine(std::size_t count) { return "... and " + std::to_string(count) + " more"; }

// Where the tooltip goes: beside the pointer as ImGui places it, where it
// fits there. Where it fits on no side (a small window, a tall list) ImGui
// puts it at the pointer for the window's edges to cut; it goes inside the
// window instead, over the pointer if need be.
void placeInside(const ImVec2& size, const ImRect& outer) {
  const ImVec2 pointer = ImGui::GetIO().MousePos;
  const float cursor = ImGui::GetStyle().MouseCursorScale;
  const ImRect avoid(pointer.x - 16.0f, pointer.y - 8.0f, pointer.x + 24.0f * cursor, pointer.y + 24.0f * cursor);
  ImGuiDir side = ImGuiDir_None;
  ImGui::FindBestWindowPosForPopupEx(pointer, size, &side, outer, avoid, ImGuiPopupPositionPolicy_Tooltip);
  if (side != ImGuiDir_None) return;
  const float x = std::clamp(avoid.Max.x, outer.Min.x, std::max(outer.Max.x - size.x, outer.Min.x));
  const float y = std::clamp(avoid.Max.y, outer.Min.y, std::max(outer.Max.y - size.y, outer.Min.y));
  ImGui::SetNextWindowPos(ImVec2(x, y));
}

}  // namespace

bool tooltipsAllowed() {
  // The text field's own key focus counts in the frame it starts, before
  // ImGui's WantTextInput catches up with it.
  const bool fieldActive = ImGui::GetInputTextState(ImGui::GetActiveID()) != nullptr;
  return !numberEntryShown() && !ImGui::GetIO().WantTextInput && !fieldActive;
}

std::string fitTooltipLines(std::string_view text, float room, float wrapWidth, std::size_t keepLines) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  float total = 0.0f;
  std::vector<float> heights;
  heights.reserve(lines.size());
  for (std::string_view line : lines) total += heights.emplace_back(linesHeight(line, wrapWidth));
  if (total <= room || lines.size() <= keepLines) return std::string(text);

  // Room for the count, measured with the most it can say.
  const float countLine = linesHeight(moreLine(lines.size()), wrapWidth);
  float used = countLine;
  std::size_t shown = 0;
  for (; shown < lines.size(); ++shown) {
    if (shown >= keepLines && used + heights[shown] > room) break;
    used += heights[shown];
  }
  std::string out;
  for (std::size_t i = 0; i < shown; ++i) (out += lines[i]) += '\n';
  return out + moreLine(lines.size() - shown);
}

void hint(std::string_view text, std::size_t keepLines) {
  if (text.empty() || !tooltipsAllowed() || !ImGui::IsItemHovered(ImGuiHoveredFlags_ForTooltip)) return;
  const float s = currentScale();
  const ImVec2 padding(kPaddingX * s, kPaddingY * s);
  // The tooltip stays inside the window's safe area: its lines wrap at the
  // window's width where that is narrower than they usually are, and a text
  // too tall shows what fits and counts the rest.
  const ImRect outer = ImGui::GetPopupAllowedExtentRect(nullptr);
  const float slack = kEdgeSlack * s;
  const float wrapWidth = std::max(std::min(kWrapAt * s - padding.x, outer.GetWidth() - 2.0f * (padding.x + slack)), 1.0f);
  const float room = outer.GetHeight() - 2.0f * (padding.y + slack);
  std::string shown;
  ImVec2 size;
  {
    RoleFont font(TextRole::Body);
    shown = fitTooltipLines(text, room, wrapWidth, keepLines);
    const ImVec2 textSize = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size(), false, wrapWidth);
    size = ImVec2(textSize.x + 2.0f * padding.x, textSize.y + 2.0f * padding.y);
  }
  placeInside(size, outer);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kRounding * s);
  if (ImGui::BeginTooltip()) {
    {
      RoleFont font(TextRole::Body);
      ImGui::PushTextWrapPos(padding.x + wrapWidth);
      ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
      ImGui::PopTextWrapPos();
    }
    ImGui::EndTooltip();
  }
  ImGui::PopStyleVar(2);
}

}  // namespace tavi::ui
