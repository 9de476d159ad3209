// [SECTION] Index
//   Records       queries over the records, the sample
//   Geometry      handle points, the fades' gain
//   Entry         typed values in display units and back
//   Title row     the mode, chop and toggle pills; the chop menu
//   Painting      the waveform with the part that plays
//   Frame         the panel's draw
#include "editor/bench/sampler/sample_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

#include "editor/bench/common/box_interaction.h"
#include "editor/common/bench_colours.h"
#include "editor/common/layout_rects.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/waveform_view.h"

namespace tavi {
namespace {

// Sizes of the title row before scaling; drawPills multiplies each by ui::currentScale().
constexpr float kTitleRow = 18.0f;
constexpr float kPresetsRoom = 26.0f;  // the presets button at the right of the title row
constexpr float kModePillCell = 52.0f, kChopPillCell = 46.0f, kTogglePillCell = 44.0f;
constexpr float kWaveHeight = 0.96f;  // of the half height
constexpr std::uint32_t kWholeWave = 0x598A8870;
constexpr float kNoLength = 100.0f;  // entries run over 0..100 % without a known length
// Divide commands fill the range from kCommandDivide up to, but not including, kCommandDivide +
// kDivisions, here 10..14. A new command has to stay outside it, or chooseChop would take it for a
// division.
constexpr std::uint32_t kCommandDetect = 1, kCommandClear = 2, kCommandDivide = 10;
constexpr int kDivisions = 5;  // 4, 8, 16, 32 and 64 slices

// Compares the text of the ids, not the pointers. A record without an id matches nothing; the id
// asked for must not be null.
bool idIs(const ParamWidget::ParamRecord& r, const char* id) {
  return r.info.id != nullptr && std::strcmp(r.info.id, id) == 0;
}

// A pill of the title row: the green face when on, the dark one when off.
void pillFace(ImDrawList* dl, const ui::Rect& r, std::string_view label, bool on, bool hovered) {
  using namespace bench;
  if (on) {
    ui::fillRect(dl, r, withAlpha(kAccent, hovered ? 1.0f : 0.85f), 3);
    ui::strokeRect(dl, r, kAccent, 3, 1);
    ui::drawText(dl, r, label, ui::TextRole::Body, kDarkFill, ui::Align::Centre);
  } else {
    ui::fillRect(dl, r, withAlpha(kDarkTrack, hovered ? 1.0f : 0.8f), 3);
    ui::strokeRect(dl, r, withAlpha(kLabelGrey, hovered ? 0.9f : 0.45f), 3, 1);
    ui::drawText(dl, r, label, ui::TextRole::Body, kLabelGrey, ui::Align::Centre);
  }
}

// A pill that got no room in the title row fails this test, and is then neither painted nor given
// the pointer.
bool hasArea(const ui::Rect& r) { return r.w > 0.0f && r.h > 0.0f; }

}  // namespace

SampleView::SampleView() {
  // The lambda holds this, so a copied panel's entry would commit into the panel it was copied
  // from. The id is used as a record index, which is what entryRequest puts in q.id.
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

// [SECTION] Records

int SampleView::indexOf(const char* id) const {
  // With duplicate ids the first record wins.
  for (std::size_t i = 0; i < params.size(); ++i)
    if (idIs(params[i], id)) return static_cast<int>(i);
  return -1;
}

// The fallback lets the geometry work for records that lack the id: handlePos then takes the
// window as the whole sample, 0..1.
float SampleView::valueOf(const char* id, float fallback) const {
  const int i = indexOf(id);
  return i >= 0 ? params[static_cast<std::size_t>(i)].value : fallback;
}

float SampleView::xToFraction(float x) const {
  const ui::Rect c = contentRect();
  if (c.w <= 0.0f) return 0.0f;
  // A pointer left or right of the content holds at the nearer end.
  return std::clamp((x - c.x) / c.w, 0.0f, 1.0f);
}

float SampleView::gainLinear() const {
  const int i = indexOf("gain");
  if (i < 0) return 1.0f;
  // The record is in dB, 20 dB to a factor of ten: 0 gives 1, -6 about 0.5 and 20 gives 10.
  return std::pow(10.0f, params[static_cast<std::size_t>(i)].value / 20.0f);
}

void SampleView::setSample(const float* data, int count, float seconds) {
  // Only the pointer is kept here, so the buffer has to outlive the panel's use of it.
  samples = data;
  frames = count;
  duration = std::max(seconds, 0.0f);
  if (data != nullptr && count >= 1) {
    // Frames per second: 48000 frames over 2 s give 24000. Without a length each frame counts as
    // one second, which keeps the rate above 0 as paintWave requires.
    const double rate = duration > 0.0f ? static_cast<double>(count) / duration : 1.0;
    peaks = ui::WaveformPeaks(std::span<const float>(data, static_cast<std::size_t>(count)), rate);
  } else {
    peaks = ui::WaveformPeaks();
  }
}

// [SECTION] Geometry

ImVec2 SampleView::handlePos(int which, float t) const {
  // Here t is the record's value on a 0..1 scale, not a screen position; each kind of record maps
  // it differently.
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  t = std::clamp(t, 0.0f, 1.0f);
  const float s0 = valueOf("start", 0.0f), e0 = valueOf("end", 1.0f);
  const float top = c.y + 4 * s, bottom = c.y + c.h - 4 * s;
  if (which < 0 || which >= static_cast<int>(params.size())) return ImVec2(c.x + c.w * t, c.y + c.h / 2);
  const ParamRecord& r = params[static_cast<std::size_t>(which)];
  // Keeps the span above 0 when the edges meet or cross.
  const float span = std::max(e0 - s0, 0.0001f);
  // Start sits at the top and end at the bottom, so the two handles stay apart even when the edges
  // share an x.
  if (idIs(r, "start")) return ImVec2(c.x + c.w * t, top);
  if (idIs(r, "end")) return ImVec2(c.x + c.w * t, bottom);
  // Fades are fractions of the window, not of the sample, measured inward from their own edge.
  // With a window of 0.2..0.8, a fade in of 0.5 lands at 0.2 + 0.6 * 0.5 = 0.5 of the width.
  if (idIs(r, "fadeIn")) return ImVec2(c.x + c.w * std::clamp(s0 + span * t, 0.0f, 1.0f), c.y + 3 * s);
  if (idIs(r, "fadeOut")) return ImVec2(c.x + c.w * std::clamp(e0 - span * t, 0.0f, 1.0f), c.y + 3 * s);
  // Gain stays at the middle of the window and moves only vertically, up as t grows.
  if (idIs(r, "gain")) return ImVec2(c.x + c.w * (s0 + e0) / 2, bottom - (c.h - 8 * s) * t);
  // Records with other ids go by position: the first at the top, the rest at the bottom.
  return ImVec2(c.x + c.w * t, which == 0 ? top : bottom);
}

float SampleView::envelopeGain(float x, float s0, float e0) const {
  const float g = gainLinear();
  const int in = indexOf("fadeIn"), out = indexOf("fadeOut");
  // Outside the window, or when either fade record is missing, the plain gain applies without
  // ramps.
  if (in < 0 || out < 0 || x < s0 || x > e0) return g;
  // From here on x is a fraction of the window, the unit the fade values use.
  const float p = std::clamp((x - s0) / std::max(e0 - s0, 0.0001f), 0.0f, 1.0f);
  const float a = params[static_cast<std::size_t>(in)].value, b = params[static_cast<std::size_t>(out)].value;
  // With a window of 0.2..0.6, x = 0.25 gives p = 0.125; a fade in of 0.25 then yields 0.5.
  // Testing a above 0 also keeps the division valid.
  float f = a > 0.0f && a > p ? p / a : 1.0f;
  // Multiplies rather than replaces, so where long fades overlap both ramps apply.
  if (b > 0.0f && p > 1.0f - b) f = f * (1.0f - p) / b;
  return g * f;
}

// [SECTION] Entry

std::optional<NumberEntry::Request> SampleView::entryRequest(int i) const {
  if (i < 0 || i >= static_cast<int>(params.size()) || mode == Slices) return std::nullopt;
  const ParamRecord& r = params[static_cast<std::size_t>(i)];
  if (r.paramIndex < 0) return std::nullopt;
  NumberEntry::Request q;
  // The record index travels as the request's id and comes back as commitEntry's i.
  q.id = i;
  if (idIs(r, "gain")) {
    q.value = r.value;
    q.minimum = -24.0f;
    q.maximum = 24.0f;
    q.label = "gain";
    q.unit = "dB";
  } else if (idIs(r, "fadeIn") || idIs(r, "fadeOut")) {
    q.value = r.value * 100.0f;
    q.minimum = 0.0f;
    q.maximum = 100.0f;
    q.label = idIs(r, "fadeIn") ? "fade in" : "fade out";
    q.unit = "%";
  } else {
    // Times along the sample, in ms over its length, or percent without one.
    const float length = duration > 0.0f ? duration * 1000.0f : kNoLength;
    const bool spray = idIs(r, "spray");
    // Example: 0.25 of a 2 s sample shows as 500 ms, or as 25 % when the length is unknown.
    q.value = std::clamp(r.value, 0.0f, 1.0f) * length;
    q.minimum = 0.0f;
    // Spray reaches only half the length: 1000 ms for a 2 s sample, which commitEntry turns back
    // into 0.5.
    q.maximum = mode == Grains && spray ? length / 2 : length;
    if (mode == Grains)
      q.label = spray ? "spray" : "position";
    else
      q.label = idIs(r, "start") ? "start" : "end";
    q.unit = duration > 0.0f ? "ms" : "%";
  }
  return q;
}

void SampleView::openEntry(int i) {
  const std::optional<NumberEntry::Request> q = entryRequest(i);
  if (!q) return;
  const ParamRecord& r = params[static_cast<std::size_t>(i)];
  // Gain is stored in dB and has to be normalised to place its handle; the other records already
  // hold fractions.
  const float t = idIs(r, "gain") ? normalisedValue(r) : std::clamp(r.value, 0.0f, 1.0f);
  const ImVec2 at = handlePos(i, t);
  entry.open(at.x, at.y, *q);
}

// The inverse of entryRequest: the branches and the length here must match the ones there, or a
// value typed back unchanged would move the parameter.
void SampleView::commitEntry(int i, float typed) {
  // The records can be replaced while the entry is open, so the index is checked again.
  if (i < 0 || i >= static_cast<int>(params.size())) return;
  const ParamRecord& r = params[static_cast<std::size_t>(i)];
  float v;
  if (idIs(r, "gain")) {
    v = typed;
  } else if (idIs(r, "fadeIn") || idIs(r, "fadeOut")) {
    v = std::clamp(typed / 100.0f, 0.0f, 1.0f);
  } else {
    const float length = duration > 0.0f ? duration * 1000.0f : kNoLength;
    if (!(length > 0.0f)) return;
    v = std::clamp(typed / length, 0.0f, 1.0f);
    // The window keeps a sliver between its edges; grains have no edges.
    if (mode != Grains) {
      const int start = indexOf("start"), end = indexOf("end");
      // With the end at 0.5, a typed start of 0.7 becomes 0.499. The edge being typed gives way;
      // the other one stays.
      if (idIs(r, "start") && end >= 0) v = std::min(v, params[static_cast<std::size_t>(end)].value - 0.001f);
      if (idIs(r, "end") && start >= 0) v = std::max(v, params[static_cast<std::size_t>(start)].value + 0.001f);
    }
    // The sliver can push a value out of range, such as a start of -0.001 when the end is at 0;
    // the range wins.
    v = std::clamp(v, 0.0f, 1.0f);
  }
  setParam(i, v);
}

// [SECTION] Title row

void SampleView::drawPills(ImDrawList* dl) {
  const float s = ui::currentScale();
  // Reset first, so a pill that is not laid out this frame leaves no old rect or hover behind.
  windowPillHovered = chopPillHovered = false;
  windowPill = chopPill = ui::Rect{};
  ui::Rect row{frame.x + s, frame.y + s, std::max(frame.w - 2 * s, 0.0f), kTitleRow * s};
  if (!presets.empty()) row.w -= std::min(kPresetsRoom * s, row.w);
  float room = row.w;
  // Cells come off the right end of the row; the pill sits inside its cell.
  auto nextCell = [&](float width) {
    // A cell takes at most what is left, so room never goes below 0. In a row 100 wide at scale 1,
    // the mode pill takes 52 and the chop pill 46; the 2 left for a toggle vanish in the inset.
    const float w = std::min(width * s, room);
    room -= w;
    return insetRect(ui::Rect{row.x + room, row.y, w, row.h}, 3 * s, 2 * s);
  };

  // A pill's callback may refresh the panel and replace the pills and mode
  // under this loop: what was pressed is acted on after it.
  bool modeAsked = false, toggleAsked = false;
  std::int32_t toggleParam = -1;
  if (isSample) {
    windowPill = nextCell(kModePillCell);
    if (hasArea(windowPill)) {
      const ui::Interaction in =
          boxInteraction("pill", windowPill, ImGuiMouseCursor_Hand,
                         sliceMode ? "SLICES: the window comes from the marker table. Click for the free start/end window."
                                   : "WINDOW: a free start/end window. Click to play one slice of the marker table.");
      windowPillHovered = in.hovered;
      // Both flags only set a bool, so a frame that reports both still asks for one change.
      modeAsked = in.pressed || in.doubleClicked;
      pillFace(dl, windowPill, sliceMode ? "SLICES" : "WINDOW", sliceMode, windowPillHovered);
    }
  }
  if (isSample && mode == Slices) {
    chopPill = nextCell(kChopPillCell);
    if (hasArea(chopPill)) {
      const ui::Interaction in = boxInteraction(
          "chop", chopPill, ImGuiMouseCursor_Hand, "CHOP: detect transients, divide into equal chops, or clear the table.");
      chopPillHovered = in.hovered;
      // Only a request: drawChopMenu opens the popup later in the frame, on the ID level where it
      // also looks for it.
      if (in.pressed) chopMenuRequested = true;
      pillFace(dl, chopPill, "CHOP", false, chopPillHovered);
    }
  }
  for (std::size_t i = 0; i < pills.size(); ++i) {
    TogglePill& pill = pills[i];
    pill.rect = nextCell(kTogglePillCell);
    if (!hasArea(pill.rect)) continue;
    // All toggles share the id "toggle"; the index keeps them distinct to ImGui.
    ImGui::PushID(static_cast<int>(i));
    const ui::Interaction in = boxInteraction("toggle", pill.rect, ImGuiMouseCursor_Hand, hint.c_str());
    ImGui::PopID();
    if (in.pressed || in.doubleClicked) {
      toggleAsked = true;
      // Copied now, because the mode callback below may replace pills before onToggleParam runs.
      toggleParam = pill.paramIndex;
    }
    pillFace(dl, pill.rect, pill.label, pill.on, false);
  }

  // The view does not flip sliceMode itself; it only asks for the opposite of what it shows.
  if (modeAsked && onWindowModeChanged) onWindowModeChanged(!sliceMode);
  if (toggleAsked && onToggleParam) onToggleParam(toggleParam);
}

std::vector<ui::MenuItem> SampleView::chopMenuItems() const {
  const bool hasSample = samples != nullptr && frames >= 1;
  std::vector<ui::MenuItem> divide;
  for (int k = 0; k < kDivisions; ++k)
    divide.emplace_back(std::to_string(4 << k), kCommandDivide + static_cast<std::uint32_t>(k), false, true, "");
  std::vector<ui::MenuItem> items;
  items.emplace_back("Detect transients", kCommandDetect, false, hasSample, "");
  items.emplace_back("Divide into", std::move(divide));
  // Without a sample the whole submenu is disabled, so its entries need no check of their own.
  items.back().enabled = hasSample;
  ui::MenuItem separator;
  separator.kind = ui::MenuItemKind::Separator;
  items.push_back(separator);
  items.emplace_back("Clear chops", kCommandClear, false, sliceCount >= 1, "");
  return items;
}

// Commands outside the known ones do nothing, as do those whose callback is not set. Command 13
// divides into 4 << 3 = 32.
void SampleView::chooseChop(std::uint32_t command) {
  if (command == kCommandDetect) {
    if (onDetectTransients) onDetectTransients();
  } else if (command == kCommandClear) {
    if (onClearChops) onClearChops();
  } else if (command >= kCommandDivide && command < kCommandDivide + kDivisions) {
    if (onDivide) onDivide(4 << (command - kCommandDivide));
  }
}

void SampleView::drawChopMenu() {
  if (chopMenuRequested) {
    // Anchored to the lower left corner of the pill as laid out this frame, so drawPills has to
    // run first.
    ui::openMenuPopup("chopMenu", ImVec2(chopPill.x, chopPill.y + chopPill.h));
    chopMenuRequested = false;
  }
  // Skips building the items while the menu is closed.
  if (!ImGui::IsPopupOpen("chopMenu")) return;
  const ui::MenuChoice choice = ui::menuPopup("chopMenu", chopMenuItems());
  if (choice.chosen) chooseChop(choice.command);
}

// [SECTION] Painting

void SampleView::paintWave(ImDrawList* dl, const ui::Rect& r, float a, float b,
                           const std::function<float(float)>& gain) const {
  if (samples == nullptr || frames < 1 || peaks.samples.empty() || peaks.sampleRate <= 0.0) {
    ui::drawText(dl, r, "no sample loaded", ui::TextRole::Small, bench::kLabelGrey, ui::Align::Centre);
    return;
  }
  // Taken from the peaks and not from duration, so the axis spans the whole sample even when its
  // length is unknown.
  const double length = static_cast<double>(peaks.samples.size()) / peaks.sampleRate;
  ui::TimeAxis axis;
  axis.t1 = static_cast<float>(length);
  axis.x0 = r.x;
  axis.x1 = r.x + r.w;
  ui::WaveformStyle style;
  style.colour = kWholeWave;
  style.heightGain = kWaveHeight;
  // The waveform asks by time while gain expects a fraction of the sample, hence the division. The
  // lambda refers to gain by reference, so style must not outlive this call.
  if (gain) style.envelope = [&gain, length](double t) { return gain(static_cast<float>(t / length)); };
  ui::drawWaveform(dl, r, axis, peaks, style);
  a = std::clamp(a, 0.0f, 1.0f);
  b = std::clamp(b, 0.0f, 1.0f);
  // An empty or reversed part leaves just the grey wave.
  if (b <= a) return;
  style.colour = bench::kAccent;
  // Rounds outward so that partly covered frames count: of 1000 frames, 0.2505..0.5005 colours 250
  // up to 501.
  style.first = static_cast<std::uint64_t>(std::floor(static_cast<double>(frames) * a));
  style.end = static_cast<std::uint64_t>(std::ceil(static_cast<double>(frames) * b));
  ui::drawWaveform(dl, r, axis, peaks, style);
}

// [SECTION] Frame

void SampleView::draw(const ui::Rect& rect) {
  // Scopes the fixed ids used below, such as "pill" and "chopMenu", to this panel.
  ImGui::PushID(this);
  drawFrame(rect);
  // Has to precede drawPills, which shows it as the toggles' tooltip.
  hint = helpText();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  drawPills(dl);
  // The pills' callbacks may have refreshed the mode: read it now.
  switch (mode) {
    case Slices:
      drawSlices(dl);
      break;
    case Grains:
      drawGrains(dl);
      break;
    default:
      drawWindow(dl);
  }
  drawPresetsMenu();
  drawChopMenu();
  entry.draw(rect);
  ImGui::PopID();
}

}  // namespace tavi
