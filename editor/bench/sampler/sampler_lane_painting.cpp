// The sampler lanes' gestures and pictures. Every lane takes the pointer as
// one item: a right-click types the value under it, a press picks what to
// drag, moved frames apply the drag through setParam, and the release of
// every left press auditions the sound. Records are read afresh after each
// setParam, since a report may refresh the lane and replace them.
//
// [SECTION] Index
//   Speed         pitch bar, spread fan, length readout
//   Tone          crush sine, low-pass curve
//   Grains        humps, axis decision
//   Amp           envelope, peak and tail
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "editor/bench/common/box_interaction.h"
#include "editor/bench/sampler/sampler_lanes.h"
#include "editor/common/bench_colours.h"
#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/press_targets.h"

namespace tavi {
namespace {

constexpr float kAxisSlop = 3.0f;            // px before a two-way drag picks its axis
constexpr float kGrainDragSpan = 160.0f;     // px of drag over a grains parameter's whole range
constexpr float kCrushDragSpan = 120.0f;     // px of drag over crush's or srr's whole range
constexpr float kToneRate = 48000.0f;        // the rate the pictures model, in Hz
constexpr float kSpreadSemitones = 7.0f;     // a full spread reaches this far
constexpr float kPeakReach = 8.0f;           // px right of the peak that still grab it
constexpr float kKnobGrab = 4.0f;            // px either side of the tone's knob that grab it
constexpr float kOpenTone = 19000.0f;        // Hz from which the low-pass counts as open
constexpr float kSpeedTextRoom = 32.0f;      // px of SPEED content for a text row above and below its bar
constexpr std::uint32_t kLaneCaptionGrey = 0x808A8870;
constexpr std::uint32_t kHelpCaption = 0x8C8A8870;
constexpr std::uint32_t kReference = 0x598A8870;
constexpr std::uint32_t kFan = 0x388DC63F;
constexpr std::uint32_t kReadout = 0xB38A8870;
constexpr std::uint32_t kCleanSine = 0x408A8870;
constexpr std::uint32_t kIdleCurve = 0x808A8870;
constexpr std::uint32_t kHump = 0x598DC63F;

// Whether a two-way drag has chosen its axis: 1 undecided, 2 horizontal, 3
// vertical. It stays undecided while the travel is under the slop both ways.
std::uint32_t decideAxis(std::uint32_t axis, ImVec2 travel, float s) {
  if (axis != 1) return axis;
  if (std::fabs(travel.x) < kAxisSlop * s && std::fabs(travel.y) < kAxisSlop * s) return axis;
  return std::fabs(travel.x) >= std::fabs(travel.y) ? 2 : 3;
}

int cursorIf(bool over, int cursor) { return over ? cursor : ImGuiMouseCursor_Arrow; }

bool containsPoint(const ui::Rect& r, ImVec2 p) { return ui::contains(r, p.x, p.y); }

}  // namespace

// [SECTION] Speed

int SpeedLane::handleAt(float x) const {
  const int sp = spreadIndex();
  if (params.empty() || sp < 0) return 0;
  const float spread = params[static_cast<std::size_t>(sp)].value;
  if (spread <= 0.0f) return 0;
  const ui::Rect c = contentRect();
  const float tune = params[0].value;
  const float pitchX = c.x + c.w * lengthOf(tune);
  const float spreadX = c.x + c.w * lengthOf(tune - kSpreadSemitones * spread);
  const bool nearer = std::fabs(x - spreadX) < std::fabs(x - pitchX);
  return x > pitchX + 4 * ui::currentScale() && nearer ? 1 : 0;
}

void SpeedLane::drag(float x) {
  if (params.empty()) return;
  const ui::Rect c = contentRect();
  const float u = c.w > 0.0f ? std::clamp((x - c.x) / c.w, 0.02f, 1.0f) : 0.5f;
  const float octaves = std::log2(std::max(2 * u, 0.001f));
  if (target == 0) {
    setParam(0, std::clamp(-12.0f * octaves, -24.0f, 24.0f));
  } else if (target == 1) {
    const int sp = spreadIndex();
    if (sp >= 0) setParam(sp, std::clamp(std::max(params[0].value + 12.0f * octaves, 0.0f) / kSpreadSemitones, 0.0f, 1.0f));
  }
}

bool SpeedLane::onKnob(float x) const {
  if (params.empty()) return false;
  const ui::Rect c = contentRect();
  const int sp = spreadIndex();
  const float tune = params[0].value;
  const float spread = target == 1 && sp >= 0 ? params[static_cast<std::size_t>(sp)].value : 0.0f;
  return std::fabs(x - (c.x + c.w * lengthOf(tune - kSpreadSemitones * spread))) <= kKnobGrab * ui::currentScale();
}

void SpeedLane::handleInput() {
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ui::Interaction in = interactLane("speed", cursorIf(containsPoint(contentRect(), mouse), ImGuiMouseCursor_ResizeEW));
  if (in.rightClicked) openEntryAt(mouse, entryRequest(handleAt(mouse.x) == 1 ? spreadIndex() : 0));
  if (in.pressed) {
    target = handleAt(in.pressPos.x);
    active = true;
    // A press on the knob of what it drags grabs it; elsewhere it sets the value there.
    if (!onKnob(in.pressPos.x)) drag(in.pressPos.x);
  } else if ((in.held || in.released) && active && in.frameDelta.x != 0.0f) {
    drag(in.pressPos.x + in.totalDelta.x);
  }
  if (in.released) {
    const bool heard = active;
    target = -1;
    active = false;
    if (heard && onHear) onHear();
  }
}

void SpeedLane::paint(ImDrawList* dl) const {
  using namespace bench;
  if (params.empty()) return;
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  const float tune = params[0].value;
  const int sp = spreadIndex();
  const float spread = sp >= 0 ? std::clamp(params[static_cast<std::size_t>(sp)].value, 0.0f, 1.0f) : 0.0f;
  auto xOf = [&](float semitones) { return c.x + c.w * lengthOf(semitones); };
  const float m = c.y + c.h * 0.5f;

  const ImVec2 reference[2] = {ImVec2(c.x + 0.5f * c.w, c.y + 2 * s), ImVec2(c.x + 0.5f * c.w, c.y + c.h - 12 * s)};
  ui::strokePolyline(dl, reference, kReference, 1.0f);
  if (spread > 0.0f) {
    const float low = xOf(tune - kSpreadSemitones * spread), high = xOf(tune + kSpreadSemitones * spread);
    ui::fillRect(dl, ui::Rect{c.x, m - 4 * s, low - c.x, 8 * s}, kFan, 0);
    ui::fillRect(dl, ui::Rect{c.x, m - 4 * s, high - c.x, 8 * s}, kFan, 0);
    ui::fillCircle(dl, ImVec2(low, m), 3 * s, kAmber);
  }
  const float x = xOf(tune);
  ui::fillRect(dl, ui::Rect{c.x, m - 3 * s, x - c.x, 6 * s}, kAccent, 3);
  ui::fillCircle(dl, ImVec2(x, m), 3.5f * s, kLightGreen);

  const float ratio = std::exp2(-tune / 12.0f);
  char readout[32];
  if (duration > 0.0f)
    std::snprintf(readout, sizeof readout, "%ld ms", std::lround(duration * 1000.0f * ratio));
  else
    std::snprintf(readout, sizeof readout, "\xC3\x97%.2f", ratio);
  ui::drawText(dl, ui::Rect{c.x + 4 * s, c.y + 2 * s, std::max(c.w - 8 * s, 0.0f), 12 * s}, readout,
               ui::TextRole::Caption, kReadout, ui::Align::Start);
  // The readout's row above the bar and the caption's below it; a lane too
  // short for both keeps the readout.
  if (c.h >= kSpeedTextRoom * s)
    drawCaption(dl, c.x, c.w,
                sp >= 0 ? "drag: pitch (as length)  \xC2\xB7  the fan: spread"
                        : "drag: pitch (as length)  \xC2\xB7  right-click: type",
                kLaneCaptionGrey);
  drawAllOverlays(dl);
}

// [SECTION] Tone

void ToneBlock::drag(ImVec2 pressPos, ImVec2 travel) {
  if (target < 0 || target >= static_cast<int>(params.size())) return;
  const ParamRecord& r = params[static_cast<std::size_t>(target)];
  float v;
  if (target == 2) {
    const ui::Rect tone = toneRect();
    v = denormalise(r, tone.w > 0.0f ? std::clamp((pressPos.x + travel.x - tone.x) / tone.w, 0.0f, 1.0f) : 0.0f);
  } else if (travel.y == 0.0f) {
    return;  // a press alone leaves the value as it was
  } else {
    // Down adds degradation to both: more rate reduction, fewer bits.
    const float step = travel.y / (kCrushDragSpan * ui::currentScale());
    v = denormalise(r, std::clamp(normalise(r, startValue) + (target == 1 ? step : -step), 0.0f, 1.0f));
  }
  setParam(target, v);
}

void ToneBlock::handleInput() {
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const bool overTone = containsPoint(toneRect(), mouse);
  const int cursor = overTone                           ? ImGuiMouseCursor_ResizeEW
                     : containsPoint(crushRect(), mouse) ? ImGuiMouseCursor_ResizeNS
                                                        : ImGuiMouseCursor_Arrow;
  const ui::Interaction in = interactLane("tone", cursor);
  if (in.rightClicked) openEntryAt(mouse, entryRequest(overTone ? 2 : ImGui::GetIO().KeyShift ? 1 : 0));
  if (in.pressed) {
    target = containsPoint(toneRect(), in.pressPos) ? 2 : in.shift ? 1 : 0;
    startValue = target < static_cast<int>(params.size()) ? params[static_cast<std::size_t>(target)].value : 0.0f;
    active = true;
    // A press on the tone's knob grabs it; elsewhere on the curve it sets the tone there.
    const ui::Rect tone = toneRect();
    const bool onKnob = target == 2 && params.size() > 2 &&
                        std::fabs(in.pressPos.x - (tone.x + tone.w * normalisedValue(params[2]))) <=
                            kKnobGrab * ui::currentScale();
    if (!onKnob) drag(in.pressPos, ImVec2(0, 0));
  } else if (active && ui::dragMoved(in)) {
    drag(in.pressPos, in.totalDelta);
  }
  if (in.released) {
    const bool heard = active;
    target = -1;
    active = false;
    if (heard && onHear) onHear();
  }
}

void ToneBlock::paintCrush(ImDrawList* dl) const {
  if (params.size() < 2) return;
  const float s = ui::currentScale();
  const ui::Rect r = crushRect();
  const int n = std::max(2, static_cast<int>(r.w / s));
  const float mid = r.y + r.h / 2, amplitude = 0.4f * r.h;
  const float crush = params[0].value, rate = params[1].value;
  const float half = std::exp2(std::clamp(crush, 1.0f, 16.0f)) / 2;
  std::vector<ImVec2> clean, degraded;
  clean.reserve(static_cast<std::size_t>(n) + 1);
  degraded.reserve(static_cast<std::size_t>(n) + 1);
  float countdown = 0.0f, held = 0.0f;
  for (int i = 0; i <= n; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(n);
    const float x = r.x + r.w * u;
    float v = std::sin(2.0f * std::numbers::pi_v<float> * 2.0f * u);  // two periods
    clean.emplace_back(x, mid - amplitude * v);
    if (crush < 16.0f) v = std::round(v * half) / half;
    if (rate > 0.0f) {
      if (countdown <= 0.0f) {
        held = v;
        countdown += std::clamp(rate, 0.0f, 1.0f) * 49.0f + 1.0f;
      }
      countdown -= 1.0f;
      v = held;
    }
    degraded.emplace_back(x, mid - amplitude * v);
  }
  ui::strokePolyline(dl, clean, kCleanSine, 1.0f);
  ui::strokePolyline(dl, degraded, crush < 16.0f || rate > 0.0f ? bench::kAccent : kIdleCurve, 1.6f);
}

void ToneBlock::paintTone(ImDrawList* dl) const {
  if (params.size() < 3) return;
  const float s = ui::currentScale();
  const ui::Rect r = toneRect();
  const float lp = params[2].value;
  // A one-pole low-pass: its magnitude over 20 Hz to 20 kHz on a log axis.
  const double twoPi = 2.0 * std::numbers::pi;
  const double b = std::clamp(1.0 - std::exp(-twoPi * lp / kToneRate), 0.0, 1.0);
  const int n = std::max(2, static_cast<int>(r.w / s));
  std::vector<ImVec2> curve;
  curve.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double u = static_cast<double>(i) / n;
    const double w = twoPi * 20.0 * std::pow(1000.0, u) / kToneRate;
    const double re = 1.0 - (1.0 - b) * std::cos(w), im = (1.0 - b) * std::sin(w);
    const double den = std::hypot(re, im);
    const double gain = std::clamp(den <= 1e-12 ? 1.0 : b / den, 0.0, 1.0);
    curve.emplace_back(r.x + r.w * static_cast<float>(u), r.y + r.h - r.h * static_cast<float>(gain));
  }
  const bool closing = lp < kOpenTone;
  ui::strokePolyline(dl, curve, closing ? bench::kAccent : kIdleCurve, 1.6f);
  if (closing)
    ui::fillCircle(dl, ImVec2(r.x + r.w * normalise(params[2], lp), r.y + r.h - 0.707f * r.h), 3 * s,
                   bench::kLightGreen);
}

void ToneBlock::paint(ImDrawList* dl) const {
  paintCrush(dl);
  paintTone(dl);
  const ui::Rect crush = crushRect(), tone = toneRect();
  drawCaption(dl, crush.x, crush.w, "crush / srr", kLaneCaptionGrey);
  drawCaption(dl, tone.x, tone.w, "tone", kLaneCaptionGrey);
  drawAllOverlays(dl);
}

// [SECTION] Grains

void GrainLane::handleInput() {
  const float s = ui::currentScale();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ui::Rect c = contentRect();
  const ui::Interaction in = interactLane("grains", cursorIf(containsPoint(c, mouse), ImGuiMouseCursor_Hand));
  if (in.rightClicked) openEntryAt(mouse, entryRequest(mouse.y < c.y + c.h / 2 ? 1 : 0));
  if (in.pressed && params.size() >= 2) {
    startSize = params[0].value;
    startDensity = params[1].value;
    axis = 1;
    active = true;
  } else if (active && ui::dragMoved(in) && params.size() >= 2) {
    const ImVec2 travel = in.totalDelta;
    axis = decideAxis(axis, travel, s);
    const float span = kGrainDragSpan * s;
    if (axis == 2)
      setParam(0, denormalise(params[0], std::clamp(normalise(params[0], startSize) + travel.x / span, 0.0f, 1.0f)));
    else if (axis == 3)
      setParam(1,
               denormalise(params[1], std::clamp(normalise(params[1], startDensity) - travel.y / span, 0.0f, 1.0f)));
  }
  if (in.released) {
    const bool heard = active;
    axis = 0;
    active = false;
    if (heard && onHear) onHear();
  }
}

void GrainLane::paint(ImDrawList* dl) const {
  if (params.size() < 2) return;
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  const float size = params[0].value, density = params[1].value;
  const float spacing = 1.0f / std::max(density, 1.0f);
  const float grain = std::max(std::trunc(size * 0.001f * kToneRate), 2.0f) / kToneRate;
  const float base = c.y + c.h - 12 * s;
  const float lift = std::max(base - (c.y + 2 * s), 4 * s);
  const float half = std::max(c.w * grain, 2 * s) / 2;
  const int n = humpCount(density);
  for (int i = 0; i < n; ++i) {
    const float x = c.x + static_cast<float>(i) * spacing * c.w;
    dl->PathLineTo(ImVec2(x - half, base));
    dl->PathBezierQuadraticCurveTo(ImVec2(x, base - lift), ImVec2(x + half, base));
    dl->PathFillConvex(ui::toDrawColour(kHump));
  }
  drawCaption(dl, c.x, c.w, "drag: grain size  \xC2\xB7  up-down: density  \xC2\xB7  right-click: type", kHelpCaption);
  drawAllOverlays(dl);
}

// [SECTION] Amp

void AmpEnvView::drag(ImVec2 pressPos, ImVec2 travel) {
  if (params.size() < 3) return;
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  const float x = pressPos.x + travel.x, y = pressPos.y + travel.y;
  if (target == 1) {
    axis = decideAxis(axis, travel, s);
    if (axis == 2)
      setParam(0, denormalise(params[0], std::clamp((x - c.x) / std::max(0.3f * c.w, s), 0.0f, 1.0f)));
    else if (axis == 3)
      setParam(2, c.h > 8 * s ? std::clamp((c.y + c.h - 4 * s - y) / (c.h - 8 * s), 0.0f, 1.0f) : 0.0f);
  } else if (target == 2) {
    const float along = std::clamp(x - peakX(), 6 * s, 0.6f * c.w + 6 * s) - 6 * s;
    setParam(1, denormalise(params[1], along / std::max(0.6f * c.w, s)));
  }
}

float AmpEnvView::tailKnobX() const {
  const ui::Rect c = contentRect();
  const float tail = params.size() < 3 ? 0.0f : normalisedValue(params[1]) * 0.6f * c.w + 6 * ui::currentScale();
  return std::min(peakX() + tail, c.x + c.w);
}

// The shortest decay puts the tail's knob within the peak's reach: there
// the nearer of the two takes the press.
bool AmpEnvView::takesPeak(float x) const {
  return x <= peakX() + kPeakReach * ui::currentScale() && std::fabs(x - peakX()) <= std::fabs(x - tailKnobX());
}

void AmpEnvView::handleInput() {
  const float s = ui::currentScale();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const ui::Rect c = contentRect();
  const ui::Interaction in = interactLane("amp", cursorIf(containsPoint(c, mouse), ImGuiMouseCursor_Hand));
  if (ui::recordingPressTargets() && params.size() >= 2) {
    ui::notePressHandle(this, "sampler amp", "peak", 0, handlePos(0, normalisedValue(params[0])), kPeakReach * s, 3.5f * s, c);
    ui::notePressHandle(this, "sampler amp", "tail", 1, handlePos(1, normalisedValue(params[1])), kKnobGrab * s, 3 * s, c);
  }
  if (in.rightClicked) {
    openEntryAt(mouse, entryRequest(takesPeak(mouse.x) ? (mouse.y < c.y + c.h / 2 ? 2 : 0) : 1));
  }
  if (in.pressed) {
    target = takesPeak(in.pressPos.x) ? 1 : 2;
    axis = 1;
    // The tail follows a press at once, but one on its knob grabs it and changes nothing.
    if (target == 2 && std::fabs(in.pressPos.x - tailKnobX()) > kKnobGrab * s) drag(in.pressPos, ImVec2(0, 0));
  } else if (target != 0 && ui::dragMoved(in)) {
    drag(in.pressPos, in.totalDelta);
  }
  if (in.released) {
    const bool heard = target != 0;
    target = 0;
    axis = 0;
    if (heard && onHear) onHear();
  }
}

void AmpEnvView::paint(ImDrawList* dl) const {
  using namespace bench;
  if (params.size() < 3) return;
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  const float level = params[2].value;
  const float px = peakX(), py = levelY(c, level), right = c.x + c.w;
  const float tail = normalisedValue(params[1]) * 0.6f * c.w + 6 * s;
  const int n = std::max(2, static_cast<int>((right - px) / s));
  std::vector<ImVec2> line;
  line.reserve(static_cast<std::size_t>(n) + 2);
  line.emplace_back(c.x, c.y + c.h - 4 * s);
  line.emplace_back(px, py);
  for (int i = 1; i <= n; ++i) {
    const float x = px + (right - px) * static_cast<float>(i) / static_cast<float>(n);
    line.emplace_back(x, levelY(c, level * std::exp(-(x - px) / tail)));
  }
  ui::strokePolyline(dl, line, kAccent, 1.8f);
  ui::fillCircle(dl, ImVec2(px, py), 3.5f * s, kLightGreen);
  ui::fillCircle(dl, ImVec2(std::min(px + tail, right), levelY(c, level * 0.3679f)), 3 * s, kAmber);
  drawCaption(dl, c.x, c.w, "peak: drag = attack, up-down = level  \xC2\xB7  tail = decay", kHelpCaption);
  drawAllOverlays(dl);
}

}  // namespace tavi
