#pragma once

// ui/widgets: the controls a view is built from, each over this pointer
// interaction: buttons, boxes, lists, the scroll bar, text fields, value drags,
// waveform and curve views, panels, the page rail, drop zones, modal dialogs
// and links. It uses popups, the platform layer (a link opens in the shell),
// draw, the context and the top of ui/.

#include <imgui.h>

#include <cstdint>

#include "ui/rect.h"

namespace tavi::ui {

// The hit shape of an interactive item; values above Box act as Box.
enum class InteractKind : std::uint32_t { Point = 0, VerticalLine = 1, HorizontalLine = 2, Box = 3 };

// Which movement a drag reports. Dominant locks to the axis of the first
// movement past the drag threshold.
enum class DragAxis : std::uint32_t { Free = 0, Horizontal = 1, Vertical = 2, Dominant = 3 };

// What an interactive item looks like to the pointer.
struct InteractSpec {
  InteractKind kind = InteractKind::Box;
  ImVec2 point{};     // handle position of points and lines
  Rect rect;          // span of a line, or the whole area of a Box
  float slop = 8.0f;  // half the hit band around a point or line, at 100 % scale
  DragAxis axis = DragAxis::Free;
  std::int32_t cursor = -1;  // ImGuiMouseCursor, or -1 to choose by kind
  const char* tooltip = nullptr;
};

// What the pointer did to an item this frame.
struct Interaction {
  bool hovered = false;
  bool held = false;
  bool pressed = false;   // a gesture began this frame
  bool released = false;  // a gesture ended this frame
  bool dragging = false;  // the gesture has moved past the threshold
  bool clicked = false;   // the gesture ended without dragging
  bool doubleClicked = false;
  bool rightClicked = false;  // hovered, and the right button pressed this frame while the left is up
  DragAxis axis = DragAxis::Free;
  ImVec2 frameDelta{};  // movement since the previous frame, axis-filtered
  ImVec2 totalDelta{};  // movement since the press, axis-filtered
  ImVec2 pressPos{};
  ImVec2 pointer{};    // where the pointer is this frame; on the release frame, where the button came up
  bool shift = false;  // modifiers as they were at the press
  bool alt = false;
  bool ctrl = false;
  float wheel = 0.0f;  // vertical wheel this frame while hovered; an item that acts on it takes it (ui::takeWheel)
};

// Whether a gesture has movement to apply this frame. The frame that ends it
// counts too: the last move and the release often arrive together, and a
// drag that skipped that frame would stop short of where the button came up.
inline bool dragMoved(const Interaction& in) {
  return (in.held || in.released) && (in.frameDelta.x != 0.0f || in.frameDelta.y != 0.0f);
}

// Registers an item under `id` in the current ID scope and runs its pointer
// behaviour for this frame: left-button gestures with a drag threshold and
// axis locking, double and right clicks, the wheel, cursor and tooltip.
Interaction interact(const char* id, const InteractSpec& spec);

// Fading highlight of an id: 1 when it started, falling to 0 over `duration`
// seconds; 0 when nothing was started for it.
float flashAmount(ImGuiID id, float duration);

}  // namespace tavi::ui
