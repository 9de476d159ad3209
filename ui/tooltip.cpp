#include "ui/tooltip.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "ui/number_entry.h"
#include "ui/text.h"
#include "ui/ui_context.h"

namespace tavi::ui {

namespace {

constexpr float kPaddingX = 8.0f;
constexpr float kPaddingY = 5.0f;
constexpr float kRounding = 4.0f;
constexpr float kWrapAt = 320.0f;  // from the tooltip's left edge
// Kept free above and below the tooltip's frame besides ImGui's safe area,
// so its border never meets the window's edge.
constexpr float kEdgeSlack = 2.0f;

float linesHeight(std::string_view line, float wrapWidth) {
  return ImGui::CalcTextSize(line.data(), line.data() + line.size(), false, wrapWidth).y;
}

std::string moreLine(std::size_t count) { return "... and " + std::to_string(count) + " more"; }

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
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kPaddingX * s, kPaddingY * s));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, kRounding * s);
  if (ImGui::BeginTooltip()) {
    {
      RoleFont font(TextRole::Body);
      // ImGui keeps a tooltip inside the window only while it is no taller
      // than the window's safe area: what does not fit is counted instead.
      const ImGuiStyle& style = ImGui::GetStyle();
      const float room = ImGui::GetMainViewport()->Size.y - 2.0f * style.DisplaySafeAreaPadding.y -
                         2.0f * (kPaddingY + kEdgeSlack) * s;
      const float wrapWidth = ImGui::CalcWrapWidthForPos(ImGui::GetCursorScreenPos(), kWrapAt * s);
      const std::string shown = fitTooltipLines(text, room, wrapWidth, keepLines);
      ImGui::PushTextWrapPos(kWrapAt * s);
      ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
      ImGui::PopTextWrapPos();
    }
    ImGui::EndTooltip();
  }
  ImGui::PopStyleVar(2);
}

}  // namespace tavi::ui
