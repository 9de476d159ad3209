#pragma once

#include <imgui.h>

#include <vector>

#include "ui/rect.h"

namespace tavi {

/// Appends 5 points of a quarter circle of `radius` around `centre`, from
/// `startAngle` on in steps of an eighth turn's half (pi / 8).
void appendQuarterArc(std::vector<ImVec2>& points, ImVec2 centre, float startAngle, float radius);

/// A closed outline of 21 points around r with corners of radius r0 (at most
/// half the width and height): four quarter arcs clockwise from the top
/// right, then the first point again.
std::vector<ImVec2> roundedRectOutline(const ui::Rect& r, float r0);

}  // namespace tavi
