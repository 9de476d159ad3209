#include "editor/bench/chain/filter_tile.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>

#include "editor/bench/chain/stage_tile.h"
#include "editor/common/bench_colours.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/press_targets.h"

namespace tavi {
namespace {

constexpr double kLowHz = 20.0;
constexpr double kDecades = 1000.0;  // the axis spans 20 Hz .. 20 kHz
constexpr double kFloorDb = -42.0;
constexpr double kSpanDb = 56.0;     // up to +14 dB
constexpr float kMinHz = 20.0f, kMaxHz = 20000.0f;
constexpr float kFilterCatchRadius = 14.0f;
constexpr int kResponsePoints = 96;

constexpr std::uint32_t kZeroLine = 0x408A8870;
constexpr std::uint32_t kFilterFill = 0x248DC63F;

constexpr const char* kFilterTooltip =
    "FILTER - what the drum is allowed to keep, drawn as the curve both filters make.\n"
    "drag a corner: cutoff, up/down for resonance  /  its pill: low, high or band  /  right-click: type";
constexpr const char* kTypes[3] = {"low", "high", "band"};
constexpr const char* kCornerNames[2] = {"filter 1", "filter 2"};
constexpr const char* kPillNames[2] = {"type 1", "type 2"};

const char* typeName(std::uint32_t type) { return kTypes[type < 3 ? type : 0]; }

float axisOf(double f) {
  return static_cast<float>(std::clamp(std::log(std::max(f, kLowHz) / kLowHz) / std::log(kDecades), 0.0, 1.0));
}

// Height on the plot's dB scale, in plot heights above its floor, before the
// plot clips it.
double heightOf(double h) { return (20.0 * std::log10(std::max(h, 0.00001)) - kFloorDb) / kSpanDb; }

float levelOf(double h) { return static_cast<float>(std::clamp(heightOf(h), 0.0, 1.0)); }

// The vertical scale of a grabbed corner: the height its resonance puts it at
// on the plot's dB scale, with its cutoff and the other filter as they were
// at the press. Up to the plot's top that is where the corner is drawn, so it
// stays under the pointer. Above the top the drawing is clipped and no longer
// shows the resonance, so the scale goes on straight at the rate it has at
// the top edge, rather than reading a height nobody sees.
class CornerScale {
 public:
  CornerScale(const FilterTile& tile, const FilterTile::Filter& grabbed, double other)
      : tile_(tile), filter_(grabbed), other_(other) {
    if (drawn(1.0f) <= 1.0) {
      top_ = 1.0f;
    } else if (drawn(0.0f) >= 1.0) {
      top_ = 0.0f;
    } else {
      top_ = stagetile::bisect(0.0f, 1.0f, [&](float m) { return drawn(m) >= 1.0; });
    }
    topHeight_ = drawn(top_);
    constexpr float kStep = 0.001f;
    const float below = std::max(top_ - kStep, 0.0f), above = below + kStep;
    slope_ = (drawn(above) - drawn(below)) / kStep;
    // Without a sample rate the picture is flat: one plot height spans the range.
    if (!(slope_ > 1e-6)) slope_ = 1.0;
  }

  double heightAt(float resonance) const {
    return resonance <= top_ ? drawn(resonance) : topHeight_ + (resonance - top_) * slope_;
  }

  float resonanceAt(double height) const {
    if (height >= topHeight_) return static_cast<float>(std::clamp(top_ + (height - topHeight_) / slope_, 0.0, 1.0));
    if (height <= drawn(0.0f)) return 0.0f;
    return stagetile::bisect(0.0f, top_, [&](float m) { return drawn(m) >= height; });
  }

 private:
  double drawn(float resonance) const {
    FilterTile::Filter f = filter_;
    f.resonance = resonance;
    return heightOf(tile_.response(f, f.cutoff) * other_);
  }

  const FilterTile& tile_;
  FilterTile::Filter filter_;
  double other_;
  float top_ = 1.0f;
  double topHeight_ = 1.0, slope_ = 1.0;
};

}  // namespace

FilterTile::FilterTile() : tooltip(kFilterTooltip) {
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

void FilterTile::commitEntry(int id, float typed) {
  if (id != 0 && id != 1) return;
  filters[id].cutoff = std::clamp(typed, kMinHz, kMaxHz);
  if (onCutoffChanged) onCutoffChanged(id, filters[id].cutoff);
}

double FilterTile::qOf(float resonance) { return std::clamp(resonance, 0.0f, 1.0f) * 9.0 + 0.5; }

double FilterTile::response(const Filter& flt, double f) const {
  if (!(sampleRate > 0.0)) return 1.0;
  const double sr = sampleRate;
  const double fc = std::clamp(static_cast<double>(flt.cutoff), kLowHz, 0.45 * sr);
  const double wc = std::tan(std::numbers::pi * fc / sr);
  if (wc <= 0.0) return flt.type != 0 ? 0.0 : 1.0;
  const double q = qOf(flt.resonance);
  const double w = std::tan(std::numbers::pi * std::clamp(f, 0.0, 0.999 * sr / 2.0) / sr);
  const double r = w / wc;
  const double den = std::sqrt((r / q) * (r / q) + (1.0 - r * r) * (1.0 - r * r));
  if (den <= 0.0) return 0.0;
  return flt.type == 1 ? r * r / den : flt.type == 2 ? r / den : 1.0 / den;
}

double FilterTile::magnitude(double f) const {
  double h = 1.0;
  for (int k = 0; k < 2; ++k)
    if (active(k)) h *= response(filters[k], f);
  return h;
}

ImVec2 FilterTile::valuePoint(int k) const {
  const ui::Rect p = stagetile::plotArea(rect);
  const double f = filters[k].cutoff;
  return ImVec2(p.x + p.w * axisOf(f), p.y + p.h - p.h * levelOf(magnitude(f)));
}

ImVec2 FilterTile::handleAt(int k) const {
  std::array<stagetile::Handle, 2> corners{stagetile::Handle{valuePoint(0), active(0)},
                                           stagetile::Handle{valuePoint(1), active(1)}};
  stagetile::spreadHandles(corners, ui::SpreadAxis::Vertical, stagetile::plotArea(rect));
  return corners[static_cast<std::size_t>(std::clamp(k, 0, 1))].at;
}

ui::Rect FilterTile::typePill(int k) const {
  const float s = ui::currentScale();
  const ui::Rect p = stagetile::plotArea(rect);
  const float hx = p.x + p.w * axisOf(filters[k].cutoff);
  const float lo = p.x, hi = std::max(p.x + p.w - 30 * s, p.x);
  ui::Rect pill{std::clamp(hx - 15 * s, lo, hi), p.y + p.h - 11 * s, 30 * s, 11 * s};
  // Two cutoffs close together would put the second pill on the first: it
  // stands beside it, right where there is room, else left.
  if (k == 1 && active(0)) {
    const ui::Rect first = typePill(0);
    if (std::fabs(pill.x - first.x) < pill.w)
      pill.x = first.x + 2 * pill.w <= p.x + p.w ? first.x + pill.w : std::max(first.x - pill.w, lo);
  }
  return pill;
}

void FilterTile::draw(const ui::Rect& r) {
  rect = r;
  ImGui::PushID(this);
  const float s = ui::currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Rect p = stagetile::plotArea(r);
  const float bottom = p.y + p.h;
  const auto handles = [&] {
    return std::array<stagetile::Handle, 2>{stagetile::Handle{handleAt(0), active(0)},
                                            stagetile::Handle{handleAt(1), active(1)}};
  };

  stagetile::notePressHandles(this, "filter", handles(), kCornerNames, kFilterCatchRadius * s, p);
  for (int k = 0; k < 2; ++k)
    if (active(k)) ui::notePressControl(this, "filter", kPillNames[k], k, typePill(k));

  std::array<ui::Rect, 2> pills{};
  std::size_t pillCount = 0;
  for (int k = 0; k < 2; ++k)
    if (active(k)) pills[pillCount++] = typePill(k);

  // Input.
  const auto handleUnder = [&](ImVec2 at) {
    return stagetile::handleOver(handles(), at, kFilterCatchRadius * s, std::span(pills.data(), pillCount));
  };
  const ui::Interaction in = stagetile::interactTile("filter", r, tooltip, ImGuiMouseCursor_Hand,
                                                     [&](ImVec2 at) { return handleUnder(at) >= 0; }, held);
  const ImVec2 mouse = in.pointer;
  const int under = handleUnder(mouse);
  if (in.rightClicked && under >= 0) {
    const ImVec2 h = handles()[under].at;
    entry.open(h.x, h.y, {under, filters[under].cutoff, kMinHz, kMaxHz, under == 0 ? "cutoff" : "cutoff 2", "Hz"});
  }
  // A corner is drawn over the type pills and takes the press on its disc
  // there; a pill keeps the rest of its box. Of two pills on one another
  // the one drawn on top takes it.
  if (stagetile::pillPress(in)) {
    dragTarget = -1;
    const int corner = handleUnder(in.pressPos);
    int pillHit = -1;
    for (int k = 1; k >= 0 && pillHit < 0 && corner < 0; --k)
      if (active(k) && stagetile::contains(typePill(k), in.pressPos)) pillHit = k;
    if (pillHit >= 0) {
      if (onTypeChanged) onTypeChanged(pillHit, static_cast<int>((filters[pillHit].type + 1) % 3));
      if (onHear) onHear();
    } else if (in.pressed) {
      dragTarget = corner;
      if (corner >= 0) {
        grabbed = filters[corner];
        grabbedOther = active(1 - corner) ? response(filters[1 - corner], grabbed.cutoff) : 1.0;
      }
    }
  }
  if (dragTarget >= 0 && ui::dragMoved(in)) {
    // Sideways moves the cutoff along the frequency axis, up and down the
    // resonance along the dB scale, each by the pointer's travel from the
    // press and each only when the pointer has moved along its own axis.
    const int k = dragTarget;
    const ImVec2 travel = in.totalDelta;
    float cutoff = grabbed.cutoff, resonance = grabbed.resonance;
    if (travel.x != 0.0f) {
      const double u = std::clamp(axisOf(grabbed.cutoff) + travel.x / std::max(p.w, 1.0f), 0.0f, 1.0f);
      cutoff = std::clamp(static_cast<float>(kLowHz * std::exp(std::log(kDecades) * u)), kMinHz, kMaxHz);
    }
    if (travel.y != 0.0f) {
      const CornerScale scale(*this, grabbed, grabbedOther);
      resonance = scale.resonanceAt(scale.heightAt(grabbed.resonance) - travel.y / std::max(p.h, 1.0f));
    }
    if (stagetile::store(filters[k].cutoff, cutoff) && onCutoffChanged) onCutoffChanged(k, cutoff);
    if (stagetile::store(filters[k].resonance, resonance) && onResonanceChanged) onResonanceChanged(k, resonance);
  }
  stagetile::endDrag(in, dragTarget, onHear);
  hovered = stagetile::hoveredHandle(in, dragTarget, handles(), mouse, kFilterCatchRadius * s,
                                     std::span(pills.data(), pillCount));

  // Picture.
  stagetile::drawTitle(dl, stagetile::titleRect(r), "FILTER");
  const float zeroY = bottom - p.h * levelOf(1.0);
  ui::dashedLine(dl, ImVec2(p.x, zeroY), ImVec2(p.x + p.w, zeroY), kZeroLine, 1.0f, 4.0f, 3.0f);
  std::array<ImVec2, kResponsePoints> curve;
  for (int i = 0; i < kResponsePoints; ++i) {
    const double u = static_cast<double>(i) / (kResponsePoints - 1);
    const double f = kLowHz * std::exp(u * std::log(kDecades));
    curve[i] = ImVec2(p.x + static_cast<float>(u) * p.w, bottom - p.h * levelOf(magnitude(f)));
  }
  ui::fillUnder(dl, curve, bottom, kFilterFill);
  ui::strokePolyline(dl, curve, bench::kAccent, 1.5f);
  for (int k = 0; k < 2; ++k) {
    if (!active(k)) continue;
    const ui::Rect box = typePill(k);
    ui::fillRect(dl, box, bench::kDarkTrack, 3.0f);
    ui::drawText(dl, box, typeName(filters[k].type), ui::TextRole::Caption, bench::kLabelGrey, ui::Align::Centre);
  }
  // The corners over the pills, as they take the press there.
  stagetile::drawHandleDiscs(dl, handles(), hovered);
  if (hovered >= 0) {
    const Filter& flt = filters[hovered];
    char text[64];
    std::snprintf(text, sizeof text, "%s  %.0f Hz  Q %.1f", typeName(flt.type), static_cast<double>(flt.cutoff),
                  qOf(flt.resonance));
    stagetile::drawReadout(dl, p, text);
  }
  entry.draw(rect);
  ImGui::PopID();
}

}  // namespace tavi
