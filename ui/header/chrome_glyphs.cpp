/*
 * Draws the header's icons straight into an ImGui draw list, with no textures or stored state. The
 * icon painters size their shapes as fractions of the rect's width or height around its centre, so
 * they follow whatever rect they get. The caption glyphs instead run to the rect's edges, as their
 * caller has already shrunk it. Stroke weights are kept at 100 % and multiplied by the current
 * scale when drawn.
 */
#include "ui/header/chrome_glyphs.h"

#include <cmath>
#include <numbers>

#include "ui/colour.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Stroke weights at 100 %: the chrome's icons are drawn a little heavier
// than the hairline caption glyphs so they read at 24 px.
constexpr float kIconStroke = 1.6f;
constexpr float kCaptionStroke = 1.2f;
// The record dot's red while recording, 0xAARRGGBB.
constexpr std::uint32_t kRecordRed = 0xFFC84830;

ImVec2 centre(const Rect& r) { return ImVec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f); }

// Applies the scale itself, so callers pass the 100 % weight; one scaled beforehand would be
// scaled twice.
void line(ImDrawList* dl, ImVec2 a, ImVec2 b, unsigned colour, float thickness) {
  dl->AddLine(a, b, colour, thickness * currentScale());
}

}  // namespace

void paintMenu(ImDrawList* dl, const Rect& r, unsigned colour) {
  ImVec2 c = centre(r);
  // At 24 px this gives bars 16.3 px long, 4.8 px apart.
  float half = 0.34f * r.w;
  for (float dy : {-0.2f * r.h, 0.0f, 0.2f * r.h})
    line(dl, ImVec2(c.x - half, c.y + dy), ImVec2(c.x + half, c.y + dy), colour, kIconStroke);
}

void paintPlay(ImDrawList* dl, const Rect& r, unsigned colour) {
  ImVec2 c = centre(r);
  float k = 0.21f * r.w;
  // The tip reaches further from the middle than the base does, which brings the triangle's centre
  // of mass to about 0.12k left of centre instead of 0.29k with equal reach.
  dl->AddTriangleFilled(ImVec2(c.x - 0.7f * k, c.y - k), ImVec2(c.x - 0.7f * k, c.y + k), ImVec2(c.x + 1.05f * k, c.y),
                        colour);
}

void paintPause(ImDrawList* dl, const Rect& r, unsigned colour) {
  ImVec2 c = centre(r);
  float k = 0.2f * r.w;
  float rounding = currentScale();
  dl->AddRectFilled(ImVec2(c.x - 0.85f * k, c.y - k), ImVec2(c.x - 0.3f * k, c.y + k), colour, rounding);
  dl->AddRectFilled(ImVec2(c.x + 0.3f * k, c.y - k), ImVec2(c.x + 0.85f * k, c.y + k), colour, rounding);
}

void paintRewind(ImDrawList* dl, const Rect& r, unsigned colour) {
  ImVec2 c = centre(r);
  float k = 0.2f * r.w;
  // The bar ends at -0.7k and the triangle's tip at -0.55k, a gap of 0.15k or 0.7 px at 24 px.
  dl->AddRectFilled(ImVec2(c.x - 1.1f * k, c.y - k), ImVec2(c.x - 0.7f * k, c.y + k), colour, currentScale());
  dl->AddTriangleFilled(ImVec2(c.x + k, c.y - k), ImVec2(c.x + k, c.y + k), ImVec2(c.x - 0.55f * k, c.y), colour);
}

GlyphPainter paintRecord(bool recording) {
  // The flag is captured by value, so the painter outlives this call but keeps the state it was
  // made with; a change of state needs a new painter.
  return [recording](ImDrawList* dl, const Rect& r, unsigned colour) {
    // Only the colour handed in is already in draw-list order; our own red is not.
    unsigned fill = recording ? toDrawColour(kRecordRed) : colour;
    dl->AddCircleFilled(centre(r), 0.17f * r.w, fill, 0);
  };
}

void paintLoop(ImDrawList* dl, const Rect& r, unsigned colour) {
  ImVec2 c = centre(r);
  float k = 0.19f * r.w;
  constexpr float start = -0.35f * kPi;
  // The sweep is 1.8 pi, which leaves a 36 degree opening near the top. PathArcTo only collects
  // points; PathStroke draws and clears them, so the two must stay paired.
  dl->PathArcTo(c, k, start, 1.45f * kPi, 24);
  dl->PathStroke(colour, 0, kIconStroke * currentScale());
  // Taken from the same start angle as the arc, so the head moves with it, though its shape does
  // not turn.
  ImVec2 p(c.x + k * std::cos(start), c.y + k * std::sin(start));
  float t = 0.6f * k;
  dl->AddTriangleFilled(ImVec2(p.x - t, p.y - 0.9f * t), ImVec2(p.x + 0.9f * t, p.y - 0.1f * t),
                        ImVec2(p.x - 0.2f * t, p.y + 0.9f * t), colour);
}

void paintUndoArrow(ImDrawList* dl, const Rect& r, unsigned colour, bool redo) {
  ImVec2 c = centre(r);
  float k = 0.32f * r.w;
  // Drawn from the end that carries the head, so the stroke ends meet it cleanly.
  float from = redo ? 1.95f * kPi : 1.05f * kPi;
  float to = redo ? 1.05f * kPi : 1.95f * kPi;
  // With y growing downwards, angles between pi and 2 pi are the upper half. The centre is lowered
  // to make room above for the arc, whose top is then 0.65k above the middle.
  dl->PathArcTo(ImVec2(c.x, c.y + 0.35f * k), k, from, to, 16);
  dl->PathStroke(colour, 0, kIconStroke * currentScale());
  float hx = redo ? c.x + k : c.x - k;
  float hy = c.y + 0.6f * k;
  float t = 0.16f * r.w;
  dl->AddTriangleFilled(ImVec2(hx - t, hy - 0.6f * t), ImVec2(hx + t, hy - 0.6f * t), ImVec2(hx, hy + 0.7f * t),
                        colour);
}

void paintUndo(ImDrawList* dl, const Rect& r, unsigned colour) { paintUndoArrow(dl, r, colour, false); }

void paintRedo(ImDrawList* dl, const Rect& r, unsigned colour) { paintUndoArrow(dl, r, colour, true); }

void paintChevron(ImDrawList* dl, const Rect& r, unsigned colour, ImVec2 d) {
  ImVec2 c = centre(r);
  float k = 0.22f * r.w;
  // The tip is half of k ahead of the centre and the arms end half of k behind it, so the chevron
  // stays centred along d.
  ImVec2 tip(c.x + 0.5f * k * d.x, c.y + 0.5f * k * d.y);
  // This is d turned a quarter and k long. For d = (1, 0) it is (0, -k), so the arms start k above
  // and below the tip. A d that is not of unit length would resize the glyph.
  ImVec2 side(k * d.y, -k * d.x);
  ImVec2 points[3] = {ImVec2(tip.x - k * d.x + side.x, tip.y - k * d.y + side.y), tip,
                      ImVec2(tip.x - k * d.x - side.x, tip.y - k * d.y - side.y)};
  dl->AddPolyline(points, 3, colour, 0, kIconStroke * currentScale());
}

void paintChevronRight(ImDrawList* dl, const Rect& r, unsigned colour) { paintChevron(dl, r, colour, ImVec2(1, 0)); }

void paintChevronLeft(ImDrawList* dl, const Rect& r, unsigned colour) { paintChevron(dl, r, colour, ImVec2(-1, 0)); }

void paintSave(ImDrawList* dl, const Rect& r, unsigned colour) {
  ImVec2 c = centre(r);
  float k = 0.3f * r.w;
  // The shaft stops inside the head, which spans 0.1k to 0.55k, so its blunt end does not show
  // past the tip.
  line(dl, ImVec2(c.x, c.y - k), ImVec2(c.x, c.y + 0.35f * k), colour, kIconStroke);
  dl->AddTriangleFilled(ImVec2(c.x - 0.14f * r.w, c.y + 0.1f * k), ImVec2(c.x + 0.14f * r.w, c.y + 0.1f * k),
                        ImVec2(c.x, c.y + 0.55f * k), colour);
  ImVec2 tray[4] = {ImVec2(c.x - k, c.y + 0.3f * k), ImVec2(c.x - k, c.y + k), ImVec2(c.x + k, c.y + k),
                    ImVec2(c.x + k, c.y + 0.3f * k)};
  dl->AddPolyline(tray, 4, colour, 0, kIconStroke * currentScale());
}

void paintClose(ImDrawList* dl, const Rect& r, unsigned colour) {
  line(dl, ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), colour, kCaptionStroke);
  line(dl, ImVec2(r.x, r.y + r.h), ImVec2(r.x + r.w, r.y), colour, kCaptionStroke);
}

void paintMaximise(ImDrawList* dl, const Rect& r, unsigned colour) {
  dl->AddRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), colour, 0.0f, 0, kCaptionStroke * currentScale());
}

void paintRestore(ImDrawList* dl, const Rect& r, unsigned colour) {
  // For a 10 px rect k is 2, so the front window is 8 px square at the lower left.
  float k = 0.2f * r.w;
  dl->AddRect(ImVec2(r.x, r.y + k), ImVec2(r.x + r.w - k, r.y + r.h), colour, 0.0f, 0, kCaptionStroke * currentScale());
  // The rear window is the same size, shifted by k right and up; just its top and right edges are
  // drawn, as the front one would cover the rest.
  line(dl, ImVec2(r.x + k, r.y), ImVec2(r.x + r.w, r.y), colour, kCaptionStroke);
  line(dl, ImVec2(r.x + r.w, r.y), ImVec2(r.x + r.w, r.y + r.h - k), colour, kCaptionStroke);
}

void paintMinimise(ImDrawList* dl, const Rect& r, unsigned colour) {
  float cy = r.y + r.h * 0.5f;
  line(dl, ImVec2(r.x, cy), ImVec2(r.x + r.w, cy), colour, kCaptionStroke);
}

}  // namespace tavi::ui
