/*
 * Paints the window and card shapes as geometry in an ImGui draw list. Rectangles arrive in
 * pixels, while the tile, frame, glow depth and shadow sizes are lengths at scale 1 that
 * currentScale() converts. Edge and glow share frameThickness, so the light begins where the black
 * band ends. The backdrop and shadow sample the font atlas; the glow and the gradient write raw
 * vertices and indices, whose numbers must match what they reserve.
 */
#include "ui/draw/painters.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/colour.h"
#include "ui/context/theme_images.h"
#include "ui/context/ui_context.h"
#include "ui/draw/strip_indices.h"

namespace tavi::ui {

namespace {

// The frame's clear colour, so the window reads the same before the skin lands.
constexpr ImU32 kBackdrop = IM_COL32(14, 18, 8, 255);
constexpr float kSkinTile = 76.0f;
constexpr float kFrameThickness = 5.0f;
// Frame glow: an amber light of 29 rings that fades along a smoothstep from
// the frame inwards, at most 40 px deep and never past 0.45 of the inner size.
// Added light needs less strength than blended light to look the same.
constexpr int kGlowRings = 29;
constexpr float kGlowDepth = 40.0f;
constexpr float kGlowDepthShare = 0.45f;
constexpr float kGlowPeakAdditive = 0.2f;
constexpr float kGlowPeakBlended = 0.24f;
constexpr ImU32 kGlowR = 216, kGlowG = 162, kGlowB = 81;
// Shadow: the card grown by a 12 px margin; the sprite's 20 px corners stretch
// over at most 20 px.
constexpr float kShadowMargin = 12.0f;
constexpr float kShadowCorner = 20.0f;
// Gradient rows sample the corner arcs about every 1.5 px, and at least 4 times.
constexpr float kArcStep = 1.5f;
constexpr int kMinArcRows = 4;
constexpr float kRowMerge = 0.01f;
constexpr ImU32 kPillFill = IM_COL32(32, 44, 25, 255);
// Packed as 0xAARRGGBB, unlike kPillFill, so it has to pass through toDrawColour before it reaches
// a draw list.
constexpr std::uint32_t kAccentOutline = 0x8C5A8A1A;

// Rounds to the nearest byte: 0.24 gives 61.2, stored as 61.
ImU32 alphaByte(float alpha) { return static_cast<ImU32>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Capped at half the shorter side so opposite bands meet without overlapping: at scale 1 a
// rectangle 8 px high gets 4 px, not 5.
float frameThickness(const Rect& r) { return std::min(std::min(r.w, r.h) * 0.5f, currentScale() * kFrameThickness); }

// Needs at least one stop, in ascending order. Outside the stops the end colours hold; between
// stops at 0.2 and 0.6, t = 0.3 blends a quarter of the way. Two stops at one position make a hard
// step.
std::uint32_t gradientAt(const GradientStop* stops, int count, float t) {
  if (t <= stops[0].position) return stops[0].colour;
  for (int k = 1; k < count; ++k) {
    if (stops[k].position < t) continue;
    float span = stops[k].position - stops[k - 1].position;
    float f = span == 0.0f ? 1.0f : (t - stops[k - 1].position) / span;
    return lerpColour(stops[k - 1].colour, stops[k].colour, f);
  }
  return stops[count - 1].colour;
}

// Row positions of a gradient: a fixed buffer covers every ordinary card; a
// very large radius or many stops spill to the heap.
class RowList {
 public:
  // The capacity must cover every later push, since push checks no bounds. The heap buffer is
  // sized once, so data_ stays valid.
  explicit RowList(std::size_t capacity) {
    if (capacity > kLocal) {
      heap_.resize(capacity);
      data_ = heap_.data();
    }
  }
  void push(float y) { data_[size_++] = y; }
  float* begin() { return data_; }
  float* end() { return data_ + size_; }
  std::size_t size() const { return size_; }
  void resize(std::size_t n) { size_ = n; }
  float operator[](std::size_t i) const { return data_[i]; }

 private:
  static constexpr std::size_t kLocal = 256;
  float local_[kLocal];
  std::vector<float> heap_;
  float* data_ = local_;
  std::size_t size_ = 0;
};

}  // namespace

void drawBackdrop(ImDrawList* dl, const Rect& r) {
  dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), kBackdrop);
  // An empty rectangle gets no tiles, so no clip rectangle is pushed that would need popping.
  if (r.w <= 0.0f || r.h <= 0.0f) return;
  float tile = currentScale() * kSkinTile;
  ImVec2 uvMin, uvMax;
  skinUv(uvMin, uvMax);
  ImTextureRef texture = ImGui::GetIO().Fonts->TexRef;
  // Whole tiles are drawn and the clip trims the overhang: at scale 1, a 200 px width takes
  // columns at 0, 76 and 152, the last cut to 48 px.
  dl->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), true);
  for (int row = 0; r.y + row * tile < r.y + r.h; ++row) {
    float y = r.y + row * tile;
    for (int column = 0; r.x + column * tile < r.x + r.w; ++column) {
      float x = r.x + column * tile;
      dl->AddImage(texture, ImVec2(x, y), ImVec2(x + tile, y + tile), uvMin, uvMax, IM_COL32_WHITE);
    }
  }
  dl->PopClipRect();
}

void drawFrameEdge(ImDrawList* dl, const Rect& r) {
  if (r.w <= 0.0f || r.h <= 0.0f) return;
  float t = frameThickness(r);
  float middle = std::max(r.h - 2.0f * t, 0.0f);
  auto fill = [dl](float x, float y, float w, float h) {
    dl->AddRectFilled(ImVec2(x, y), ImVec2(x + w, y + h), IM_COL32_BLACK);
  };
  // Top and bottom span the full width and the sides fill only the height between them, so the
  // corners are painted once.
  fill(r.x, r.y, r.w, t);
  fill(r.x, r.y + t + middle, r.w, t);
  fill(r.x, r.y + t, t, middle);
  fill(r.x + r.w - t, r.y + t, t, middle);
}

void drawFrameGlow(ImDrawList* dl, const Rect& r) {
  if (r.w <= 0.0f || r.h <= 0.0f) return;
  float t = frameThickness(r);
  float x0 = r.x + t, y0 = r.y + t;
  float iw = std::max(r.w - 2.0f * t, 0.0f), ih = std::max(r.h - 2.0f * t, 0.0f);
  // A share below one half keeps the innermost ring open: an inner side of 60 px allows 27 px of
  // depth and leaves 6 px in the middle.
  float depth = std::min(std::min(iw, ih) * kGlowDepthShare, currentScale() * kGlowDepth);

  ImDrawCallback additive = context()->additiveCallback;
  // The callback changes the blending for the draw commands that follow, so it must come before
  // the glow's vertices and be undone after them.
  if (additive != nullptr) dl->AddCallback(additive, nullptr);
  float peak = additive != nullptr ? kGlowPeakAdditive : kGlowPeakBlended;

  ImVec2 uv = dl->_Data->TexUvWhitePixel;
  // 28 bands of four quads take 672 indices, and 29 rings of four corners take 116 vertices.
  dl->PrimReserve((kGlowRings - 1) * 4 * 6, kGlowRings * 4);
  // Read after PrimReserve, which may restart the index count for 16-bit indices, and before the
  // first PrimWriteVtx, which advances it.
  auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (int i = 0; i < kGlowRings; ++i) {
    float f = static_cast<float>(i) / (kGlowRings - 1);
    float k = f * depth;
    float left = x0 + k, top = y0 + k;
    float right = left + std::max(iw - 2.0f * k, 0.0f), bottom = top + std::max(ih - 2.0f * k, 0.0f);
    // Full strength at ring 0, half at ring 14, where f is 0.5, and zero at ring 28, so the light
    // ends without a visible rim.
    float alpha = std::clamp((1.0f - (3.0f - 2.0f * f) * f * f) * peak, 0.0f, 1.0f);
    ImU32 col = IM_COL32(kGlowR, kGlowG, kGlowB, alphaByte(alpha));
    dl->PrimWriteVtx(ImVec2(left, top), uv, col);
    dl->PrimWriteVtx(ImVec2(right, top), uv, col);
    dl->PrimWriteVtx(ImVec2(right, bottom), uv, col);
    dl->PrimWriteVtx(ImVec2(left, bottom), uv, col);
  }
  // Each band joins ring i to ring i + 1 with one quad per side; corner j of
  // a ring goes to corner j + 1, so the quads run top, right, bottom, left.
  for (int i = 0; i + 1 < kGlowRings; ++i) {
    auto outer = static_cast<ImDrawIdx>(base + 4 * i);
    auto inner = static_cast<ImDrawIdx>(outer + 4);
    for (int side = 0; side < 4; ++side) {
      // The modulo closes the ring: for side 3 of ring 0, a is 3, b wraps to 0, b2 is 4 and a2 is
      // 7.
      auto a = static_cast<ImDrawIdx>(outer + side), b = static_cast<ImDrawIdx>(outer + (side + 1) % 4);
      auto a2 = static_cast<ImDrawIdx>(inner + side), b2 = static_cast<ImDrawIdx>(inner + (side + 1) % 4);
      dl->PrimWriteIdx(a);
      dl->PrimWriteIdx(b);
      dl->PrimWriteIdx(b2);
      dl->PrimWriteIdx(a);
      dl->PrimWriteIdx(b2);
      dl->PrimWriteIdx(a2);
    }
  }
  // Restores the renderer's normal state; without it later drawing would keep the additive
  // blending.
  if (additive != nullptr) dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
}

void drawShadow(ImDrawList* dl, const Rect& r, float opacity, float offsetY) {
  float s = currentScale();
  ImFontAtlasRect sprite;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // Without a placed sprite the card simply has no shadow.
  if (!atlas->GetCustomRect(context()->shadowRect, &sprite)) return;

  float x0 = r.x - kShadowMargin * s, y0 = r.y - kShadowMargin * s + offsetY * s;
  float w = std::max(r.w + 2.0f * kShadowMargin * s, 0.0f), h = std::max(r.h + 2.0f * kShadowMargin * s, 0.0f);
  // Corners shrink when the grown card is too small for them: at scale 1, a 10 px card grows to 34
  // px and gets 17 px corners with no middle.
  float c = std::min(std::min(w, h) * 0.5f, kShadowCorner * s);
  const float xs[4] = {x0, x0 + c, x0 + w - c, x0 + w};
  const float ys[4] = {y0, y0 + c, y0 + h - c, y0 + h};
  // The sprite is cut 20 texels from each side: four corners and a 4-texel centre.
  float du = (sprite.uv1.x - sprite.uv0.x) / kShadowSpriteSize * kShadowCorner;
  float dv = (sprite.uv1.y - sprite.uv0.y) / kShadowSpriteSize * kShadowCorner;
  const float us[4] = {sprite.uv0.x, sprite.uv0.x + du, sprite.uv1.x - du, sprite.uv1.x};
  const float vs[4] = {sprite.uv0.y, sprite.uv0.y + dv, sprite.uv1.y - dv, sprite.uv1.y};
  // A white tint leaves the sprite's own colours alone and scales only its alpha.
  ImU32 col = IM_COL32(255, 255, 255, alphaByte(opacity));
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      if (xs[column + 1] - xs[column] <= 0.0f || ys[row + 1] - ys[row] <= 0.0f) continue;
      dl->AddImage(atlas->TexRef, ImVec2(xs[column], ys[row]), ImVec2(xs[column + 1], ys[row + 1]),
                   ImVec2(us[column], vs[row]), ImVec2(us[column + 1], vs[row + 1]), col);
    }
}

// Builds a vertical strip with two vertices per row, each row pulled in to follow the corner arcs.
// Colours are set at the rows and the renderer interpolates between them.
void fillGradientRounded(ImDrawList* dl, const Rect& r, float radius, const GradientStop* stops, int count) {
  if (r.w <= 0.0f || r.h <= 0.0f || count < 1) return;
  float rad = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
  int n = std::max(static_cast<int>(rad / kArcStep), kMinArcRows);

  RowList rows(2 * static_cast<std::size_t>(n + 1) + static_cast<std::size_t>(count));
  for (int k = 0; k <= n; ++k) {
    rows.push(r.y + k * rad / n);
    rows.push(r.y + r.h - k * rad / n);
  }
  // Each stop needs a row of its own, or interpolation between the neighbouring rows would flatten
  // its colour.
  for (int i = 0; i < count; ++i) rows.push(r.y + std::clamp(stops[i].position, 0.0f, 1.0f) * r.h);
  // The rows were pushed from both ends and from the stops, while the strip needs them from top to
  // bottom.
  std::sort(rows.begin(), rows.end());
  std::size_t kept = 0;
  for (float y : rows) {
    // Compacts in place, measuring against the last row kept. The write position never passes the
    // read position, so no unread row is overwritten.
    if (kept > 0 && y - rows[kept - 1] < kRowMerge) continue;
    rows.begin()[kept++] = y;
  }
  rows.resize(kept);
  if (kept < 2) return;

  int m = static_cast<int>(kept);
  ImVec2 uv = dl->_Data->TexUvWhitePixel;
  dl->PrimReserve(6 * (m - 1), 2 * m);
  auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (float y : rows) {
    float e = std::min(y - r.y, r.y + r.h - y);
    // Circle equation for the corner: with a radius of 10, a row 4 px from the edge is inset by 10
    // - sqrt(100 - 36) = 2 px. The max keeps rounding from sending a negative number to sqrt.
    float inset = e < rad ? rad - std::sqrt(std::max(rad * rad - (rad - e) * (rad - e), 0.0f)) : 0.0f;
    ImU32 col = toDrawColour(gradientAt(stops, count, (y - r.y) / r.h));
    dl->PrimWriteVtx(ImVec2(r.x + inset, y), uv, col);
    dl->PrimWriteVtx(ImVec2(r.x + r.w - inset, y), uv, col);
  }
  writeStripIndices(dl, base, m);
}

void drawPill(ImDrawList* dl, const Rect& r) {
  ImVec2 a(r.x, r.y), b(r.x + r.w, r.y + r.h);
  // A radius of half the height turns both ends into semicircles. The outline follows so that it
  // lies on top of the fill.
  dl->AddRectFilled(a, b, kPillFill, r.h * 0.5f);
  dl->AddRect(a, b, toDrawColour(kAccentOutline), r.h * 0.5f, 0, currentScale());
}

std::uint32_t accentOutline() { return kAccentOutline; }

}  // namespace tavi::ui
