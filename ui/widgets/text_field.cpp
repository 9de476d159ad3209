/*
 * Wraps ImGui's single-line text input in the application's colours, sizes and fonts, and reduces
 * its item state to one TextFieldResult per frame. textField() places the box, pushes the style,
 * runs the input, reads the item's state and pops the style again. The state queries refer to the
 * last submitted item, so no other item may come between the input and them.
 */
#include "ui/widgets/text_field.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/popups/tooltip.h"

namespace tavi::ui {

namespace {

constexpr float kNaturalWidth = 200.0f;
constexpr float kFieldHeight = 24.0f;
constexpr float kCompactFieldHeight = 18.0f;

constexpr std::uint32_t kFieldFill = 0xFF202C19;
constexpr std::uint32_t kFieldBorder = 0xFF2A3520;
constexpr std::uint32_t kPlaceholder = 0xFF5D5F4A;
constexpr std::uint32_t kFocusRing = 0xFF5A8A1A;

ImVec4 styleColour(std::uint32_t argb) { return ImGui::ColorConvertU32ToFloat4(toDrawColour(argb)); }

}  // namespace

TextFieldResult textField(const char* id, const Rect& area, std::string* text, const TextFieldStyle& style) {
  float h = (style.compact ? kCompactFieldHeight : kFieldHeight) * currentScale();
  ItemBox item(area, style.width, kNaturalWidth * currentScale(), h, style.align, Align::Centre);
  const Rect& box = item.rect;
  float s = currentScale();
  TextRole role = style.mono ? TextRole::Mono : style.compact ? TextRole::Small : TextRole::Body;
  float roleSize = textStyle(role).size;

  ImGui::SetCursorScreenPos(ImVec2(box.x, box.y));
  ImGui::SetNextItemWidth(box.w);
  // ImGui makes the input as high as its font plus twice the padding, so the padding fills what
  // the box leaves: a 24 px box with a 14 px font gets 5 above and below. roleSize is unscaled,
  // hence the factor s.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6 * s, std::max(0.0f, (box.h - roleSize * s) * 0.5f)));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, s);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, styleColour(kFieldFill));
  ImGui::PushStyleColor(ImGuiCol_Border, styleColour(kFieldBorder));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, styleColour(kPlaceholder));
  // Read before the field runs: the field itself takes the key.
  bool escape = ImGui::IsKeyPressed(ImGuiKey_Escape, false);

  std::string label = std::string("##") + id;
  // With this flag the input returns true only on Enter, not on each edit, so edits are picked up
  // through IsItemEdited() below.
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue;
  if (style.numeric) flags |= ImGuiInputTextFlags_CharsDecimal;
  std::string scratch;
  // A null text still gives a working field, but what is typed goes into a string that ends with
  // this call.
  std::string* target = text != nullptr ? text : &scratch;
  bool entered;
  {
    RoleFont font(role);
    entered = style.placeholder != nullptr ? ImGui::InputTextWithHint(label.c_str(), style.placeholder, target, flags)
                                           : ImGui::InputText(label.c_str(), target, flags);
  }
  TextFieldResult result = TextFieldResult::Idle;
  // The order matters: Enter also deactivates the field, so testing that first would report a
  // commit as Left. Leaving in turn goes before an edit in the same frame.
  if (entered)
    result = TextFieldResult::Committed;
  else if (ImGui::IsItemDeactivated())
    result = escape ? TextFieldResult::Cancelled : TextFieldResult::Left;
  else if (ImGui::IsItemEdited())
    result = TextFieldResult::Edited;

  if (ImGui::IsItemActive())
    ImGui::GetWindowDrawList()->AddRect(ImVec2(box.x, box.y), ImVec2(box.x + box.w, box.y + box.h),
                                        toDrawColour(kFocusRing), 4 * s, 0, s);
  if (style.tooltip != nullptr) hint(style.tooltip);
  // Both counts must match the pushes above, or the style would leak into later widgets.
  ImGui::PopStyleColor(3);
  ImGui::PopStyleVar(3);
  return result;
}

}  // namespace tavi::ui
