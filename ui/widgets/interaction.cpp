#include "ui/widgets/interaction.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ui/context/ui_context.h"
#include "ui/popups/tooltip.h"

namespace tavi::ui {

namespace {

// Movement beyond this many pixels (at 100 % scale) on either axis turns a
// press into a drag; anything less still counts as a click.
constexpr float kDragThreshold = 3.0f;

// Slots of an item's state in the window's ImGui storage.
enum StateSlot : int { SlotActive, SlotDragging, SlotAxis, SlotPrevX, SlotPrevY, SlotModifiers, SlotLatch };
enum ModifierBit : int { ModShift = 1, ModAlt = 2, ModCtrl = 4 };

ImGuiID slotKey(ImGuiID id, int slot) { return ImHashData(&slot, sizeof(slot), id); }

ImRect hitBox(const InteractSpec& spec, float slop) {
  const Rect& r = spec.rect;
  float band = std::max(2.0f * slop, 0.0f);
  switch (spec.kind) {
    case InteractKind::Point:
      return ImRect(spec.point.x - slop, spec.point.y - slop, spec.point.x - slop + band, spec.point.y - slop + band);
    case InteractKind::VerticalLine:
      return ImRect(spec.point.x - slop, r.y, spec.point.x - slop + band, r.y + std::max(r.h, 0.0f));
    case InteractKind::HorizontalLine:
      return ImRect(r.x, spec.point.y - slop, r.x + std::max(r.w, 0.0f), spec.point.y - slop + band);
    default:
      return ImRect(r.x, r.y, r.x + r.w, r.y + r.h);
  }
}

ImGuiMouseCursor cursorFor(const InteractSpec& spec) {
  if (spec.cursor >= 0) return spec.cursor;
  switch (spec.kind) {
    case InteractKind::Point:
      return ImGuiMouseCursor_Hand;
    case InteractKind::VerticalLine:
      return ImGuiMouseCursor_ResizeEW;
    case InteractKind::HorizontalLine:
      return ImGuiMouseCursor_ResizeNS;
    default:
      return ImGuiMouseCursor_Arrow;
  }
}

// Follows a running gesture: deltas since the press and since last frame,
// the drag threshold and the axis lock.
void track(ImGuiStorage* storage, ImGuiID id, Interaction& out, float scale) {
  int modifiers = storage->GetInt(slotKey(id, SlotModifiers), 0);
  out.shift = (modifiers & ModShift) != 0;
  out.alt = (modifiers & ModAlt) != 0;
  out.ctrl = (modifiers & ModCtrl) != 0;

  const ImVec2 mouse = out.pointer;
  ImVec2 total(mouse.x - out.pressPos.x, mouse.y - out.pressPos.y);
  bool dragging = storage->GetBool(slotKey(id, SlotDragging), false);
  auto axis = static_cast<DragAxis>(storage->GetInt(slotKey(id, SlotAxis), 0));
  if (!dragging && std::max(std::fabs(total.x), std::fabs(total.y)) > kDragThreshold * scale) {
    dragging = true;
    if (axis == DragAxis::Dominant)
      axis = std::fabs(total.x) >= std::fabs(total.y) ? DragAxis::Horizontal : DragAxis::Vertical;
    storage->SetBool(slotKey(id, SlotDragging), true);
    storage->SetInt(slotKey(id, SlotAxis), static_cast<int>(axis));
  }
  switch (axis) {
    case DragAxis::Horizontal:
      total.y = 0.0f;
      break;
    case DragAxis::Vertical:
      total.x = 0.0f;
      break;
    case DragAxis::Dominant:
      total = ImVec2(0.0f, 0.0f);
      break;  // undecided until the threshold
    default:
      break;
  }
  ImVec2 previous(storage->GetFloat(slotKey(id, SlotPrevX), 0.0f), storage->GetFloat(slotKey(id, SlotPrevY), 0.0f));
  out.totalDelta = total;
  out.frameDelta = ImVec2(total.x - previous.x, total.y - previous.y);
  storage->SetFloat(slotKey(id, SlotPrevX), total.x);
  storage->SetFloat(slotKey(id, SlotPrevY), total.y);
  out.axis = axis;
  out.dragging = dragging;
}

}  // namespace

Interaction interact(const char* id, const InteractSpec& spec) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  ImGuiID itemId = window->GetID(id);
  float scale = currentScale();
  ImRect box = hitBox(spec, spec.slop * scale);

  Interaction out;
  ImGui::ItemAdd(box, itemId, nullptr, 0);
  ImGui::ButtonBehavior(box, itemId, &out.hovered, &out.held, ImGuiButtonFlags_MouseButtonLeft);

  const ImGuiIO& io = ImGui::GetIO();
  // One gesture per button: while the left button is down (or comes up this
  // frame) a right press belongs to no control, so no drag is ended by a box
  // or a menu, and nothing is removed from under the pointer.
  const bool leftBusy = io.MouseDown[ImGuiMouseButton_Left] || io.MouseReleased[ImGuiMouseButton_Left];
  out.rightClicked = out.hovered && !leftBusy && ImGui::IsMouseClicked(ImGuiMouseButton_Right, false);
  out.wheel = out.hovered ? io.MouseWheel : 0.0f;
  out.pressPos = io.MouseClickedPos[ImGuiMouseButton_Left];
  // A frame may know no pointer: Dear ImGui forgets it when the window loses
  // the focus, and that frame ends a held gesture. It ends where the pointer
  // was last seen, not at a coordinate of minus infinity.
  out.pointer = ImGui::IsMousePosValid(&io.MousePos) ? io.MousePos : GImGui->MouseLastValidPos;

  ImGuiStorage* storage = &window->StateStorage;
  bool active = storage->GetBool(slotKey(itemId, SlotActive), false);
  bool latch = storage->GetBool(slotKey(itemId, SlotLatch), false);
  if (out.held && !active) {
    if (!latch) {
      if (io.MouseClickedCount[ImGuiMouseButton_Left] == 2) {
        // The second press of a double click is its own event: it opens
        // editors, and neither starts a drag nor ends in a click.
        out.doubleClicked = true;
        latch = true;
      } else {
        out.pressed = true;
        int modifiers = (io.KeyShift ? ModShift : 0) | (io.KeyAlt ? ModAlt : 0) | (io.KeyCtrl ? ModCtrl : 0);
        storage->SetBool(slotKey(itemId, SlotDragging), false);
        storage->SetInt(slotKey(itemId, SlotAxis), static_cast<int>(spec.axis));
        storage->SetFloat(slotKey(itemId, SlotPrevX), 0.0f);
        storage->SetFloat(slotKey(itemId, SlotPrevY), 0.0f);
        storage->SetInt(slotKey(itemId, SlotModifiers), modifiers);
        storage->SetBool(slotKey(itemId, SlotActive), true);
        track(storage, itemId, out, scale);
      }
    }
  } else if (out.held && active) {
    track(storage, itemId, out, scale);
  } else if (!out.held && active) {
    track(storage, itemId, out, scale);
    out.released = true;
    out.clicked = !out.dragging;
    storage->SetBool(slotKey(itemId, SlotActive), false);
  }
  storage->SetBool(slotKey(itemId, SlotLatch), out.held ? latch : false);

  if (out.hovered || out.held) ImGui::SetMouseCursor(cursorFor(spec));
  // hint keeps it away while a box or field takes the keys.
  if (spec.tooltip != nullptr && out.hovered && !out.held) hint(spec.tooltip);
  return out;
}

float flashAmount(ImGuiID id, float duration) {
  UiContext* ui = context();
  auto found = ui->flashTimes.find(id);
  if (found == ui->flashTimes.end()) return 0.0f;
  double elapsed = ImGui::GetTime() - found->second;
  if (elapsed >= duration || elapsed < 0.0) {
    ui->flashTimes.erase(found);
    return 0.0f;
  }
  float left = 1.0f - static_cast<float>(elapsed / duration);
  return left * left;
}

}  // namespace tavi::ui
