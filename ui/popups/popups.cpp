#include "ui/popups/popups.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"

namespace tavi::ui {

namespace {

constexpr int kPopupStyleVars = 7;
constexpr std::uint32_t kHeadingText = 0xFF8A8870;
constexpr float kAnchorGap = 4.0f;    // between an anchor and its popup
constexpr float kWindowMargin = 4.0f;  // kept between a popup and the window's edges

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

}  // namespace tavi::ui
