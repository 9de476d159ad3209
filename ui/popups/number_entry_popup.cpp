#include "ui/popups/number_entry_popup.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ui/colour.h"
#include "ui/context/text_style.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {

namespace {

constexpr float kWidth = 96.0f;
constexpr float kEntryHeight = 24.0f;
constexpr float kEntryGap = 8.0f;
constexpr float kMonoSize = 12.0f;
// Focus set in the opening frame lands a frame or two later; until then an
// inactive field must not read as "clicked away".
constexpr std::uint32_t kFocusGraceFrames = 3;
// Pixels past the owner's clip rectangle an anchor may lie and still count as seen.
constexpr float kEntryEdgeSlack = 1.0f;
// A control whose size changed by less than this is taken as the same one.
constexpr float kSizeSlack = 0.5f;

constexpr const char* kFieldId = "##value";

constexpr std::uint32_t kBackground = 0xFF202C19;
constexpr std::uint32_t kEntryBorder = 0xFF5A8A1A;

}  // namespace

void openNumberEntry(const char* id, ImVec2 anchor, Param& param) {
  NumberEntryState& slot = context()->numberEntry;
  // Each opening gets a field of its own: one still active from the entry
  // this one replaces would keep that entry's text and hand it to this one.
  ++slot.opening;
  slot.id = ImGui::GetID(id);
  slot.drawnFrame = -1;
  slot.anchorX = anchor.x;
  slot.anchorY = anchor.y;
  slot.frame = 0;
  slot.controlX = slot.controlY = slot.controlW = slot.controlH = 0.0f;
  slot.displayW = ImGui::GetIO().DisplaySize.x;
  slot.displayH = ImGui::GetIO().DisplaySize.y;
  std::string text = param.format(param.value());
  std::size_t n = std::min(text.size(), sizeof slot.text - 1);
  // Labels may be UTF-8; never leave half a character at the cut.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0u) == 0x80u) --n;
  std::memcpy(slot.text, text.data(), n);
  slot.text[n] = '\0';
}

float numberEntryDrop() { return (kEntryGap + kEntryHeight) * currentScale(); }

bool numberEntryShown() {
  const NumberEntryState& slot = context()->numberEntry;
  return slot.id != 0 && slot.drawnFrame >= ImGui::GetFrameCount() - 1;
}

namespace {

// Whether the box still stands by what it was opened over, moving its anchor
// along with a control that moved. Without a control, the window's size must
// be the one it opened at: a resize moves things without telling the box.
bool stillWithItsControl(NumberEntryState& slot, const Rect* control) {
  if (control == nullptr) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    return std::fabs(display.x - slot.displayW) <= kSizeSlack && std::fabs(display.y - slot.displayH) <= kSizeSlack;
  }
  if (!(control->w > 0.0f || control->h > 0.0f)) return false;  // not drawn this frame
  const bool known = slot.controlW > 0.0f || slot.controlH > 0.0f;
  if (known && (std::fabs(control->w - slot.controlW) > kSizeSlack || std::fabs(control->h - slot.controlH) > kSizeSlack))
    return false;
  if (known) {
    slot.anchorX += control->x - slot.controlX;
    slot.anchorY += control->y - slot.controlY;
  }
  slot.controlX = control->x;
  slot.controlY = control->y;
  slot.controlW = control->w;
  slot.controlH = control->h;
  return true;
}

DialogResult runEntry(const char* id, Param& param, const Rect* control) {
  UiContext* ui = context();
  NumberEntryState& slot = ui->numberEntry;
  if (slot.id == 0 || slot.id != ImGui::GetID(id)) return DialogResult::Closed;

  // A box is typed into only where it is seen: one its owner stopped drawing
  // (a drawer row gone, a page left), or whose control was resized or
  // scrolled out of the owner's view, is cancelled before it takes a key.
  const int thisFrame = ImGui::GetFrameCount();
  const bool skipped = slot.frame > 0 && slot.drawnFrame != thisFrame - 1 && slot.drawnFrame != thisFrame;
  const bool kept = !skipped && stillWithItsControl(slot, control);
  // Handles at a view's very edge (a trim at the end) count as inside it.
  ImRect view = ImGui::GetCurrentWindow()->ClipRect;
  view.Expand(kEntryEdgeSlack);
  if (!kept || !view.Contains(ImVec2(slot.anchorX, slot.anchorY))) {
    slot.id = 0;
    return DialogResult::Cancelled;
  }
  slot.drawnFrame = thisFrame;

  float s = currentScale();
  // Under the anchor point, or over it where the window leaves no room below;
  // always wholly inside the window.
  const Rect at = placePopup(Rect{slot.anchorX - kWidth * 0.5f * s, slot.anchorY, kWidth * s, 0.0f},
                             ImVec2(kWidth * s, kEntryHeight * s), ImGui::GetIO().DisplaySize, kEntryGap * s, 4 * s);
  ImGui::SetNextWindowPos(ImVec2(at.x, at.y));
  ImGui::SetNextWindowSize(ImVec2(kWidth * s, kEntryHeight * s));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4 * s);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6 * s, 6 * s));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(toDrawColour(kBackground)));
  ImGui::PushStyleColor(ImGuiCol_Border, ImGui::ColorConvertU32ToFloat4(toDrawColour(kEntryBorder)));
  ImGui::Begin("##tavi.numberEntry", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
  ImGui::PushFont(fontFor(ui->fonts, FontRole::Mono), std::max(1.0f, kMonoSize * s) / ui->displayScale);
  if (slot.frame == 0) ImGui::SetKeyboardFocusHere();
  ImGui::SetNextItemWidth(-FLT_MIN);
  ImGui::PushID(static_cast<int>(slot.opening));
  bool entered = ImGui::InputText(kFieldId, slot.text, sizeof slot.text,
                                  ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
  bool deactivated = ImGui::IsItemDeactivated();
  bool active = ImGui::IsItemActive();
  ImGui::PopID();
  ImGui::PopFont();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(4);

  DialogResult result = DialogResult::Open;
  if (entered) {
    std::optional<float> typed = param.parse(slot.text);
    if (typed) {
      param.beginEdit();
      param.setValue(param.spec().clamp(*typed));
      param.endEdit();
      result = DialogResult::Accepted;
    } else {
      result = DialogResult::Cancelled;
    }
  } else if (deactivated || (!active && slot.frame >= kFocusGraceFrames)) {
    result = DialogResult::Cancelled;
  }
  ++slot.frame;
  if (result != DialogResult::Open) slot.id = 0;
  return result;
}

}  // namespace

DialogResult numberEntry(const char* id, Param& param) { return runEntry(id, param, nullptr); }

DialogResult numberEntry(const char* id, Param& param, const Rect& control) { return runEntry(id, param, &control); }

}  // namespace tavi::ui
