/*
 * Builds two modal dialogs, a question and a text entry, on ImGui popups. Neither opens itself:
 * the popup must already be open under the same id, and the function is then called every frame,
 * returning Closed while it is not. Button and key presses are gathered into one result, and any
 * result but Open closes the popup in that same frame, so the caller sees an answer once and must
 * act on it then.
 */
#include "ui/widgets/dialogs.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/widgets/buttons.h"

namespace tavi::ui {

namespace {

constexpr std::uint32_t kDialogBackground = 0xFF1F2A15;
constexpr float kBodyWrap = 460.0f;

// Opens the modal frame shared by both dialogs; true when it is shown.
bool beginDialog(const char* id) {
  centreNextModal();
  ImGui::PushStyleColor(ImGuiCol_PopupBg, ImGui::ColorConvertU32ToFloat4(toDrawColour(kDialogBackground)));
  bool shown = ImGui::BeginPopupModal(
      id, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  // ImGui reads the popup background when the window begins, so the colour can be popped at once,
  // whether or not the dialog is shown.
  ImGui::PopStyleColor();
  return shown;
}

}  // namespace

void dialogHeading(std::string_view title, std::string_view body) {
  headingLine(title, TextRole::Title);
  if (body.empty()) return;
  RoleFont font(TextRole::Body);
  // Wrapped within the widest dialog the window has room for.
  const float wrap = std::min(kBodyWrap * currentScale(), popupRoom().x - 2 * ImGui::GetStyle().WindowPadding.x);
  // The wrap position is local to the window, hence the added cursor position. The floor of 1 px
  // keeps it right of the cursor when the window leaves no room.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(wrap, 1.0f));
  ImGui::TextUnformatted(body.data(), body.data() + body.size());
  ImGui::PopTextWrapPos();
}

int dialogButtons(const char* accept, const char* cancel) {
  float s = currentScale();
  ImGui::Dummy(ImVec2(0.0f, 4 * s));
  float w = 84 * s, h = 24 * s, gap = 8 * s;
  ImVec2 origin = ImGui::GetCursorScreenPos();
  // At least both buttons and their gap, 176 px at scale 1, so a dialog with little text still
  // grows wide enough for them.
  float span = std::max(2 * w + gap, ImGui::GetContentRegionAvail().x);
  float right = origin.x + span;
  ButtonStyle style;
  style.kind = ButtonKind::Accent;
  style.align = Align::Centre;
  bool accepted = button("##accept", Rect{right - w, origin.y, w, h}, accept ? accept : "", style);
  bool cancelled = false;
  if (cancel != nullptr) {
    style.kind = ButtonKind::Plain;
    cancelled = button("##cancel", Rect{right - 2 * w - gap, origin.y, w, h}, cancel, style);
  }
  // Returns to the row's start and reserves it as one item, so the auto-sized window makes room
  // for it whatever the buttons did to the cursor.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(span, h));
  if (cancelled) return 2;
  return accepted ? 1 : 0;
}

DialogResult confirmDialog(const char* id, std::string_view title, std::string_view body, const char* accept,
                           const char* cancel, ConfirmKind kind) {
  if (!ImGui::IsPopupOpen(id)) return DialogResult::Closed;
  PopupStyle style(12.0f, 8.0f);
  // EndPopup may only follow a begin that returned true, so this path leaves without it.
  if (!beginDialog(id)) return DialogResult::Closed;
  dialogHeading(title, body);
  int pressed = dialogButtons(accept, cancel);
  DialogResult result = pressed == 1   ? DialogResult::Accepted
                        : pressed == 2 ? DialogResult::Cancelled
                                       : DialogResult::Open;
  // A key pressed to go on with something else must never throw work away.
  const bool destructive = kind == ConfirmKind::Destructive;
  // Key repeat is off, so a key held down since an earlier frame does not answer the dialog.
  const bool enter = ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
  // Keys are read after the buttons and replace their result; Enter is tested before Escape.
  if (enter && !destructive)
    result = DialogResult::Accepted;
  else if (ImGui::IsKeyPressed(ImGuiKey_Escape, false))
    result = cancel != nullptr || destructive ? DialogResult::Cancelled : DialogResult::Accepted;
  if (result != DialogResult::Open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return result;
}

DialogResult textEntryDialog(const char* id, std::string_view title, std::string_view body, std::string* text,
                             const char* accept) {
  if (!ImGui::IsPopupOpen(id)) return DialogResult::Closed;
  PopupStyle style(12.0f, 8.0f);
  if (!beginDialog(id)) return DialogResult::Closed;
  dialogHeading(title, body);
  DialogResult result = DialogResult::Open;
  {
    RoleFont font(TextRole::Body);
    // Focus goes to the next item, so this stands before the field. Asking only on the first frame
    // lets the user move the focus away later.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(-FLT_MIN);
    std::string scratch;
    // With this flag the field returns true on Enter rather than on every edit.
    if (ImGui::InputText("##text", text != nullptr ? text : &scratch, ImGuiInputTextFlags_EnterReturnsTrue))
      result = DialogResult::Accepted;
  }
  int pressed = dialogButtons(accept, "Cancel");
  if (pressed == 1) result = DialogResult::Accepted;
  // Tested last, so cancelling wins over accepting in the same frame.
  if (pressed == 2 || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) result = DialogResult::Cancelled;
  if (result != DialogResult::Open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return result;
}

}  // namespace tavi::ui
