#pragma once

#include <imgui.h>

#include <cstdint>

#include "ui/rect.h"

namespace tavi::ui {

// One colour stop of a vertical gradient: position 0 at the top, 1 at the bottom.
struct GradientStop {
  float position = 0.0f;
  std::uint32_t colour = 0;  // 0xAARRGGBB
};

// Fills r with the backdrop colour and tiles the skin over it.
void drawBackdrop(ImDrawList* dl, const Rect& r);

// Warm light along the inside of the window frame, fading inwards; additive
// where the renderer offers it.
void drawFrameGlow(ImDrawList* dl, const Rect& r);

// Black band along the outer edge of the window, drawn over the view.
void drawFrameEdge(ImDrawList* dl, const Rect& r);

// Soft drop shadow under a card, from the nine-sliced shadow sprite.
void drawShadow(ImDrawList* dl, const Rect& r, float opacity, float offsetY);

// Rounded rectangle filled with a vertical gradient through `count` stops
// ordered by position.
void fillGradientRounded(ImDrawList* dl, const Rect& r, float radius, const GradientStop* stops, int count);

// Pill-shaped frame behind the transport strip and the page rail.
void drawPill(ImDrawList* dl, const Rect& r);

// Outline colour of accented frames, 0xAARRGGBB.
std::uint32_t accentOutline();

}  // namespace tavi::ui
