#pragma once

// A record of the press targets the views laid out in one frame: handles
// with their catch radius and controls with their box. Off unless a test
// turns it on; each frame's first target replaces the last frame's list.
#include <imgui.h>

#include <cstddef>
#include <span>

#include "ui/rect.h"

namespace tavi::ui {

enum class PressTargetKind { Handle, Control };

struct PressTarget {
  const void* owner = nullptr;  // the view that laid it out
  const char* view = "";        // its kind, e.g. "amp"
  const char* name = "";        // the handle's or control's own name
  int index = 0;                // its number within the view
  int param = -1;               // the parameter it edits, where the view knows it
  PressTargetKind kind = PressTargetKind::Control;
  ImVec2 centre{};              // a handle's visible centre
  float reach = 0.0f;           // a handle's catch radius
  float disc = 0.0f;            // the radius it is drawn with, which it takes on a control's box
  Rect box{};                   // a control's box; a handle's square about its reach
  Rect area{};                  // the picture a handle moves in
};

/// Starts (clearing) or stops the record.
void recordPressTargets(bool on);
bool recordingPressTargets();
/// Adds a target to this frame's list while recording; nothing otherwise.
void notePressTarget(const PressTarget& target);
/// A handle at its visible centre, caught within `reach` (within `disc` on
/// a control's box).
void notePressHandle(const void* owner, const char* view, const char* name, int index, ImVec2 centre, float reach,
                     float disc, const Rect& area, int param = -1);
/// A control taking presses in its box.
void notePressControl(const void* owner, const char* view, const char* name, int index, const Rect& box,
                      int param = -1);
/// The last frame's targets, in the order the views laid them out.
std::span<const PressTarget> pressTargets();

}  // namespace tavi::ui
