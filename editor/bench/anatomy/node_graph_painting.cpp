// What a node graph draws each frame: the picture of its drum part computed
// from the model, the handles with their modulation marks, the LFO chips, the
// chooser and the hint lines. Painting reads the graph and changes nothing
// but its scratch points.
//
// [SECTION] Palette and helpers
// [SECTION] Wavetable shapes
// [SECTION] Picture layers
// [SECTION] Handles, chips, chooser and hints
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "editor/bench/anatomy/node_graph.h"
#include "editor/common/bench_colours.h"
#include "engine/dsp/core/tempo_division.h"
#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/waveform_view.h"

namespace tavi {
namespace {

// [SECTION] Palette and helpers

using Kind = NodeGraph::HandleKind;
using bench::withAlpha;

using bench::kAccent;
using bench::kLightGreen;
using bench::kDarkFill;
using bench::kLabelGrey;
using bench::kBrightText;
using bench::kAmber;
// Colours are written with alpha in the top byte, then red, green and blue. Calls made straight on
// the ImDrawList, as in line(), pass them through ui::toDrawColour first.
constexpr std::uint32_t kLfoBlue = 0xFF4A9EFF;
constexpr std::uint32_t kEnvelopeGreen = 0xFF4AFF7A;
constexpr std::uint32_t kMacroDot = 0xCCFF9A4A;
using bench::kPanelBody;
using bench::kOutline;
// Alpha 0x29 is about 16 %, low enough that ghosts build up where they cross: two on the same
// pixels cover about 30 %, so the spots where many variations agree look denser.
constexpr std::uint32_t kGhost = 0x298DC63F;
constexpr std::uint32_t kCaptionGrey = 0x998A8870;

// Multiples of the model's pitch, one per mode; kModeWeights runs in step with it, so both need
// the same length and order.
constexpr float kModeRatios[5] = {1.0f, 2.01f, 3.0f, 4.2f, 5.4f};
constexpr float kModeWeights[5] = {1.0f, 0.6f, 0.45f, 0.35f, 0.28f};
constexpr float kMetalRatios[6] = {1.0f, 1.387f, 1.711f, 1.933f, 2.245f, 2.673f};
// Indexed by a handle's lfoTrigger once paintChip has clamped it to 0..4.
constexpr const char* kTriggerLabels[5] = {"FRE", "TRG", "HLD", "ONE", "HALF"};

constexpr float kRingRadius = 6.0f;
constexpr float kReadoutWidth = 190.0f;

// End points are in screen pixels already scaled by the caller, while the thickness is given at
// 100 % scale and scaled here. Passing a scaled thickness would apply the scale twice.
void line(ImDrawList* dl, ImVec2 a, ImVec2 b, std::uint32_t colour, float thickness) {
  dl->AddLine(a, b, ui::toDrawColour(colour), thickness * ui::currentScale());
}

// A bar one pixel high across [x0, x0 + w] centred on y.
void hairline(ImDrawList* dl, float x0, float w, float y, std::uint32_t colour) {
  // Callers pass the plot's width less a margin, which goes negative in a very narrow plot; the
  // clamp turns that into an empty bar.
  const float s = ui::currentScale();
  ui::fillRect(dl, ui::Rect{x0, y - 0.5f * s, std::max(w, 0.0f), s}, colour, 0.0f);
}

void caption(ImDrawList* dl, const ui::Rect& r, std::string_view text, std::uint32_t colour, ui::Align align) {
  ui::drawText(dl, r, text, ui::TextRole::Caption, colour, align);
}

// The cast drops the fraction instead of rounding: 199.9 reads "199 Hz".
std::string hertzLabel(float hz) { return std::to_string(static_cast<int>(hz)) + " Hz"; }

// [SECTION] Wavetable shapes

constexpr int kHarmonics = 48;
using HarmonicTable = std::array<std::array<std::array<float, kHarmonics>, 4>, 3>;

// Amplitude of harmonic k (from 1) of each bank's four shapes.
HarmonicTable buildHarmonics() {
  // Indexed as bank, shape, harmonic less one. Bank 0 holds sine, triangle, saw and square; bank 1
  // is the saw's 1/k series cut off after 1, 3, 8 or 20 harmonics; bank 2 is a pulse at four
  // widths. Neighbouring shapes are blended harmonic by harmonic in wavetableSample, so their
  // order within a bank is the order of the morph.
  HarmonicTable a{};
  constexpr int harmonicLimits[4] = {1, 3, 8, 20};
  constexpr float pulseWidths[4] = {0.1f, 0.25f, 0.4f, 0.5f};
  for (int k = 1; k <= kHarmonics; ++k) {
    const float fk = static_cast<float>(k);
    const bool odd = k % 2 == 1;
    auto& classic = a[0];
    classic[0][k - 1] = k == 1 ? 1.0f : 0.0f;
    // The sign alternates over the odd harmonics: +1, -1/9, +1/25 and so on. That alternation
    // makes the sum a triangle with straight slopes.
    classic[1][k - 1] = odd ? (k % 4 == 1 ? 1.0f : -1.0f) / (fk * fk) : 0.0f;
    classic[2][k - 1] = 1.0f / fk;
    classic[3][k - 1] = odd ? 1.0f / fk : 0.0f;
    for (int j = 0; j < 4; ++j) {
      a[1][j][k - 1] = k <= harmonicLimits[j] ? 1.0f / fk : 0.0f;
      // At width 0.5 the sine is zero for even k, which leaves the odd harmonics of a square. The
      // absolute value drops the signs, so this keeps a pulse's amplitudes but not its phases.
      a[2][j][k - 1] = std::fabs(std::sin(std::numbers::pi_v<float> * fk * pulseWidths[j])) / fk;
    }
  }
  return a;
}

// Built on the first call and read from then on, so drawing a curve costs no table work.
const HarmonicTable& harmonics() {
  static const HarmonicTable table = buildHarmonics();
  return table;
}

// One sample of a bank morphed to position p (0..1 over its four shapes) at a phase in cycles.
float wavetableSample(int bank, float position, float phase) {
  // Position 0..1 spans three gaps between four shapes: 0.5 gives f = 1.5, so shapes 1 and 2 are
  // mixed half and half. At 1.0, j and j2 are both 3 and frac is 0, which keeps the index inside
  // the table.
  const float f = std::clamp(position, 0.0f, 1.0f) * 3.0f;
  const int j = std::clamp(static_cast<int>(f), 0, 3), j2 = std::min(j + 1, 3);
  const float frac = f - static_cast<float>(j);
  // The bank is not checked here; the caller must keep it within 0..2, as paintWavetable does.
  const auto& a = harmonics()[static_cast<std::size_t>(bank)];
  // sin(k w) by the recurrence sin((k+1)w) = 2 cos(w) sin(k w) - sin((k-1)w).
  const float w = 2.0f * std::numbers::pi_v<float> * phase;
  const float c2 = 2.0f * std::cos(w);
  // The seeds are sin(0) and sin(w), so the first pass of the loop adds harmonic 1. A sample costs
  // one sine and one cosine instead of 48 sines, which counts because this runs once per pixel of
  // the curve.
  float previous = 0.0f, current = std::sin(w), sum = 0.0f;
  for (int k = 0; k < kHarmonics; ++k) {
    sum += current * (a[j][k] + (a[j2][k] - a[j][k]) * frac);
    const float next = c2 * current - previous;
    previous = current;
    current = next;
  }
  return sum;
}

// The fields of a model the ghosts compare.
enum Field : unsigned { FieldPitch = 1, FieldTone = 2, FieldAux1 = 4, FieldAux2 = 8, FieldDecay = 16 };

// Gathers in one mask the fields in which at least one record departs from the model. Records that
// differ in tone and in decay give 2 | 16 = 18, even if no single record changes both. An empty
// list gives 0.
unsigned differingFields(const NodeGraph::Model& m, const std::vector<NodeGraph::Variation>& records) {
  constexpr float eps = 1e-6f;
  unsigned mask = 0;
  for (const NodeGraph::Variation& v : records) {
    if (std::fabs(v.pitch - m.pitch) > eps) mask |= FieldPitch;
    if (std::fabs(v.tone - m.tone) > eps) mask |= FieldTone;
    if (std::fabs(v.aux1 - m.aux1) > eps) mask |= FieldAux1;
    if (std::fabs(v.aux2 - m.aux2) > eps) mask |= FieldAux2;
    if (std::fabs(v.decay - m.decay) > eps) mask |= FieldDecay;
  }
  return mask;
}

}  // namespace

// [SECTION] Picture layers

void NodeGraph::paint(ImDrawList* dl) {
  // The order below is both the stacking order and the order in which labels claim their room:
  // label() drops a text that meets one already noted, so an earlier layer wins. Clearing must
  // come first, or last frame's rectangles would block this frame's labels.
  labels_.clear();
  const ui::Rect p = plot(), f = frame();
  ui::fillRect(dl, f, kPanelBody, 4.0f);
  paintWaveform(dl);
  paintSampleMarkers(dl);
  paintGhosts(dl);
  paintToneTilt(dl);
  if (isBody(Modal)) paintModes(dl, model, false);
  paintPartials(dl);
  if (isBody(Wavetable)) paintWavetable(dl);
  paintBand(dl);
  paintCutoff(dl);
  paintClapVoices(dl);
  paintWidth(dl);
  paintEnvelope(dl, model, 0x8C8DC63F, 1.5f);
  if (drawsPitchCurve()) {
    // The dashed line marks the base pitch as a reference; it is drawn before the curve so that
    // the curve stays unbroken where they meet.
    const float y = yOfFrequency(basePitch(model));
    ui::dashedLine(dl, ImVec2(p.x, y), ImVec2(p.x + p.w, y), 0x738A8870, 1.0f, 2.0f, 3.0f);
    paintPitch(dl, model, 0xE6A4D165, 2.0f);
  }
  // Drawn after the picture layers so that fills and curves reaching the edge do not cover the
  // outline.
  ui::strokeRect(dl, f, kOutline, 4.0f, 1.0f);
  // Handles over the chips and the chooser, as they take the press there.
  for (int i = 0; i < static_cast<int>(handles.size()); ++i) paintChip(dl, i);
  paintChooser(dl);
  for (int i = 0; i < static_cast<int>(handles.size()); ++i) paintHandle(dl, i);
  paintHints(dl);
}

void NodeGraph::label(ImDrawList* dl, const ui::Rect& box, std::string_view text, std::uint32_t colour,
                      ui::Align align) const {
  // Works out the rectangle the text itself fills, as its box is often much wider, and tests that
  // one. In a box at x = 100, 60 wide, a text 24 wide aligned to the end gives x = 136. The text
  // is then drawn in the whole box with the same alignment, so the noted rectangle and the glyphs
  // agree.
  const ImVec2 size = ui::measureText(text, ui::TextRole::Caption);
  const float w = std::min(size.x, std::max(box.w, 0.0f));
  const float x = align == ui::Align::Centre ? box.x + (box.w - w) * 0.5f
                  : align == ui::Align::End  ? box.x + box.w - w
                                             : box.x;
  const ui::Rect r{x, box.y + (box.h - size.y) * 0.5f, w, size.y};
  // The comparisons are strict, so rectangles that merely share an edge do not count as
  // overlapping.
  const auto overlaps = [&r](const ui::Rect& o) {
    return r.x < o.x + o.w && o.x < r.x + r.w && r.y < o.y + o.h && o.y < r.y + r.h;
  };
  // A label that does not fit is left out for this frame, not moved. Only drawn labels are noted,
  // so a dropped one takes no room from those after it.
  if (!clearOfHandles(r) || std::any_of(labels_.begin(), labels_.end(), overlaps)) return;
  labels_.push_back(r);
  caption(dl, box, text, colour, align);
}

// The pitch ghosts in paintGhosts name the same three types; a type added here needs its line
// there too, or its variations show no pitch curves. paintHints also uses this to decide on the
// axis readout.
bool NodeGraph::drawsPitchCurve() const { return isBody(SineBody) || isBody(Shell) || isHit(Knock); }

void NodeGraph::paintWaveform(ImDrawList* dl) const {
  if (samples == nullptr || frames < 1 || peaks.samples.empty()) return;
  const int rate = firstOf(Kind::Rate);
  // A Rate handle with a sample length means the part plays a recording, so the waveform is the
  // subject and is drawn stronger and mirrored when reversed. Otherwise it is a faint backdrop,
  // never mirrored.
  const bool recorded = rate >= 0 && handles[static_cast<std::size_t>(rate)].sampleSeconds > 0.0f;
  const float alpha = recorded ? (reverseHovered ? 0.8f : 0.55f) : 0.28f;
  ui::drawWholeWaveform(dl, plot(), peaks, withAlpha(kLabelGrey, alpha), recorded ? 0.8f : 0.6f, recorded && reversed());
}

void NodeGraph::paintSampleMarkers(ImDrawList* dl) const {
  const int rate = firstOf(Kind::Rate);
  if (rate < 0) return;
  const Handle& h = handles[static_cast<std::size_t>(rate)];
  if (h.sampleSeconds <= 0.0f) return;
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  const bool back = reversed();
  const float mid = p.y + p.h * 0.5f, top = mid - 0.4f * p.h, bottom = mid + 0.4f * p.h;
  // Reflects x about the plot's middle so that the markers follow the mirrored waveform: with the
  // plot at 10 and 200 wide, 60 becomes 160.
  auto mirror = [&](float x) { return back ? 2 * p.x + p.w - x : x; };

  const float recordedX = mirror(xOfTime(h.sampleSeconds));
  // The faint marker for the sample's length at its recorded speed is left out within a pixel of
  // the plot's sides or beyond them. Its label sits on the side away from the sound, which is the
  // left when reversed.
  if (recordedX > p.x + s && recordedX < p.x + p.w - s) {
    line(dl, ImVec2(recordedX, top), ImVec2(recordedX, bottom), 0x4D8A8870, 1.0f);
    const ui::Rect box = back ? ui::Rect{recordedX - 3 * s - 64 * s, top - 11 * s, 64 * s, 10 * s}
                                : ui::Rect{recordedX + 3 * s, top - 11 * s, 64 * s, 10 * s};
    label(dl, box, "as recorded", 0x4D8A8870, back ? ui::Align::End : ui::Align::Start);
  }
  // Playing faster shortens the sound: 0.5 s at rate 2 ends at 0.25 s. The floor of 0.01 keeps a
  // rate of zero from dividing by zero.
  const float playedX = mirror(xOfTime(h.sampleSeconds / std::max(displayOf(h), 0.01f)));
  line(dl, ImVec2(playedX, top), ImVec2(playedX, bottom), 0xD98DC63F, 2.0f);
  if (back) label(dl, ui::Rect{p.x + 3 * s, bottom + s, 60 * s, 10 * s}, "reversed", 0xD98DC63F, ui::Align::Start);
}

void NodeGraph::paintGhosts(ImDrawList* dl) {
  if (variations.empty()) return;
  // The mask covers all records together, so a kind of ghost is drawn for each record or for none.
  // Without it, unvaried curves would pile up exactly under the main one and thicken it.
  const unsigned differs = differingFields(model, variations);
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  const bool envelopeGhost = (differs & FieldDecay) || (isHit(NoiseBurst) && (differs & FieldAux2));
  // Each type lists the fields whose variation calls for pitch ghosts. A sine body leaves out
  // decay, a shell also leaves out tone, and a knock takes decay but not pitch. When pitchAt comes
  // to depend on another field, add it here, or varying that field alone shows nothing.
  const bool pitchGhost = (isBody(SineBody) && (differs & (FieldPitch | FieldTone | FieldAux1 | FieldAux2))) ||
                          (isBody(Shell) && (differs & (FieldPitch | FieldAux1 | FieldAux2))) ||
                          (isHit(Knock) && (differs & (FieldTone | FieldAux1 | FieldAux2 | FieldDecay)));
  const bool modeGhost = isBody(Modal) && (differs & (FieldPitch | FieldAux1 | FieldDecay | FieldTone));
  const bool centreGhost = (isHit(NoiseBurst) || isHit(Clap)) && (differs & (FieldTone | FieldAux1));
  for (const Variation& v : variations) {
    if (envelopeGhost) paintEnvelope(dl, v, kGhost, 1.0f);
    if (pitchGhost) paintPitch(dl, v, 0x29A4D165, 1.0f);
    if (modeGhost) paintModes(dl, v, true);
    if (centreGhost) hairline(dl, p.x + 2 * s, p.w - 4 * s, yOfFrequency(centreFrequency(v)), kGhost);
  }
}

void NodeGraph::paintToneTilt(ImDrawList* dl) const {
  // The first Colour or Brightness handle in the list drives the line; the search stops there, so
  // a second one has no effect on it.
  int tilt = -1;
  for (std::size_t i = 0; i < handles.size() && tilt < 0; ++i)
    if (handles[i].kind == Kind::Colour || handles[i].kind == Kind::Brightness) tilt = static_cast<int>(i);
  if (tilt < 0) return;
  const float s = ui::currentScale();
  const ui::Rect b = toneBar();
  const float right = toneTiltEndY(displayOf(handles[static_cast<std::size_t>(tilt)]));
  // Screen y grows downwards, so with the middle at 100 a right end at 90 puts the left end at
  // 110.
  const float left = 2 * (b.y + b.h * 0.5f) - right;  // the line turns about the bar's middle
  const bool lit = hoveredHandle == tilt || setDragHandle == tilt;
  line(dl, ImVec2(b.x, left), ImVec2(b.x + b.w, right), withAlpha(kAmber, lit ? 0.95f : 0.5f), lit ? 2.5f : 1.5f);
  label(dl, ui::Rect{b.x, b.y, 30 * s, b.h}, "dark", 0x808A8870, ui::Align::Start);
  // "bright" ends short of the handle at the line's right end, which would hide it.
  const float beforeHandle = b.x + b.w - (kHandleReach + 4) * s;
  label(dl, ui::Rect{beforeHandle - 34 * s, b.y, 34 * s, b.h}, "bright", 0x808A8870, ui::Align::End);
}

void NodeGraph::paintModes(ImDrawList* dl, const Model& m, bool ghost) {
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  for (int i = 0; i < 5; ++i) {
    const float fi = static_cast<float>(i);
    // The stretch grows with the mode's number and leaves the lowest mode alone. At pitch 100 and
    // aux1 = 1, the fifth mode lies at 5.4 * 100 * 1.24 = 669.6 Hz.
    const float hz = kModeRatios[i] * m.pitch * (std::clamp(m.aux1, 0.0f, 1.0f) * fi * 0.06f + 1.0f);
    // Higher modes die sooner: the fifth lasts 0.52 of the decay.
    const float decay = m.decay * (1.0f - 0.12f * fi);
    // Tone scales the upper modes from 0.3 to 1.0 of their weight, and the lowest ignores it. The
    // gain then sets both opacity and thickness, clamped below so that a weak mode still shows.
    const float g = kModeWeights[i] * (i == 0 ? 1.0f : std::clamp(m.tone, 0.0f, 1.0f) * 0.7f + 0.3f);
    const float y = yOfFrequency(hz), end = xOfTime(decay);
    if (ghost) {
      line(dl, ImVec2(p.x + 2 * s, y), ImVec2(end, y), kGhost, 1.0f);
      continue;
    }
    line(dl, ImVec2(p.x + 2 * s, y), ImVec2(end, y), withAlpha(kAccent, std::clamp(g, 0.12f, 0.85f)),
         std::clamp(3 * g, 1.0f, 3.0f));
    // A fainter tail runs on to 2.5 times the mode's decay, showing that the sound fades there and
    // does not stop.
    line(dl, ImVec2(end, y), ImVec2(xOfTime(decay * 2.5f), y), withAlpha(kAccent, std::clamp(0.3f * g, 0.05f, 0.25f)),
         1.0f);
  }
}

void NodeGraph::paintPartials(ImDrawList* dl) const {
  if (!(isBody(Metal) || isBody(String) || isBody(Fm))) return;
  std::array<float, 7> ratios{};
  std::array<bool, 7> present{};
  int count = 6;
  if (isBody(Metal)) {
    std::copy(std::begin(kMetalRatios), std::end(kMetalRatios), ratios.begin());
  } else if (isBody(String)) {
    for (int i = 0; i < 6; ++i) ratios[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  } else {
    const int ratioHandle = firstOf(Kind::Ratio);
    const float r = ratioHandle >= 0 ? displayOf(handles[static_cast<std::size_t>(ratioHandle)]) : 2.0f;
    count = 7;
    // The carrier, then three pairs of sum and difference tones. A difference below zero is folded
    // back to a positive frequency: a ratio of 2 gives 1, 3, 1, 5, 3, 7, 5. The order matters, as
    // the code below takes even indices above 0 for difference tones and derives a pair's number
    // from the index.
    ratios = {1.0f, 1 + r, std::fabs(1 - r), 1 + 2 * r, std::fabs(1 - 2 * r), 1 + 3 * r, std::fabs(1 - 3 * r)};
  }
  for (int i = 0; i < count; ++i)
    // The difference tones vanish into the carrier when they come near 0.
    present[static_cast<std::size_t>(i)] =
        !(isBody(Fm) && i % 2 == 0 && i > 0 && ratios[static_cast<std::size_t>(i)] <= 0.05f);
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  const float end = xOfTime(model.decay), tail = xOfTime(model.decay * 2.5f);
  for (int i = 0; i < count; ++i) {
    if (!present[static_cast<std::size_t>(i)]) continue;
    const float hz = ratios[static_cast<std::size_t>(i)] * model.pitch;
    if (hz < lowHz() || hz > highHz()) continue;  // off the frequency axis
    const float y = yOfFrequency(hz);
    float g = 0.55f;
    if (!isBody(Metal)) {
      // Rank above the fundamental. The FM indices 0..6 become 0, 1, 1, 2, 2, 3, 3, so both tones
      // of a pair are equally bright.
      const int k = isBody(String) ? i : (i + 1) / 2;
      // A darker tone dims higher ranks more: at rank 3, tone 1 gives about 0.57 and tone 0 about
      // 0.15. Rank 5 at tone 0 would fall below zero and is held at 0.08.
      g = std::clamp(0.65f - (1.2f - model.tone) * static_cast<float>(k) * 0.14f, 0.08f, 0.65f);
    }
    line(dl, ImVec2(p.x + 2 * s, y), ImVec2(end, y), withAlpha(kAccent, g), isBody(Fm) && i == 0 ? 2.0f : 1.0f);
    line(dl, ImVec2(end, y), ImVec2(tail, y), withAlpha(kAccent, 0.28f * g), 1.0f);
  }
}

void NodeGraph::paintWavetable(ImDrawList* dl) {
  const ui::Rect b = toneBar();
  int bank = 0;
  if (const int choice = firstOf(Kind::Choice); choice >= 0) {
    const Handle& h = handles[static_cast<std::size_t>(choice)];
    // The first clamp keeps the rounded value within the handle's choices, the second within the
    // three banks that the harmonic table holds. Without a Choice handle bank 0 is drawn.
    bank = std::clamp(static_cast<int>(std::lround(displayOf(h))), 0, std::max(static_cast<int>(h.choiceCount) - 1, 0));
    bank = std::min(bank, 2);
  }
  // One point per pixel, and at least two because x is divided by n - 1.
  const int n = std::max(static_cast<int>(b.w), 2);
  // Fills the shared scratch points and strokes them before returning, so each call may overwrite
  // what the last one left. The bar shows two cycles at ratio 1.
  auto curve = [&](float ratio, std::uint32_t colour) {
    points_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const float cycles = 2.0f * (static_cast<float>(i) / static_cast<float>(n)) * ratio;
      const float v = wavetableSample(bank, model.tone, cycles - std::floor(cycles));
      // The sum can pass 1, as the 1/k series does near its jump, so it is clamped; 0.42 of the
      // height either way then keeps the curve inside the bar.
      points_[static_cast<std::size_t>(i)] = ImVec2(b.x + b.w * static_cast<float>(i) / static_cast<float>(n - 1),
                                                    b.y + b.h * 0.5f - std::clamp(v, -1.0f, 1.0f) * b.h * 0.42f);
    }
    ui::strokePolyline(dl, points_, colour, 1.5f);
  };
  if (const int detune = firstOf(Kind::Detune); detune >= 0) {
    const float cents = displayOf(handles[static_cast<std::size_t>(detune)]);
    // 1200 cents make an octave, so 50 cents give a ratio of about 1.029. Below half a cent the
    // two curves would all but coincide and the second is skipped. It is drawn first, so the main
    // curve lies on top.
    if (cents > 0.5f) curve(std::exp2(cents / 1200.0f), 0x4D8DC63F);
  }
  curve(1.0f, 0xBF8DC63F);
}

void NodeGraph::paintBand(ImDrawList* dl) const {
  if (!(isHit(NoiseBurst) || isHit(Clap))) return;
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  const float c = centreFrequency(model), bw = bandwidth(model);
  // The bandwidth is in octaves to each side: a centre of 1000 Hz with a bandwidth of 1 spans 500
  // to 2000 Hz. The higher frequency has the smaller y, so bottom - top is the height.
  const float top = yOfFrequency(c * std::exp2(bw)), bottom = yOfFrequency(c * std::exp2(-bw));
  ui::fillRect(dl, ui::Rect{p.x + 2 * s, top, std::max(p.w - 4 * s, 0.0f), bottom - top}, 0x298DC63F, 2.0f);
  hairline(dl, p.x + 2 * s, p.w - 4 * s, yOfFrequency(c), 0xB38DC63F);
  label(dl, ui::Rect{p.x + 5 * s, top + s, 60 * s, 10 * s}, hertzLabel(c), kCaptionGrey, ui::Align::Start);
}

void NodeGraph::paintCutoff(ImDrawList* dl) const {
  if (!(isBody(Metal) || isHit(Hiss))) return;
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  const float centre = centreFrequency(model);
  // The line and the fill stay inside the plot even when the frequency leaves the axis; the label
  // below prints the unclamped frequency, so the number stays true.
  const float yc = std::clamp(yOfFrequency(centre), p.y, p.y + p.h);
  const ui::Rect fill{p.x + 2 * s, p.y, std::max(p.w - 4 * s, 0.0f), yc - p.y};
  ui::fillRect(dl, fill, 0x218DC63F, 2.0f);
  const int shimmer = firstOf(Kind::Shimmer);
  const float u = shimmer >= 0 ? unitOf(handles[static_cast<std::size_t>(shimmer)]) : 0.0f;
  if (shimmer >= 0 && u > 0.001f && fill.h > 2 * s) {
    // A fixed generator, so the specks stand still from frame to frame.
    const ImU32 colour = ui::toDrawColour(withAlpha(kAccent, u * 0.35f + 0.1f));
    const float size = 1.2f * s;
    std::uint32_t state = 5511086u;
    // Half shimmer gives 110 specks. As the sequence restarts from the same seed, raising the
    // value adds specks at its end and leaves the earlier ones where they were, as long as the
    // fill keeps its size.
    const int count = static_cast<int>(u * 220.0f);
    for (int i = 0; i < count; ++i) {
      // The top 24 bits scaled by 2^-24 give a fraction from 0 up to but not including 1. The
      // constants on the next line do two steps of this one at once (389569705 is 1664525 squared,
      // modulo 2^32), so fy is the number after fx. Change one set and the other must follow.
      const float fx = static_cast<float>((state * 1664525u + 1013904223u) >> 8) * 0x1p-24f;
      state = state * 389569705u + 0x47502932u;
      const float fy = static_cast<float>(state >> 8) * 0x1p-24f;
      const ImVec2 at(fill.x + fx * fill.w, fill.y + fy * fill.h);
      dl->AddRectFilled(at, ImVec2(at.x + size, at.y + size), colour);
    }
  }
  hairline(dl, p.x + 2 * s, p.w - 4 * s, yc, 0xBF8DC63F);
  if (const int reso = firstOf(Kind::Resonance); reso >= 0) {
    // A quadratic curve rises only half way to its control point, so full resonance draws a hump
    // an eighth of the plot's height, not a quarter.
    const float ru = unitOf(handles[static_cast<std::size_t>(reso)]);
    if (ru > 0.001f)
      dl->AddBezierQuadratic(ImVec2(p.x + 2 * s, yc), ImVec2(p.x + 28 * s, yc - ru * p.h * 0.25f),
                             ImVec2(p.x + 54 * s, yc), ui::toDrawColour(0x8C8DC63F), 1.5f * s);
  }
  label(dl, ui::Rect{p.x + 5 * s, yc + s, 60 * s, 10 * s}, hertzLabel(centre), kCaptionGrey, ui::Align::Start);
}

void NodeGraph::paintClapVoices(ImDrawList* dl) const {
  const int spread = firstOf(Kind::Spread);
  if (!isHit(Clap) || spread < 0) return;
  const ui::Rect p = plot();
  const float d = displayOf(handles[static_cast<std::size_t>(spread)]);
  for (int i = 0; i < 3; ++i) {
    // The spread is in milliseconds between voices: 12 puts them at 0, 0.012 and 0.024 s. Once one
    // falls past the end of the axis the loop stops, since the next would be later still.
    const float t = static_cast<float>(i) * d * 0.001f;
    if (t > seconds) break;
    const float x = xOfTime(t);
    line(dl, ImVec2(x, p.y), ImVec2(x, p.y + p.h), withAlpha(kAccent, 0.85f - 0.2f * static_cast<float>(i)),
         i == 0 ? 2.0f : 1.5f);
  }
}

void NodeGraph::paintWidth(ImDrawList* dl) const {
  const int width = firstOf(Kind::Width);
  if (width < 0 || !(isHit(BeaterClick) || isHit(NoiseBurst) || isHit(Clap) || isHit(Hiss))) return;
  const float s = ui::currentScale();
  const ui::Rect w = widthBox();
  const float cx = w.x + w.w * 0.5f, cy = w.y + w.h * 0.5f;
  const float u = unitOf(handles[static_cast<std::size_t>(width)]);
  line(dl, ImVec2(w.x, cy), ImVec2(w.x + w.w, cy), 0x598A8870, 1.0f);
  line(dl, ImVec2(cx, w.y + s), ImVec2(cx, w.y + w.h - s), 0x598A8870, 1.0f);
  label(dl, ui::Rect{w.x - 9 * s, w.y - s, 8 * s, 10 * s}, "L", 0x598A8870, ui::Align::End);
  label(dl, ui::Rect{w.x + w.w + s, w.y - s, 8 * s, 10 * s}, "R", 0x598A8870, ui::Align::Start);
  // At zero width a sliver two scaled pixels to each side of the centre remains, so the box never
  // looks empty.
  const float half = std::max(u * w.w * 0.5f, 2 * s);
  ui::fillRect(dl, ui::Rect{cx - half, w.y, 2 * half, w.h}, 0x738DC63F, 3.0f);
  if (!isHit(Clap)) return;
  // Where the three clap voices sit: first left, second right, third in the middle. Their
  // opacities and thicknesses repeat those in paintClapVoices, which lets the eye match a voice
  // here to its line in time; change both together.
  constexpr float sides[3] = {-1.0f, 1.0f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    const float x = cx + u * w.w * 0.5f * sides[i];
    line(dl, ImVec2(x, w.y - 3 * s), ImVec2(x, w.y + w.h + 3 * s),
         withAlpha(kAccent, 0.85f - 0.2f * static_cast<float>(i)), i == 0 ? 2.0f : 1.5f);
  }
}

void NodeGraph::paintEnvelope(ImDrawList* dl, const Model& m, std::uint32_t colour, float thickness) {
  // The axes are fetched once for the whole run of points. Each pixel column is turned back into a
  // time, and the level there into a height above the plot's bottom.
  const Axes a = axes();
  const int n = std::max(static_cast<int>(a.p.w), 2);
  points_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = a.p.x + a.p.w * static_cast<float>(i) / static_cast<float>(n - 1);
    const float level = std::clamp(envelope(m, a.timeAtX(x)), 0.0f, 1.0f);
    points_[static_cast<std::size_t>(i)] = ImVec2(x, a.p.y + a.p.h - a.p.h * level);
  }
  ui::strokePolyline(dl, points_, colour, thickness);
}

void NodeGraph::paintPitch(ImDrawList* dl, const Model& m, std::uint32_t colour, float thickness) {
  const Axes a = axes();
  const int n = std::max(static_cast<int>(a.p.w), 2);
  // Shares its scratch with paintEnvelope and paintWavetable, so the points must be stroked before
  // another curve is computed.
  points_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = a.p.x + a.p.w * static_cast<float>(i) / static_cast<float>(n - 1);
    points_[static_cast<std::size_t>(i)] = ImVec2(x, a.yOfFrequency(pitchAt(m, a.timeAtX(x))));
  }
  ui::strokePolyline(dl, points_, colour, thickness);
}

// [SECTION] Handles, chips, chooser and hints

void NodeGraph::paintHandle(ImDrawList* dl, int i) const {
  const std::optional<ImVec2> at = handlePoint(i);
  if (!at) return;
  const Handle& h = handles[static_cast<std::size_t>(i)];
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  const bool across = horizontal(h.kind);
  // Modulation marks are measured in halves of the plot along the handle's own axis, sideways or
  // upwards.
  const float half = across ? p.w * 0.5f : p.h * 0.5f;
  const float u = unitOf(h);
  // A point moved along the handle's axis; up is positive on a vertical one.
  auto along = [&](float offset) { return across ? ImVec2(at->x + offset, at->y) : ImVec2(at->x, at->y - offset); };
  auto bar = [&](float from, float to, float thickness, std::uint32_t colour, float rounding) {
    // Either end may be the greater one, as an excursion can be negative; taking the minimum and
    // the absolute difference keeps the rectangle's size positive.
    const ImVec2 a = along(from), b = along(to);
    const float t = thickness * s * 0.5f;
    const ui::Rect r = across ? ui::Rect{std::min(a.x, b.x), a.y - t, std::fabs(b.x - a.x), 2 * t}
                              : ui::Rect{a.x - t, std::min(a.y, b.y), 2 * t, std::fabs(b.y - a.y)};
    ui::fillRect(dl, r, colour, rounding);
  };
  if (h.lfoSpan > 0.0f) {
    // With a half of 200 pixels, a span of 0.5 reaches 50 pixels to each side. The lower limit
    // keeps a tiny span visible and the upper one stops at half the plot.
    const float reach = std::max(2 * s, std::min(h.lfoSpan * half * 0.5f, half));
    bar(-reach, reach, 6.0f, 0x384A9EFF, 3.0f);
  }
  if (h.envelopeExcursion != 0.0f)
    bar(0.0f, std::clamp(h.envelopeExcursion * half, -half, half), 5.0f, 0x474AFF7A, 2.5f);
  if (h.hasMacro) ui::fillCircle(dl, ImVec2(at->x + 7 * s, at->y), 2 * s, kMacroDot);
  // Placed by its distance from the set value: at a half of 200, a live 0.75 against a set 0.5
  // lies 50 pixels along. With no difference the handle's own dot, painted next, covers it.
  if (h.live) ui::fillCircle(dl, along((h.livePosition - u) * half), 2.5f * s, kLightGreen);

  const bool lit = hoveredHandle == i || setDragHandle == i;
  ui::fillCircle(dl, *at, kHandleRadius * s, lit ? kLightGreen : kAccent);
  ui::fillCircle(dl, *at, 1.5f * s, kDarkFill);
  // One ring serves both sources; the LFO's colour wins when an envelope is aimed at the handle as
  // well.
  if (h.hasLfo || h.hasEnvelope)
    ui::strokeCircle(dl, *at, kRingRadius * s, withAlpha(h.hasLfo ? kLfoBlue : kEnvelopeGreen, 0xE6 / 255.0f), 1.0f);
  if (!lit || h.label == nullptr) return;

  const float span = std::fabs(h.displayHi - h.displayLo);
  // Precision follows the range shown: 20..2000 has no decimals, 0..10 has one and 0..1 has three.
  const int decimals = span >= 100.0f ? 0 : span >= 5.0f ? 1 : 3;
  char value[48];
  std::snprintf(value, sizeof value, "%.*f", decimals, static_cast<double>(displayOf(h)));
  std::string readout = std::string(h.label) + "  " + value;
  if (h.unit != nullptr && h.unit[0] != '\0') readout += std::string(" ") + h.unit;
  const float w = std::min(p.w - 4 * s, kReadoutWidth * s);
  // Centred on the handle, then pushed back inside the plot. The left limit is applied last, so it
  // wins if the plot is too narrow for both.
  const float x = std::max(p.x + 2 * s, std::min(at->x - w * 0.5f, p.x + p.w - w - 2 * s));
  const float y = std::max(p.y + 2 * s, std::min(at->y - 16 * s, p.y + p.h - 14 * s));
  ui::drawText(dl, ui::Rect{x, y, std::max(w, 0.0f), 12 * s}, readout, ui::TextRole::MonoBold, kBrightText,
               ui::Align::Centre);

  constexpr const char* separator = "    /    ";
  std::string hintLine = "right-click: type a value";
  // The line offers only gestures that have a callback wired, and the wording tells whether the
  // drag adds a modulation or changes one.
  if (onLfoReach) hintLine += std::string(separator) + (h.hasLfo ? "alt-drag: LFO reach" : "alt-drag: add LFO");
  if (breatheEnabled && onBreathe)
    hintLine += std::string(separator) + (h.hasStepBreathe ? "shift-drag: breathe" : "shift-drag: add breathe");
  caption(dl, ui::Rect{p.x + 6 * s, p.y + p.h - 12 * s, std::max(p.w - 12 * s, 0.0f), 11 * s}, hintLine, 0xBF8A8870,
          ui::Align::Centre);
}

void NodeGraph::paintChip(ImDrawList* dl, int i) const {
  const std::optional<ui::Rect> chip = chipRect(i);
  if (!chip) return;
  const Handle& h = handles[static_cast<std::size_t>(i)];
  const float s = ui::currentScale();
  const bool lit = hoveredChip == i;
  const ui::Rect c = *chip;
  ui::fillRect(dl, c, withAlpha(kDarkFill, lit ? 0.96f : 0.82f), 3.0f);
  ui::strokeRect(dl, c, withAlpha(kAccent, lit ? 1.0f : 0.55f), 3.0f, 1.0f);

  const ui::Rect box{c.x + 3 * s, c.y + 3 * s, 12 * s, std::max(c.h - 6 * s, 0.0f)};
  const float mid = box.y + box.h * 0.5f;
  const std::uint32_t waveColour = withAlpha(kAccent, lit ? 1.0f : 0.85f);
  // Room for the longest case, 21 points from phase 0 to 1 inclusive; held random uses only 8, so
  // n counts what was written and the stroke takes just that part.
  std::array<ImVec2, 21> wave;
  std::size_t n = 0;
  if (h.lfoShape == 5) {
    // Held random: four steps of a quarter width.
    constexpr float levels[4] = {0.6f, -0.35f, 0.85f, -0.7f};
    for (int k = 0; k < 4; ++k) {
      const float y = mid - box.h * 0.5f * levels[k];
      wave[n++] = ImVec2(box.x + box.w * 0.25f * static_cast<float>(k), y);
      wave[n++] = ImVec2(box.x + box.w * 0.25f * static_cast<float>(k + 1), y);
    }
  } else {
    for (int k = 0; k <= 20; ++k) {
      const float ph = static_cast<float>(k) / 20.0f;
      float v;
      switch (h.lfoShape) {
        case 1:
          // Rises from -1 to 1 over the first half and falls back over the second.
          v = ph < 0.5f ? 4 * ph - 1 : 3 - 4 * ph;
          break;
        case 2:
          v = 2 * ph - 1;
          break;
        case 3:
          v = 1 - 2 * ph;
          break;
        case 4:
          v = ph < 0.5f ? 1.0f : -1.0f;
          break;
        default:
          // Shape 0 and any number without a case of its own are drawn as a sine.
          v = std::sin(2.0f * std::numbers::pi_v<float> * ph);
          break;
      }
      wave[n++] = ImVec2(box.x + box.w * ph, mid - box.h * 0.5f * v);
    }
  }
  ui::strokePolyline(dl, std::span<const ImVec2>(wave.data(), n), waveColour, 1.0f);

  const std::uint32_t divider = withAlpha(kOutline, lit ? 0.8f : 0.4f);
  // The dividers bound the three fields that paintHints explains: the wave up to 18, the trigger
  // mode from 18 to 42, the rate after that.
  for (const float dx : {18.0f, 42.0f})
    line(dl, ImVec2(c.x + dx * s, c.y + 2 * s), ImVec2(c.x + dx * s, c.y + c.h - 2 * s), divider, 1.0f);

  const int trigger = std::clamp(h.lfoTrigger, 0, 4);
  const std::uint32_t triggerColour =
      trigger == 0 ? (lit ? 0xFF8A8870 : 0xB38A8870) : withAlpha(kAccent, lit ? 1.0f : 0.85f);
  caption(dl, ui::Rect{c.x + 18 * s, c.y, 24 * s, c.h}, kTriggerLabels[trigger], triggerColour, ui::Align::Centre);

  char rateText[24];
  // A synced LFO shows its tempo division, with the index clamped to the table. A free one shows
  // hertz, with a decimal below 10: "2.5Hz", but "12Hz".
  if (h.lfoSync)
    std::snprintf(rateText, sizeof rateText, "%s",
                  tm::tempoDivisionLabels[std::clamp(h.lfoDivision, 0, tm::tempoDivisionCount - 1)]);
  else
    std::snprintf(rateText, sizeof rateText, h.lfoRate < 10.0f ? "%.1fHz" : "%.0fHz", static_cast<double>(h.lfoRate));
  caption(dl, ui::Rect{c.x + 44 * s, c.y, std::max(c.w - 46 * s, 0.0f), c.h}, rateText, lit ? kBrightText : kLabelGrey,
          ui::Align::Centre);
}

void NodeGraph::paintChooser(ImDrawList* dl) const {
  const std::optional<ui::Rect> box = chooserBox();
  if (!box) return;
  // The box exists only when there is a chooser handle, so the index is valid once the return
  // above has been passed.
  const Handle& h = handles[static_cast<std::size_t>(chooserHandle())];
  const float s = ui::currentScale();
  const bool any = h.choices != nullptr && h.choiceCount > 0;
  const float fill = any ? (chooserHovered ? 0.96f : 0.82f) : 0.45f;
  ui::fillRect(dl, *box, withAlpha(kDarkFill, fill), 3.0f);
  ui::strokeRect(dl, *box, any ? withAlpha(kAccent, chooserHovered ? 1.0f : 0.55f) : 0x4D8A8870, 3.0f, 1.0f);
  const ui::Rect text{box->x + 3 * s, box->y, std::max(box->w - 6 * s, 0.0f), box->h};
  if (!any) {
    caption(dl, text, "(no samples)", 0x668A8870, ui::Align::Centre);
    return;
  }
  const int count = static_cast<int>(h.choiceCount);
  // The clamp needs count to be at least 1, which the return for an empty list ensures; otherwise
  // its upper limit would be below its lower one.
  const int index = std::clamp(static_cast<int>(std::lround(displayOf(h))), 0, count - 1);
  const char* label = h.choices[index];
  caption(dl, text, label != nullptr ? label : "", chooserHovered ? kBrightText : kLabelGrey, ui::Align::Centre);
}

void NodeGraph::paintHints(ImDrawList* dl) const {
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  // The same strip in which paintHandle writes its gesture line for a lit handle.
  const ui::Rect strip{p.x + 6 * s, p.y + p.h - 12 * s, std::max(p.w - 12 * s, 0.0f), 11 * s};
  if (hoveredChip >= 0)
    caption(dl, strip, "click the wave = shape,  the mode = trig,  the division = rate", 0xBF8A8870, ui::Align::Centre);
  if (reverseHovered)
    caption(dl, strip, reversed() ? "click: play forwards" : "click: play backwards", 0xCC8A8870, ui::Align::Centre);
  // The top of the frequency axis is named for types that draw curves or modes over it. As this is
  // the last label of the frame, it gives way to those already placed.
  if (drawsPitchCurve() || isBody(Modal))
    label(dl, ui::Rect{p.x + 4 * s, p.y, std::max(p.w - 4 * s, 0.0f), 11 * s}, hertzLabel(highHz()), kCaptionGrey,
          ui::Align::Start);
}

}  // namespace tavi
