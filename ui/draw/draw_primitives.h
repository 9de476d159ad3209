#pragma once

// ui/draw: what paints: strokes and fills, the skin's painters, pictures, text
// and the full-window root that draws a view on its backdrop. It uses the
// context and the top of ui/.

#include <imgui.h>

#include <cstdint>
#include <span>

#include "ui/rect.h"

namespace tavi::ui {

// Stroke and fill helpers over a draw list. Colours are 0xAARRGGBB; lengths
// named "times scale" below are given at 100 % and multiplied by
// currentScale(); radii, centres and points are plain pixels. None of them
// allocates: they work on the caller's spans and reserve exactly what they
// write.

// Circle outline; thickness times scale. Nothing for a radius of 0 or less.
void strokeCircle(ImDrawList* dl, ImVec2 centre, float radius, std::uint32_t colour, float thickness);
// Filled disc. Nothing for a radius of 0 or less.
void fillCircle(ImDrawList* dl, ImVec2 centre, float radius, std::uint32_t colour);
// Filled rectangle; rounding times scale.
void fillRect(ImDrawList* dl, const Rect& r, std::uint32_t colour, float rounding);
// Rectangle outline; rounding and thickness times scale.
void strokeRect(ImDrawList* dl, const Rect& r, std::uint32_t colour, float rounding, float thickness);
// Filled triangle.
void fillTriangle(ImDrawList* dl, ImVec2 a, ImVec2 b, ImVec2 c, std::uint32_t colour);
// Open polyline; thickness times scale. Nothing below two points.
void strokePolyline(ImDrawList* dl, std::span<const ImVec2> points, std::uint32_t colour, float thickness);
// Dashed line between two points; thickness, dash and gap times scale.
void dashedLine(ImDrawList* dl, ImVec2 a, ImVec2 b, std::uint32_t colour, float thickness, float dash, float gap);
// Dashed polyline whose dash pattern runs on across the vertices.
void dashedPolyline(ImDrawList* dl, std::span<const ImVec2> points, std::uint32_t colour, float thickness, float dash,
                    float gap);
// Band between two point lists, matched by index; no anti-aliased edge.
void fillBetween(ImDrawList* dl, std::span<const ImVec2> upper, std::span<const ImVec2> lower, std::uint32_t colour);
// Band between a point list and a horizontal line at baselineY.
void fillUnder(ImDrawList* dl, std::span<const ImVec2> points, float baselineY, std::uint32_t colour);
// One column per index from min(a, b) to max(a, b), at least one pixel tall.
void minMaxColumns(ImDrawList* dl, float x0, float columnWidth, std::span<const float> a, std::span<const float> b,
                   std::uint32_t colour);
// Disc shading from the centre colour to the rim colour.
void glowDisc(ImDrawList* dl, ImVec2 centre, float radius, std::uint32_t inner, std::uint32_t outer);
// Marks a rectangle that accepts what is being dragged over it.
void dropHighlight(ImDrawList* dl, const Rect& r);

}  // namespace tavi::ui
