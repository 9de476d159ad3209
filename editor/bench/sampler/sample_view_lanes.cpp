// The three lanes of the sample panel: the free window, the granular read
// position and the slices of the marker table. Each takes the pointer over
// the area below the title row as one item; values go through setParam, the
// marker table through the panel's callbacks. No lane reads the modifiers.
//
// [SECTION] Index
//   Shared        lane area, marker columns, hint line
//   Window        hit test, gestures, fades, gain readout
//   Grains        handle choice, axis decision, band
//   Slices        marker choice, add, move, remove
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/bench/common/box_interaction.h"
#include "editor/bench/sampler/sample_view.h"
#include "editor/common/bench_colours.h"
#include "editor/common/layout_rects.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

constexpr float kSampleTitleStrip = 18.0f;
constexpr float kHandleReach = 8.0f;   // px either side of an edge, flag or marker
constexpr float kFadeFlagZone = 10.0f;  // px under the content top where the fade flags win
// The parameter each target of the window edits, by SampleView::WindowHit.
constexpr const char* kWindowRecord[] = {nullptr, "start", "end", "fadeIn", "fadeOut", "gain"};
constexpr float kMinSpan = 0.0001f;
constexpr float kEdgeGap = 0.001f;       // the window's edges keep this far apart
constexpr float kDbPerDrag = 48.0f;      // dB over ...
constexpr float kDragForDb = 160.0f;     // ... this many px of upward drag
constexpr float kGainLimit = 24.0f;
constexpr float kGrainsAxisSlop = 3.0f;  // px before a grains drag picks its axis
constexpr std::uint32_t kHintGrey = 0x998A8870;
constexpr std::uint32_t kFadeOutline = 0x80A4D165;
constexpr std::uint32_t kGainIdle = 0xCC8A8870;
constexpr std::uint32_t kSprayBand = 0x248DC63F;
constexpr std::uint32_t kSprayEdge = 0xCCD0A828;
constexpr std::uint32_t kFirstMarker = 0x66D0A828;
constexpr std::uint32_t kNoSlicesGrey = 0xB38A8870;

float gainAfterDrag(float pressDb, float totalDy, float s) {
  return std::clamp(pressDb - kDbPerDrag / (kDragForDb * s) * totalDy, -kGainLimit, kGainLimit);
}

}  // namespace

// [SECTION] Shared

ui::Rect SampleView::laneRect() const {
  ui::Rect inner = insetRect(frame, ui::currentScale(), ui::currentScale());
  takeTop(inner, kSampleTitleStrip * ui::currentScale());
  return inner;
}

void SampleView::markerColumn(ImDrawList* dl, float fraction, std::uint32_t colour) const {
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  ui::fillRect(dl, ui::Rect{c.x + c.w * fraction - s, c.y, 2 * s, c.h}, colour, 0);
}

void SampleView::drawHintLine(ImDrawList* dl, const char* text) const {
  const ui::Rect c = contentRect();
  const float h = std::min(14 * ui::currentScale(), c.h);
  ui::drawText(dl, ui::Rect{c.x, c.y + c.h - h, c.w, h}, text, ui::TextRole::Body, kHintGrey, ui::Align::Centre);
}

// [SECTION] Window

SampleView::WindowHit SampleView::hitTestWindow(float x, float y) const {
  if (params.size() < 2) return None;
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  if (!ui::contains(c, x, y)) return None;
  const float s0 = std::clamp(params[0].value, 0.0f, 1.0f), e0 = std::clamp(params[1].value, 0.0f, 1.0f);
  const float xs = c.x + c.w * s0, xe = c.x + c.w * e0;
  const int in = indexOf("fadeIn"), out = indexOf("fadeOut");
  if (y <= c.y + kFadeFlagZone * s && in >= 0 && out >= 0) {
    const float span = std::max(e0 - s0, kMinSpan);
    const float fadeInX = c.x + c.w * (s0 + span * params[static_cast<std::size_t>(in)].value);
    const float fadeOutX = c.x + c.w * (e0 - span * params[static_cast<std::size_t>(out)].value);
    if (std::fabs(x - fadeInX) <= kHandleReach * s) return FadeIn;
    if (std::fabs(x - fadeOutX) <= kHandleReach * s) return FadeOut;
  }
  if (std::fabs(x - xs) <= kHandleReach * s) return Start;
  if (std::fabs(x - xe) <= kHandleReach * s) return End;
  return Body;
}

// An edge follows the pointer across; a flag, drawn beside the point it
// stands for, moves by the pointer's travel across from where it was at the
// press. Either stays as it was while the pointer has not moved across.
void SampleView::applyWindowDrag(WindowHit target, float x, ImVec2 travel) {
  const float s0 = valueOf("start", 0.0f), e0 = valueOf("end", 1.0f);
  const float span = std::max(e0 - s0, kMinSpan);
  const ui::Rect c = contentRect();
  const float across = c.w > 0.0f ? travel.x / (c.w * span) : 0.0f;
  auto set = [this](const char* id, float v) {
    const int i = indexOf(id);
    if (i >= 0 && params[static_cast<std::size_t>(i)].value != v) setParam(i, v);
  };
  switch (target) {
    case Start:
      set("start", travel.x == 0.0f ? pressValue : std::min(x, e0 - kEdgeGap));
      break;
    case End:
      set("end", travel.x == 0.0f ? pressValue : std::max(x, s0 + kEdgeGap));
      break;
    case FadeIn:
      set("fadeIn", std::clamp(pressValue + across, 0.0f, 1.0f));
      break;
    case FadeOut:
      set("fadeOut", std::clamp(pressValue - across, 0.0f, 1.0f));
      break;
    case Body:
      set("gain", gainAfterDrag(pressValue, travel.y, ui::currentScale()));
      break;
    default:
      break;
  }
}

void SampleView::drawWindow(ImDrawList* dl) {
  using namespace bench;
  const float s = ui::currentScale();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const WindowHit hit = hitTestWindow(mouse.x, mouse.y);
  int cursor = ImGuiMouseCursor_Arrow;
  switch (dragTarget != None ? dragTarget : hit) {
    case Start:
    case End:
      cursor = ImGuiMouseCursor_ResizeEW;
      break;
    case FadeIn:
    case FadeOut:
      cursor = ImGuiMouseCursor_Hand;
      break;
    case Body:
      cursor = ImGuiMouseCursor_ResizeNS;
      break;
    default:
      break;
  }
  const ui::Interaction in = boxInteraction("wave", laneRect(), cursor, hint.c_str());
  gainHovered = in.hovered && hit == Body;

  if (in.rightClicked) {
    if (hit != None) openEntry(indexOf(kWindowRecord[hit]));
  }
  // The press grabs what lies under it and changes nothing: an edge or a
  // flag follows the pointer from its first move, so a click leaves it be.
  if (in.pressed) {
    dragTarget = hitTestWindow(in.pressPos.x, in.pressPos.y);
    if (dragTarget != None) pressValue = valueOf(kWindowRecord[dragTarget], 0.0f);
  }
  if (ui::dragMoved(in) && dragTarget != None && params.size() >= 2)
    applyWindowDrag(dragTarget, xToFraction(in.pressPos.x + in.totalDelta.x), in.totalDelta);
  if (in.released) {
    dragTarget = None;
    grainGesture = 0;
    dragHandle = -1;
  }

  // The callbacks above may have refreshed the records: read them afresh.
  if (params.size() < 2) return;
  const ui::Rect c = contentRect();
  const float s0 = std::clamp(params[0].value, 0.0f, 1.0f), e0 = std::clamp(params[1].value, 0.0f, 1.0f);
  paintWave(dl, c, s0, e0, [this, s0, e0](float x) { return envelopeGain(x, s0, e0); });
  markerColumn(dl, s0, kLightGreen);
  markerColumn(dl, e0, kAmber);

  const int fadeIn = indexOf("fadeIn"), fadeOut = indexOf("fadeOut");
  if (fadeIn >= 0 && fadeOut >= 0) {
    const float fi = std::clamp(params[static_cast<std::size_t>(fadeIn)].value, 0.0f, 1.0f);
    const float fo = std::clamp(params[static_cast<std::size_t>(fadeOut)].value, 0.0f, 1.0f);
    const float xs = c.x + c.w * s0, xe = c.x + c.w * e0, top = c.y + s;
    auto flag = [&](float x, float side, float fade) {
      const ImVec2 corner(x + side * 5 * s, top);
      if (fade > 0.0f) {
        ui::fillTriangle(dl, ImVec2(x, top), ImVec2(x, top + 7 * s), corner, kLightGreen);
      } else {
        const ImVec2 outline[4] = {ImVec2(x, top), ImVec2(x, top + 7 * s), corner, ImVec2(x, top)};
        ui::strokePolyline(dl, outline, kFadeOutline, 1.2f);
      }
    };
    flag(xs + (xe - xs) * fi, 1.0f, fi);
    flag(xe - (xe - xs) * fo, -1.0f, fo);
  }
  for (int i = 0; i < static_cast<int>(params.size()); ++i) drawModOverlay(dl, i);

  const int gainAt = indexOf("gain");
  if (gainAt >= 0) {
    const float g = params[static_cast<std::size_t>(gainAt)].value;
    const bool lit = gainHovered || dragTarget == Body;
    if (lit || std::fabs(g) > 0.05f) {
      char text[32];
      std::snprintf(text, sizeof text, "gain %s%.1f dB", g >= 0.0f ? "+" : "", g);
      ui::drawText(dl, ui::Rect{c.x + 6 * s, c.y + 3 * s, std::max(c.w - 12 * s, 0.0f), 14 * s}, text,
                   ui::TextRole::Small, lit ? kLightGreen : kGainIdle, ui::Align::End);
    }
  }
  drawHintLine(dl, "edges = trim \xC2\xB7 top corners = fade \xC2\xB7 up-down = gain");
}

// [SECTION] Grains

int SampleView::grainHandleAt(float x) const {
  if (params.size() < 2 || contentRect().w <= 0.0f) return -1;
  const float p = std::clamp(params[0].value, 0.0f, 1.0f), spray = std::clamp(params[1].value, 0.0f, 1.0f);
  if (spray <= 0.0f) return 0;
  const float d = std::fabs(xToFraction(x) - p);
  return std::fabs(d - spray) < d ? 1 : 0;
}

void SampleView::drawGrains(ImDrawList* dl) {
  using namespace bench;
  const float s = ui::currentScale();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  ui::Rect c = contentRect();
  const int cursor = ui::contains(c, mouse.x, mouse.y) ? ImGuiMouseCursor_Hand : ImGuiMouseCursor_Arrow;
  const ui::Interaction in = boxInteraction("grains", laneRect(), cursor, hint.c_str());

  if (in.rightClicked) {
    const int h = grainHandleAt(mouse.x);
    if (h >= 0) openEntry(h);
  }
  if (in.pressed) {
    dragHandle = grainHandleAt(in.pressPos.x);
    grainGesture = 1;
    pressValue = valueOf("gain", 0.0f);
  }
  if (ui::dragMoved(in) && dragHandle >= 0 && params.size() >= 2) {
    const ImVec2 travel = in.totalDelta;
    if (grainGesture == 1 && (std::fabs(travel.x) >= kGrainsAxisSlop * s || std::fabs(travel.y) >= kGrainsAxisSlop * s))
      grainGesture = std::fabs(travel.x) < std::fabs(travel.y) ? 3 : 2;
    if (grainGesture == 3) {
      const int gainAt = indexOf("gain");
      if (gainAt >= 0) setParam(gainAt, gainAfterDrag(pressValue, travel.y, s));
    } else if (grainGesture == 2) {
      const float x = c.w > 0.0f ? std::clamp((in.pressPos.x + travel.x - c.x) / c.w, 0.0f, 1.0f) : 0.0f;
      if (dragHandle == 0)
        setParam(0, x);
      else
        setParam(1, std::fabs(x - std::clamp(params[0].value, 0.0f, 1.0f)));
    }
  }
  if (in.released) {
    dragHandle = -1;
    grainGesture = 0;
  }

  if (params.size() < 2) return;
  c = contentRect();
  const float p = std::clamp(params[0].value, 0.0f, 1.0f), spray = std::clamp(params[1].value, 0.0f, 1.0f);
  const float g = gainLinear();
  paintWave(dl, c, p - spray, p + spray, [g](float) { return g; });
  if (spray > 0.0f) {
    const float lo = std::max(p - spray, 0.0f), hi = std::min(p + spray, 1.0f);
    ui::fillRect(dl, ui::Rect{c.x + c.w * lo, c.y, c.w * (hi - lo), c.h}, kSprayBand, 0);
    markerColumn(dl, lo, kSprayEdge);
    markerColumn(dl, hi, kSprayEdge);
  }
  markerColumn(dl, p, kLightGreen);
  drawHintLine(dl, "drag the line = position \xC2\xB7 an edge = spray \xC2\xB7 up-down = gain");
  for (int i = 0; i < static_cast<int>(params.size()); ++i) drawModOverlay(dl, i);
}

// [SECTION] Slices

int SampleView::nearestSliceMarker(float x) const {
  const ui::Rect c = contentRect();
  if (sliceMarkers == nullptr || sliceCount < 1 || c.w <= 0.0f) return -1;
  int best = -1;
  float bestDistance = kHandleReach * ui::currentScale();
  for (std::uint32_t i = 0; i < sliceCount; ++i) {
    const float d = std::fabs(c.x + c.w * std::clamp(sliceMarkers[i], 0.0f, 1.0f) - x);
    if (d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

int SampleView::sliceMarkerMeeting(int m, int side, float x) const {
  const ui::Rect c = contentRect();
  const int n = m + (side < 0 ? -1 : 1);
  if (sliceMarkers == nullptr || m < 0 || n < 1 || n >= static_cast<int>(sliceCount) || c.w <= 0.0f) return -1;
  const float at = std::clamp(sliceMarkers[n], 0.0f, 1.0f);
  if (!(std::fabs(c.x + c.w * at - x) < kHandleReach * ui::currentScale())) return -1;
  const float room = std::fabs(at - std::clamp(sliceMarkers[m], 0.0f, 1.0f)) - kSliceSpacing;
  return room < 1.0f / c.w ? n : -1;
}

void SampleView::drawSlices(ImDrawList* dl) {
  using namespace bench;
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const int under = nearestSliceMarker(mouse.x);
  // The first marker pushed together with the second still drags: the pair parts to the right.
  const bool movable = under > 0 || sliceMarkerMeeting(under, 1, mouse.x) > 0;
  const int cursor = dragHandle > 0 || movable ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_Arrow;
  const ui::Interaction in = boxInteraction("slices", laneRect(), cursor, hint.c_str());

  // The first marker starts the sample: it is never moved or removed.
  if (in.rightClicked) {
    if (under > 0 && onRemoveSlice) onRemoveSlice(under);
    dragHandle = -1;
    slicePressed = -1;
  }
  if (in.doubleClicked && nearestSliceMarker(mouse.x) < 0 && onAddSlice) onAddSlice(xToFraction(mouse.x));
  if (in.pressed) {
    const int m = nearestSliceMarker(in.pressPos.x);
    slicePressed = m;
    if (m >= 1) {
      dragHandle = m;
    } else {
      if (sliceMarkers != nullptr && sliceCount >= 1) {
        const float f = xToFraction(in.pressPos.x);
        int k = 0;
        for (std::uint32_t i = 0; i < sliceCount; ++i)
          if (sliceMarkers[i] <= f) k = static_cast<int>(i);
        setParam(0, static_cast<float>(k));
      }
      dragHandle = -1;
    }
  }
  if ((in.held || in.released) && in.frameDelta.x != 0.0f) {
    // Two markers pushed together look like one line, and the press takes
    // the nearer; the first sideways move parts them: toward a neighbour
    // that the taken marker meets, that neighbour is the one that goes.
    if (slicePressed >= 0) {
      const int other = sliceMarkerMeeting(slicePressed, in.frameDelta.x < 0.0f ? -1 : 1, in.pressPos.x);
      if (other >= 1) dragHandle = other;
      slicePressed = -1;
    }
    if (dragHandle > 0 && onMoveSlice) onMoveSlice(dragHandle, xToFraction(in.pressPos.x + in.totalDelta.x));
  }
  if (in.released) {
    dragHandle = -1;
    slicePressed = -1;
  }

  const ui::Rect c = contentRect();
  const bool markers = sliceMarkers != nullptr && sliceCount >= 1;
  if (!params.empty() && markers) {
    const int last = static_cast<int>(sliceCount) - 1;
    const int k = std::clamp(static_cast<int>(std::lround(params[0].value)), 0, last);
    paintWave(dl, c, sliceMarkers[k], k < last ? sliceMarkers[k + 1] : 1.0f, {});
  } else {
    paintWave(dl, c, 0.0f, 0.0f, {});
  }
  if (!markers) {
    const float h = std::min(16 * ui::currentScale(), c.h);
    ui::drawText(dl, ui::Rect{c.x, c.y + c.h - h, c.w, h},
                 "no slices \xE2\x80\x94 double-click the wave to add one", ui::TextRole::Small, kNoSlicesGrey,
                 ui::Align::Centre);
    return;
  }
  for (std::uint32_t i = 0; i < sliceCount; ++i)
    markerColumn(dl, std::clamp(sliceMarkers[i], 0.0f, 1.0f), i == 0 ? kFirstMarker : kAmber);
  drawHintLine(dl, "drag = move \xC2\xB7 double-click = add \xC2\xB7 right-click = delete");
}

}  // namespace tavi
