#include "ui/popups.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdint>

#include "ui/buttons.h"
#include "ui/colour.h"
#include "ui/text.h"
#include "ui/ui_context.h"

namespace tavi::ui {

namespace {

constexpr int kPopupStyleVars = 7;
constexpr std::uint32_t kHeadingText = 0xFF8A8870;
constexpr std::uint32_t kDialogBackground = 0xFF1F2A15;
constexpr float kBodyWrap = 460.0f;
constexpr float kAnchorGap = 4.0f;    // between an anchor and its popup
constexpr float kWindowMargin = 4.0f;  // kept between a popup and the window's edges

// Opens the modal frame shared by both dialogs; true when it is shown.
bool beginDialog(const char* id) {
  centreNextModal();
  ImGui::PushStyleColor(ImGuiCol_PopupBg, ImGui::ColorConvertU32ToFloat4(toDrawColour(kDialogBackground)));
  bool shown = ImGui::BeginPopupModal(
      id, nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor();
  return shown;
}

}  // namespace

PopupStyle::PopupStyle(float padding, float rounding) {
  float s = currentScale();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(padding * s, padding * s));
  ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, rounding * s);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, rounding * s);
  ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, s);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8 * s, 4 * s));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6 * s, 4 * s));
  ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.0f, 0.5f));
}

PopupStyle::~PopupStyle() { ImGui::PopStyleVar(kPopupStyleVars); }

void openPopup(const char* id) { ImGui::OpenPopup(id); }
void closePopup() { ImGui::CloseCurrentPopup(); }
void endPopup() { ImGui::EndPopup(); }

Rect placePopup(const Rect& anchor, ImVec2 wanted, ImVec2 display, float gap, float margin) {
  const float roomX = std::max(display.x - 2 * margin, 0.0f);
  const float roomY = std::max(display.y - 2 * margin, 0.0f);
  Rect r{0.0f, 0.0f, std::clamp(wanted.x, 0.0f, roomX), std::clamp(wanted.y, 0.0f, roomY)};
  r.x = std::clamp(anchor.x, margin, std::max(display.x - margin - r.w, margin));
  const float below = display.y - margin - (anchor.y + anchor.h + gap);
  const float above = anchor.y - gap - margin;
  if (r.h <= below) {
    r.y = anchor.y + anchor.h + gap;
  } else if (r.h <= above) {
    r.y = anchor.y - gap - r.h;
  } else if (std::max(below, above) >= 0.5f * roomY) {
    // Shortened to the roomier side rather than over the anchor it belongs to.
    r.h = std::max(below, above);
    r.y = below >= above ? anchor.y + anchor.h + gap : margin;
  } else {
    r.y = std::clamp(anchor.y + anchor.h + gap, margin, std::max(display.y - margin - r.h, margin));
  }
  return r;
}

ImVec2 popupRoom() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float margin = kWindowMargin * currentScale();
  return ImVec2(std::max(display.x - 2 * margin, 0.0f), std::max(display.y - 2 * margin, 0.0f));
}

namespace {

// The window of an open popup, once it has been begun.
ImGuiWindow* openPopupWindow(ImGuiID id) {
  for (const ImGuiPopupData& popup : ImGui::GetCurrentContext()->OpenPopupStack)
    if (popup.PopupId == id) return popup.Window;
  return nullptr;
}

// The size a popup that sizes itself needs for all of its content as last
// laid out, whatever room it was given; 0 before it was first laid out.
ImVec2 wholeSize(const ImGuiWindow* w) {
  if (w == nullptr) return ImVec2(0.0f, 0.0f);
  const ImVec2 end(std::max(w->DC.CursorMaxPos.x, w->DC.IdealMaxPos.x), std::max(w->DC.CursorMaxPos.y, w->DC.IdealMaxPos.y));
  ImVec2 content(end.x - w->DC.CursorStartPos.x, end.y - w->DC.CursorStartPos.y);
  if (w->ContentSizeExplicit.x != 0.0f) content.x = w->ContentSizeExplicit.x;
  if (w->ContentSizeExplicit.y != 0.0f) content.y = w->ContentSizeExplicit.y;
  if (content.x <= 0.0f && content.y <= 0.0f) return ImVec2(0.0f, 0.0f);
  return ImVec2(content.x + 2 * w->WindowPadding.x, content.y + 2 * w->WindowPadding.y);
}

}  // namespace

void placeNextPopup(const char* id, const Rect& anchor, ImVec2 wanted, float gap) {
  const bool automatic = !(wanted.x > 0.0f) && !(wanted.y > 0.0f);
  ImVec2 size = automatic ? wholeSize(openPopupWindow(ImGui::GetID(id))) : wanted;
  const float margin = kWindowMargin * currentScale();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  Rect r = placePopup(anchor, size, display, gap, margin);
  if (automatic && r.h + 0.5f < size.y) {
    // Cut to its side: its rows scroll, and the scroll bar needs its own width.
    size.x += ImGui::GetStyle().ScrollbarSize;
    r = placePopup(anchor, size, display, gap, margin);
  }
  // Placed every frame, not only as it appears: the window may be resized
  // under an open popup.
  ImGui::SetNextWindowPos(ImVec2(r.x, r.y), ImGuiCond_Always);
  if (!automatic) {
    ImGui::SetNextWindowSize(ImVec2(r.w, r.h), ImGuiCond_Always);
  } else if (size.x > 0.0f || size.y > 0.0f) {
    // At most the room of the side it was placed on, not of the whole window.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(std::max(r.w, 1.0f), std::max(r.h, 1.0f)));
  } else {
    // Not laid out yet (hidden in the frame it opens): the window bounds it.
    const ImVec2 room = popupRoom();
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(std::max(room.x, 1.0f), std::max(room.y, 1.0f)));
  }
}

bool anchorInView(const Rect& anchor) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const bool given = anchor.w > 0.0f || anchor.h > 0.0f;  // an empty one was not drawn this frame
  return given && anchor.x < display.x && anchor.y < display.y && anchor.x + anchor.w > 0.0f &&
         anchor.y + anchor.h > 0.0f;
}

void closeOpenPopup(const char* id) {
  const ImGuiID popupId = ImGui::GetID(id);
  const ImVector<ImGuiPopupData>& stack = ImGui::GetCurrentContext()->OpenPopupStack;
  for (int level = 0; level < stack.Size; ++level) {
    if (stack[level].PopupId != popupId) continue;
    ImGui::ClosePopupToLevel(level, true);  // with whatever it opened over itself
    return;
  }
}

bool beginAnchoredPopup(const char* id, const Rect& anchor, ImVec2 size) {
  if (!ImGui::IsPopupOpen(id)) return false;
  if (!anchorInView(anchor)) {
    // Its control is out of the window: nothing would show what it belongs to.
    closeOpenPopup(id);
    return false;
  }
  placeNextPopup(id, anchor, size, kAnchorGap * currentScale());
  PopupStyle style(10.0f, 8.0f);  // shapes the popup window, not what it holds
  return ImGui::BeginPopup(id);
}

namespace {

constexpr std::uint32_t kHeldSubmenuKey = 0x4D484C44;  // 'MHLD'

// The submenu Escape closed last, while it is held shut; 0 for none.
struct HeldSubmenu {
  ImGuiID id = 0;
};

HeldSubmenu* heldSubmenu() {
  UiContext* ui = context();
  return ui != nullptr ? StateStore::get<HeldSubmenu>(ui->stateStore, kHeldSubmenuKey) : nullptr;
}

}  // namespace

void closePopupOnEscape() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (g.OpenPopupStack.empty() || !ImGui::IsKeyPressed(ImGuiKey_Escape, false)) return;
  if (ImGui::GetInputTextState(g.ActiveId) != nullptr) return;  // the field takes this Escape
  const ImGuiPopupData& top = g.OpenPopupStack.back();
  if (top.Window != nullptr && (top.Window->Flags & ImGuiWindowFlags_Modal) != 0) return;
  // A submenu opens on hover: under a resting pointer it would open again in
  // this very frame, and the next Escape would meet it instead of its menu.
  if (HeldSubmenu* held = heldSubmenu(); held != nullptr && top.Window != nullptr)
    held->id = (top.Window->Flags & ImGuiWindowFlags_ChildMenu) != 0 ? top.PopupId : 0;
  ImGui::ClosePopupToLevel(g.OpenPopupStack.Size - 1, true);
}

bool submenuHeldShut(ImGuiID id) {
  const HeldSubmenu* held = heldSubmenu();
  return held != nullptr && id != 0 && held->id == id;
}

void releaseSubmenu(ImGuiID id) {
  if (HeldSubmenu* held = heldSubmenu(); held != nullptr && held->id == id) held->id = 0;
}

void centreNextModal() {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ImVec2 room = popupRoom();
  const float s = currentScale();
  // Placed again every frame: a dialog left where it opened would lie off a
  // window made smaller under it, its buttons out of reach. Never wider or
  // taller than the window leaves room for.
  ImGui::SetNextWindowPos(ImVec2(0.5f * display.x, 0.45f * display.y), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  const float widest = std::min(520 * s, room.x);
  ImGui::SetNextWindowSizeConstraints(ImVec2(std::min(300 * s, widest), 0.0f),
                                      ImVec2(widest, std::min(0.8f * display.y, room.y)));
}

void headingLine(std::string_view text, TextRole role) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  RoleFont font(role);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(toDrawColour(kHeadingText)));
  ImGui::TextUnformatted(upper.data(), upper.data() + upper.size());
  ImGui::PopStyleColor();
}

void dialogHeading(std::string_view title, std::string_view body) {
  headingLine(title, TextRole::Title);
  if (body.empty()) return;
  RoleFont font(TextRole::Body);
  // Wrapped within the widest dialog the window has room for.
  const float wrap = std::min(kBodyWrap * currentScale(), popupRoom().x - 2 * ImGui::GetStyle().WindowPadding.x);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(wrap, 1.0f));
  ImGui::TextUnformatted(body.data(), body.data() + body.size());
  ImGui::PopTextWrapPos();
}

int dialogButtons(const char* accept, const char* cancel) {
  float s = currentScale();
  ImGui::Dummy(ImVec2(0.0f, 4 * s));
  float w = 84 * s, h = 24 * s, gap = 8 * s;
  ImVec2 origin = ImGui::GetCursorScreenPos();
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
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(span, h));
  if (cancelled) return 2;
  return accepted ? 1 : 0;
}

DialogResult confirmDialog(const char* id, std::string_view title, std::string_view body, const char* accept,
                           const char* cancel, ConfirmKind kind) {
  if (!ImGui::IsPopupOpen(id)) return DialogResult::Closed;
  PopupStyle style(12.0f, 8.0f);
  if (!beginDialog(id)) return DialogResult::Closed;
  dialogHeading(title, body);
  int pressed = dialogButtons(accept, cancel);
  DialogResult result = pressed == 1   ? DialogResult::Accepted
                        : pressed == 2 ? DialogResult::Cancelled
                                       : DialogResult::Open;
  // A key pressed to go on with something else must never throw work away.
  const bool destructive = kind == ConfirmKind::Destructive;
  const bool enter = ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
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
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
    ImGui::SetNextItemWidth(-FLT_MIN);
    std::string scratch;
    if (ImGui::InputText("##text", text != nullptr ? text : &scratch, ImGuiInputTextFlags_EnterReturnsTrue))
      result = DialogResult::Accepted;
  }
  int pressed = dialogButtons(accept, "Cancel");
  if (pressed == 1) result = DialogResult::Accepted;
  if (pressed == 2 || ImGui::IsKeyPressed(ImGuiKey_Escape, false)) result = DialogResult::Cancelled;
  if (result != DialogResult::Open) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return result;
}

}  // namespace tavi::ui
