#pragma once

// Handles whose values put them on one another: each is moved aside, along
// the one direction its drag does not read, until it stands clear of the
// handles placed before it, so that every one of them shows and takes its
// own press.
#include <imgui.h>

#include <optional>
#include <span>

#include "ui/rect.h"

namespace tavi::ui {

// The direction a handle may be moved in: across its own drag, so that the
// coordinate its drag reads stays where its value puts it.
enum class SpreadAxis { Horizontal, Vertical };

/// Moves each point (in order; a point without a value is skipped) that lies
/// closer than `gap` to a point before it by whole steps of `gap` along its
/// axis, the smaller step first and, of two steps alike, towards the lesser
/// coordinate, to the first place inside `bounds` that is `gap` or more from
/// every point before it. A point with no such place within `maxSteps` steps
/// stays where it was. Earlier points never move for later ones.
void spreadApart(std::span<std::optional<ImVec2>> points, std::span<const SpreadAxis> axes, float gap,
                 const Rect& bounds, int maxSteps = 8);

/// The index of the point nearest to `p` within `reach` (a tie keeps the
/// earlier point), or -1.
int nearestPoint(std::span<const std::optional<ImVec2>> points, ImVec2 p, float reach);

/// The reach of handles at `p`: their full catch radius, but only their
/// drawn disc on a control's box (a pill, a chooser), which keeps the rest of
/// its box where handles lie on it.
float reachAt(ImVec2 p, float reach, float disc, std::span<const Rect> controls);

}  // namespace tavi::ui
