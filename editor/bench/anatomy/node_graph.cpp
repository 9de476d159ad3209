/*
 * Shows the parameters of a drum hit or body as handles on a plot of time and frequency, and turns
 * pointer input back into parameter values. setLayout brings the handles and the model; place puts
 * a handle where its value sits on the axes, and applySetDrag runs the same mappings backwards.
 * draw handles input first, then paints, then shows the number entry. A press picks a handle and
 * keeps a copy of the axes and model, moves are measured against that copy, and the release ends
 * the gesture. Edits leave through the callbacks instead of being written into the handles.
 */
#include "editor/bench/anatomy/node_graph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>

#include "editor/bench/common/box_interaction.h"
#include "ui/context/ui_context.h"
#include "ui/widgets/handle_spread.h"
#include "ui/widgets/press_targets.h"

namespace tavi {
namespace {

using Kind = NodeGraph::HandleKind;

// The position in these lists is the display value: the rows using them run from 0 to 2 with a
// count of 3, so display 1 is "pink" here.
constexpr const char* kHissColours[] = {"white", "pink", "metallic"};
constexpr const char* kBanks[] = {"classic", "harmonic", "pulse"};

// Frequency axes: the body spans low drums to bright metal, a hit the pitched strikes.
constexpr float kBodyLowHz = 20.0f, kBodyHighHz = 6400.0f;
constexpr float kHitLowHz = 40.0f, kHitHighHz = 2000.0f;
// The drag that takes a relative handle across its range.
constexpr float kRelativeDragSpan = 120.0f;
// Reach and breathe depths below this read as none: a press that barely moved adds nothing.
constexpr float kLeastDepth = 0.03f;
// The live dot moves only on changes it would show.
constexpr float kLiveStep = 0.002f;

// Chip and chooser sizes are unscaled and get multiplied by the current scale. The least plot
// sizes are the chip's 78 x 13 plus 4 px each way.
constexpr float kChipW = 78.0f, kChipH = 13.0f;
// Offsets from the chip's left edge that split it for presses: below 18 the shape, from 18 to 42
// the trig, and the rest the rate.
constexpr float kChipWave = 18.0f, kChipTrigEnd = 42.0f;
constexpr float kChipMinPlotW = 82.0f, kChipMinPlotH = 17.0f;
constexpr float kChooserW = 56.0f, kChooserH = 13.0f;
// The chooser starts 59 px from the frame's right edge and 16 px from its bottom, so 62 x 19
// leaves 3 px free on its left and above it.
constexpr float kChooserMinPlotW = 62.0f, kChooserMinPlotH = 19.0f;

constexpr NodeGraph::HandleDef row(const char* label, const char* unit, Kind kind, float lo, float hi,
                                   const char* const* choices = nullptr, std::uint32_t count = 0) {
  return NodeGraph::HandleDef{label, unit, kind, lo, hi, choices, count};
}
// Fills a slot the type has no use for. shown() refuses Kind::None, so such a row gets no place on
// the plot.
constexpr NodeGraph::HandleDef kNoRow = row(nullptr, "", Kind::None, 0.0f, 0.0f);

float unitClamp(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Half open: a point on the right or bottom edge is outside, so two boxes that touch do not both
// claim it.
bool contains(const ui::Rect& r, ImVec2 p) { return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h; }

}  // namespace

// [SECTION] Records and tables

const char* const NodeGraph::kHelpText =
    "The shape IS the params - drag a handle to reshape the sound.\n"
    "drag: set  /  alt-drag: add an LFO  /  shift-drag: breathe (per hit)  /  right-click a handle: type  /  "
    "click an LFO chip: shape, trig, rate";

// The order matches the columns of kHitDefs and kBodyDefs. The last body name is null because no
// body type has a row in that column.
const char* const NodeGraph::kHitRowNames[kDefRows] = {"tone", "decay", "aux1", "aux2", "rev", "width"};
const char* const NodeGraph::kBodyRowNames[kDefRows] = {"res_tone", "res_decay", "res_aux1",
                                                        "res_aux2", "res_rev",   nullptr};

// Indexed by type, then by row. Several ranges appear again as constants in the model functions
// and must change together with them: pitch 40 to 500 Hz is 460 * tone + 40 in basePitch, drop
// speed 1 to 4 is 3 * aux2 + 1 in pitchAt, and snap 1 to 3 is 2 * aux2 + 1 in envelope.
const NodeGraph::HandleDef NodeGraph::kHitDefs[kHitTypes][kDefRows] = {
    {kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow},
    {row("colour", "", Kind::Colour, 0, 1), row("length", "s", Kind::Length, 0.0005f, 0.5f), kNoRow, kNoRow, kNoRow,
     row("width", "", Kind::Width, 0, 1)},
    {row("pitch", "Hz", Kind::Frequency, 40, 500), row("length", "s", Kind::Length, 0.0005f, 0.5f),
     row("drop", "st", Kind::Drop, 0, 24), row("drop speed", "x", Kind::DropSpeed, 1, 4), kNoRow, kNoRow},
    {row("centre", "Hz", Kind::Frequency, 200, 12000), row("length", "s", Kind::Length, 0.0005f, 0.5f),
     row("resonance", "Q", Kind::Resonance, 0.5f, 10), row("snap", "", Kind::Snap, 1, 3), kNoRow,
     row("width", "", Kind::Width, 0, 1)},
    {row("colour", "", Kind::Colour, 0, 1), row("length", "s", Kind::Length, 0.0005f, 0.5f),
     row("hit", "", Kind::SampleSlot, 0, 63), row("rate", "x", Kind::Rate, 0.5f, 2),
     row("reverse", "", Kind::Reverse, 0, 1), kNoRow},
    {row("centre", "Hz", Kind::Frequency, 500, 6000), row("tail", "s", Kind::Length, 0.0005f, 0.5f),
     row("spread", "ms", Kind::Spread, 5, 40), kNoRow, kNoRow, row("width", "", Kind::Width, 0, 1)},
    {row("cutoff", "Hz", Kind::Frequency, 200, 18000), row("length", "s", Kind::Length, 0.0005f, 0.5f),
     row("colour", "", Kind::Choice, 0, 2, kHissColours, 3), row("resonance", "Q", Kind::Resonance, 0.5f, 10), kNoRow,
     row("width", "", Kind::Width, 0, 1)},
};

const NodeGraph::HandleDef NodeGraph::kBodyDefs[kBodyTypes][kDefRows] = {
    {kNoRow, kNoRow, kNoRow, kNoRow, kNoRow, kNoRow},
    {row("hold", "s", Kind::Hold, 0, 0.05f), row("decay", "s", Kind::Length, 0.02f, 4),
     row("drop", "st", Kind::Drop, 0, 48), row("drop time", "s", Kind::DropTime, 0.005f, 0.4f), kNoRow, kNoRow},
    {row("brightness", "", Kind::Brightness, 0, 1), row("decay", "s", Kind::Length, 0.012f, 2.4f),
     row("blip", "", Kind::Blip, 0, 1), row("blip time", "s", Kind::BlipTime, 0.005f, 0.15f), kNoRow, kNoRow},
    {row("brightness", "", Kind::Brightness, 0, 1), row("decay", "s", Kind::Length, 0.02f, 4),
     row("inharmonic", "", Kind::Inharmonic, 0, 1), kNoRow, kNoRow, kNoRow},
    {row("brightness", "", Kind::Brightness, 0, 1), row("decay", "s", Kind::Length, 0.02f, 4),
     row("body", "", Kind::SampleSlot, 0, 63), row("rate", "x", Kind::Rate, 0.5f, 2),
     row("reverse", "", Kind::Reverse, 0, 1), kNoRow},
    {row("brightness", "Hz", Kind::Frequency, 2000, 12000), row("decay", "s", Kind::Length, 0.02f, 4),
     row("shimmer", "", Kind::Shimmer, 0, 1), kNoRow, kNoRow, kNoRow},
    {row("brightness", "", Kind::Brightness, 0, 1), row("decay", "s", Kind::Length, 0.02f, 4), kNoRow, kNoRow, kNoRow,
     kNoRow},
    {row("brightness", "", Kind::Brightness, 0, 1), row("decay", "s", Kind::Length, 0.02f, 4),
     row("ratio", "x", Kind::Ratio, 0.5f, 12), row("bright time", "s", Kind::BrightTime, 0.005f, 3), kNoRow, kNoRow},
    {row("position", "", Kind::Position, 0, 1), row("decay", "s", Kind::Length, 0.02f, 4),
     row("bank", "", Kind::Choice, 0, 2, kBanks, 3), row("detune", "ct", Kind::Detune, 0, 1200), kNoRow, kNoRow},
};

NodeGraph::NodeGraph() : helpText(kHelpText) {
  // The callback holds this, so it is good only while the graph stays at its address. The id it
  // receives is the parameter that press gave to the entry.
  entry.onCommit = [this](int param, float value) { commitTyped(param, value); };
}

void NodeGraph::setLayout(Layout&& layout) {
  // Part, type, model and handles go in before the check below, because place reads all of them.
  body = layout.body;
  type = layout.type;
  model = layout.model;
  handles = std::move(layout.handles);
  if (!entry.isOpen()) return;
  // An open entry survives a new layout only while some handle with its parameter still has a
  // place; otherwise the typed value would belong to nothing on the plot.
  const auto open = std::find_if(handles.begin(), handles.end(),
                                 [&](const Handle& h) { return h.param == entry.openId() && place(h).has_value(); });
  if (open == handles.end()) entry.close();
}

void NodeGraph::setSample(const float* data, int count, float span) {
  // The samples are borrowed, not copied. A span of zero or less becomes 0.4 s, because the time
  // axis divides by it.
  samples = data;
  frames = count;
  seconds = span > 0.0f ? span : 0.4f;
  if (data != nullptr && count > 0)
    peaks = ui::WaveformPeaks(std::span<const float>(data, static_cast<std::size_t>(count)), 1.0);
  else
    peaks = ui::WaveformPeaks();
}

void NodeGraph::setVariations(std::vector<Variation>&& records) { variations = std::move(records); }

void NodeGraph::syncLive(const std::function<float(int)>& liveValue) {
  for (Handle& h : handles) {
    if (!h.live || h.param < 0) continue;
    // The live value as a share of the parameter's range; the tiny floor keeps an empty range from
    // dividing by zero.
    const float t = unitClamp((liveValue(h.param) - h.paramMin) / std::max(h.paramMax - h.paramMin, 1e-9f));
    // Compared with the position last shown, not the last value read, so a slow drift adds up:
    // from 0.500 a reading of 0.501 is dropped, but 0.503 moves the dot.
    if (std::fabs(t - h.livePosition) > kLiveStep) h.livePosition = t;
  }
}

// [SECTION] Geometry and model functions

float NodeGraph::unitOf(const Handle& h) {
  // A range of no width gives 0 at its lower end instead of a division by zero.
  return unitClamp((h.value - h.paramMin) / std::max(h.paramMax - h.paramMin, 1e-9f));
}

// Linear from the parameter's range to the display range: halfway along a 40 to 500 Hz row reads
// 270 Hz.
float NodeGraph::displayOf(const Handle& h) { return h.displayLo + (h.displayHi - h.displayLo) * unitOf(h); }

float NodeGraph::toParam(const Handle& h, float display) {
  // The inverse of displayOf: 270 on a 40 to 500 Hz row comes back as the middle of the
  // parameter's range. The width keeps its sign, so a range that runs downwards works too, and a
  // display value past either end stops at that end.
  float w = h.displayHi - h.displayLo;
  if (std::fabs(w) < 1e-9f) w = 1.0f;
  return h.paramMin + (h.paramMax - h.paramMin) * unitClamp((display - h.displayLo) / w);
}

// Names the kinds whose value is read along x. It must agree with the pointer coordinate each case
// of applySetDrag uses, since the test for an unmoved pointer, the spreading of handles and the
// reach drags all rely on it.
bool NodeGraph::horizontal(HandleKind kind) {
  switch (kind) {
    case Kind::Length:
    case Kind::DropTime:
    case Kind::DropSpeed:
    case Kind::Hold:
    case Kind::BlipTime:
    case Kind::Rate:
    case Kind::Spread:
    case Kind::BrightTime:
    case Kind::Position:
    case Kind::Width:
      return true;
    default:
      return false;
  }
}

// A frequency handle whose range reaches past the part's axis stretches the
// axis to its range, so that where it sits and what a drag sets agree over
// all of it (a hit's noise centre reaches 12 kHz, a metal body's 12 kHz).
float NodeGraph::lowHz() const {
  float lo = body ? kBodyLowHz : kHitLowHz;
  // Only handles the current type shows count. The floor of 1 Hz keeps the logarithm of the axis
  // finite.
  for (const Handle& h : handles)
    if (h.kind == Kind::Frequency && shown(h)) lo = std::min(lo, std::max(std::min(h.displayLo, h.displayHi), 1.0f));
  return lo;
}

float NodeGraph::highHz() const {
  float hi = body ? kBodyHighHz : kHitHighHz;
  // For example, the Hiss cutoff reaches 18000 Hz, so it lifts the hit axis from 2000 Hz to there.
  for (const Handle& h : handles)
    if (h.kind == Kind::Frequency && shown(h)) hi = std::max(hi, std::max(h.displayLo, h.displayHi));
  return hi;
}

ui::Rect NodeGraph::frame() const {
  const float s = ui::currentScale();
  return ui::Rect{rect.x + s, rect.y + s, std::max(rect.w - 2 * s, 0.0f), std::max(rect.h - 2 * s, 0.0f)};
}

ui::Rect NodeGraph::plot() const {
  const ui::Rect f = frame();
  const float r = kHandleRadius * ui::currentScale();
  // Inset by the handle's radius, so a handle on the plot's edge is still drawn whole. Limited to
  // half the frame, so a tiny frame gives a plot of width 0 and not a negative one: 10 px wide
  // with a radius of 6 insets by 5.
  const float dx = std::min(r, f.w / 2), dy = std::min(r, f.h / 2);
  return ui::Rect{f.x + dx, f.y + dy, f.w - 2 * dx, f.h - 2 * dy};
}

ui::Rect NodeGraph::toneBar() const {
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  return ui::Rect{p.x + 8 * s, p.y + 4 * s, std::max(p.w - 16 * s, 0.0f), std::max(p.h * 0.34f, 0.0f)};
}

// The tone tilt rises to the right as the part gets brighter: its right end,
// where the handle sits, is above the bar's middle for a bright part, which
// is where a drag above the middle sets it.
float NodeGraph::toneTiltEndY(float d) const {
  const ui::Rect b = toneBar();
  // The end travels 80% of the bar's height, from 0.4 below the middle at 0 to 0.4 above it at 1.
  // The Colour and Brightness drag divides by the same 0.8.
  return b.y + b.h * 0.5f - (unitClamp(d) - 0.5f) * b.h * 0.8f;
}

ui::Rect NodeGraph::widthBox() const {
  const float s = ui::currentScale();
  const ui::Rect p = plot();
  return ui::Rect{p.x + 10 * s, p.y + p.h - 24 * s, std::max(std::min(p.w * 0.35f, 110 * s), 0.0f), 8 * s};
}

// Times past the span rest on the right edge.
float NodeGraph::Axes::xOfTime(float t) const { return p.x + p.w * unitClamp(t / seconds); }

float NodeGraph::Axes::timeAtX(float x) const { return unitClamp((x - p.x) / std::max(p.w, 1.0f)) * seconds; }

float NodeGraph::Axes::yOfFrequency(float f) const {
  // Logarithmic, low at the bottom. On an axis from 40 to 2000 Hz, about 5.64 octaves, 80 Hz is
  // one octave up and sits about 18% above the floor.
  return p.y + p.h - p.h * unitClamp(std::log2(std::max(f, 1.0f) / lowHz) / octaves);
}

// Gathers what the conversions need into one value, so that a drag can keep its own copy while the
// live range changes.
NodeGraph::Axes NodeGraph::axes() const { return Axes{plot(), seconds, lowHz(), std::log2(highHz() / lowHz())}; }

float NodeGraph::xOfTime(float t) const { return axes().xOfTime(t); }

float NodeGraph::timeAtX(float x) const { return axes().timeAtX(x); }

float NodeGraph::yOfFrequency(float f) const { return axes().yOfFrequency(f); }

float NodeGraph::Axes::frequencyAtY(float y) const {
  // Undoes yOfFrequency. A pointer above or below the plot gives the axis's end frequency.
  return lowHz * std::exp2(octaves * unitClamp((p.y + p.h - y) / std::max(p.h, 1.0f)));
}

float NodeGraph::frequencyAtY(float y) const { return axes().frequencyAtY(y); }

float NodeGraph::envelopeY(const Model& m, float t) const {
  const ui::Rect p = plot();
  // The clamp matters: a NoiseBurst with full snap climbs towards 3 during its rise, which would
  // leave the plot.
  return p.y + p.h - p.h * unitClamp(envelope(m, t));
}

// A body carries its pitch in the model; a hit derives it from tone, where 0.5 gives 0.5 * 460 +
// 40 = 270 Hz.
float NodeGraph::basePitch(const Model& m) const { return body ? m.pitch : unitClamp(m.tone) * 460.0f + 40.0f; }

float NodeGraph::holdOffset(const Model& m) const { return isBody(SineBody) ? unitClamp(m.tone) * 0.05f : 0.0f; }

float NodeGraph::envelope(const Model& m, float t) const {
  // Level t seconds after the strike, falling to about 37% after one decay time for the plain
  // exponentials. Types without a branch return 0, so their length handle lies on the plot's
  // floor.
  t = std::max(t, 0.0f);
  const float decay = std::max(m.decay, 0.0001f);
  if (body) {
    if (type == SineBody || type == Modal) return std::exp(-t / decay);
    if (type == Shell) return std::exp(-t / (decay * 0.6f));
    return 0.0f;
  }
  if (type == BeaterClick || type == Knock) return std::exp(-t / decay);
  if (type == NoiseBurst) {
    // A short rise whose steepness is the snap, then the decay.
    constexpr float rise = 0.0008f;
    const float a = unitClamp(m.aux2);
    // The slope grows with aux2 from 1 to 3: with aux2 at 1, half the rise (0.4 ms) already reads
    // 1.5. From the end of the rise the exponential takes over at 1.
    if (t < rise) return (2 * a + 1) * t / rise;
    return std::exp(-(t - rise) / decay);
  }
  return 0.0f;
}

float NodeGraph::pitchAt(const Model& m, float t) const {
  t = std::max(t, 0.0f);
  if (isBody(SineBody)) {
    const float hold = holdOffset(m);
    // The drop stays at full depth through the hold and fades after it. Depth is in semitones,
    // hence the division by 12: aux1 at 0.5 is 24 st, so a 50 Hz body starts at 200 Hz.
    const float e = t <= hold ? 1.0f : std::exp(-(t - hold) / (unitClamp(m.aux2) * 0.395f + 0.005f));
    return m.pitch * std::exp2(unitClamp(m.aux1) * 48.0f * e / 12.0f);
  }
  // Here the sweep is a share of the pitch and not semitones: aux1 at 1 starts at twice the pitch.
  if (isBody(Shell)) return m.pitch * (1.0f + unitClamp(m.aux1) * std::exp(-t / (unitClamp(m.aux2) * 0.145f + 0.005f)));
  if (isBody(Modal)) return m.pitch;
  if (isHit(Knock)) {
    // The sweep's time constant is the decay divided by the speed: with aux2 at 1 the speed is 4,
    // and a 0.2 s decay sweeps with a constant of 0.05 s.
    const float sweep = std::exp(-(unitClamp(m.aux2) * 3.0f + 1.0f) * t / std::max(m.decay, 0.0001f));
    return (unitClamp(m.tone) * 460.0f + 40.0f) * std::exp2(unitClamp(m.aux1) * 24.0f * sweep / 12.0f);
  }
  if (isHit(NoiseBurst)) return unitClamp(m.tone) * 11800.0f + 200.0f;
  return 0.0f;
}

float NodeGraph::centreFrequency(const Model& m) const {
  for (const Handle& h : handles) {
    if (h.kind != Kind::Frequency || h.isPitch) continue;
    // The tone of the given model goes into a copy of the handle, so any model, such as the one
    // kept at a press, is read through this handle's own display range. Pitch handles are skipped,
    // as they set a pitch and not a filter centre.
    Handle at = h;
    at.value = m.tone;
    return displayOf(at);
  }
  return unitClamp(m.tone) * 11800.0f + 200.0f;
}

float NodeGraph::bandwidth(const Model& m) const {
  // The value used when the type has no resonance handle.
  float q = isHit(Clap) ? 1.5f : 2.0f;
  const int i = firstOf(Kind::Resonance);
  if (i >= 0) {
    Handle at = handles[static_cast<std::size_t>(i)];
    at.value = m.aux1;
    q = std::clamp(displayOf(at), 0.5f, 10.0f);
  }
  // In octaves, as place raises 2 to it. Q 2 gives 0.5; Q 10 would give 0.1 and is held at 0.12, Q
  // 0.5 would give 2 and is held at 1.6.
  return std::clamp(1.0f / q, 0.12f, 1.6f);
}

int NodeGraph::firstOf(HandleKind kind) const {
  for (std::size_t i = 0; i < handles.size(); ++i)
    if (handles[i].kind == kind) return static_cast<int>(i);
  return -1;
}

bool NodeGraph::shownForHit(std::initializer_list<std::uint32_t> types) const {
  // Hit and body types are numbered separately from 0, so the part must be tested along with the
  // number.
  return !body && std::find(types.begin(), types.end(), type) != types.end();
}

bool NodeGraph::shownForBody(std::initializer_list<std::uint32_t> types) const {
  return body && std::find(types.begin(), types.end(), type) != types.end();
}

bool NodeGraph::shown(const Handle& h) const {
  switch (h.kind) {
    case Kind::Frequency:
      // The same kind serves two jobs: a pitch belongs to the tuned types, a filter centre to the
      // noisy ones and Metal.
      return h.isPitch ? shownForBody({SineBody, Shell}) || shownForHit({Knock})
                       : shownForBody({Metal}) || shownForHit({NoiseBurst, Clap, Hiss});
    case Kind::Drop:
    case Kind::Blip:
    case Kind::DropTime:
    case Kind::BlipTime:
    case Kind::DropSpeed:
    case Kind::Hold:
      return shownForBody({SineBody, Shell}) || shownForHit({Knock});
    case Kind::Resonance:
      return shownForBody({Metal}) || shownForHit({Hiss, NoiseBurst, Clap});
    case Kind::Snap:
      return shownForHit({NoiseBurst, Clap});
    case Kind::Inharmonic:
      return shownForBody({Modal});
    case Kind::Spread:
      return shownForHit({Clap});
    case Kind::Shimmer:
      return shownForBody({Metal}) || shownForHit({Hiss});
    case Kind::Ratio:
      return shownForBody({Metal, String, Fm});
    case Kind::Width:
      return shownForHit({BeaterClick, NoiseBurst, Clap, Hiss});
    case Kind::Length:
    case Kind::Colour:
    case Kind::Brightness:
    case Kind::BrightTime:
    case Kind::Position:
    case Kind::Detune:
      return true;
    case Kind::Rate:
      // Without a known length there is no end of the recording for this handle to mark.
      return h.sampleSeconds > 0.0f;
    default:
      return false;  // choosers and the reverse band are not placed
  }
}

std::optional<ImVec2> NodeGraph::place(const Handle& h) const {
  // The result is the true spot of the value, which may lie outside the plot and on top of another
  // handle; valuePoint and handlePoints deal with that. A change to a case here needs the matching
  // change in applySetDrag.
  if (!shown(h)) return std::nullopt;
  const float s = ui::currentScale();
  const ui::Rect p = plot(), b = toneBar(), w = widthBox();
  const float d = displayOf(h), u = unitOf(h);
  auto onPitchCurve = [&](float t) { return ImVec2(xOfTime(t), yOfFrequency(pitchAt(model, t))); };
  const float centreY = yOfFrequency(centreFrequency(model));
  switch (h.kind) {
    case Kind::Length:
      // Rides on the envelope at its own decay time, so for a plain exponential it sits at about
      // 37% of the height.
      return ImVec2(xOfTime(d), envelopeY(model, d));
    case Kind::Colour:
    case Kind::Brightness:
      return ImVec2(b.x + b.w, toneTiltEndY(d));
    case Kind::Frequency:
      if (h.isPitch) return ImVec2(p.x + p.w - 10 * s, yOfFrequency(basePitch(model)));
      return ImVec2(p.x + 14 * s, centreY);
    case Kind::Drop:
    case Kind::Blip:
      return ImVec2(p.x + 3 * s, yOfFrequency(pitchAt(model, 0.0f)));
    case Kind::DropTime:
    case Kind::BlipTime:
      // One time constant after the hold ends, where the sweep has fallen to about 37% of its
      // depth in semitones or pitch share.
      return onPitchCurve(holdOffset(model) + d);
    case Kind::DropSpeed:
      // The next line divides by the speed. A decay of 0.2 s at speed 4 puts the handle at 0.05 s.
      if (d <= 0.0f) return std::nullopt;
      return onPitchCurve(model.decay / d);
    case Kind::Resonance:
      if (isBody(Metal) || isHit(Hiss)) return ImVec2(p.x + 26 * s, centreY - u * p.h * 0.25f);
      // On the band's upper edge: a 1000 Hz centre with Q 2 is half an octave wide here, so the
      // handle sits at about 1414 Hz. The drag takes log2 of pointer over centre, 0.5, and inverts
      // it back to Q 2.
      return ImVec2(p.x + p.w - 12 * s, yOfFrequency(centreFrequency(model) * std::exp2(bandwidth(model))));
    case Kind::Snap:
      return ImVec2(p.x + 30 * s, centreY - u * p.h * 0.3f);
    case Kind::Hold:
      return onPitchCurve(d);
    case Kind::Inharmonic:
      return ImVec2(xOfTime(model.decay * 0.52f * 0.5f),
                    yOfFrequency(model.pitch * 5.4f * (unitClamp(model.aux1) * 4.0f * 0.06f + 1.0f)));
    case Kind::Rate:
      // Where the recording ends when played at this rate: 0.3 s at rate 2 ends at 0.15 s. The
      // clamp keeps a long recording's handle within the plot.
      return ImVec2(std::clamp(xOfTime(h.sampleSeconds / std::max(d, 0.01f)), p.x + 8 * s, p.x + p.w - 4 * s),
                    p.y + p.h * 0.5f);
    case Kind::Spread:
      // Spread is in milliseconds and the handle marks twice that time: 20 ms sits at 0.04 s.
      return ImVec2(xOfTime(2.0f * d * 0.001f), p.y);
    case Kind::Shimmer:
      // The travel runs from the centre line to the plot's top, so a high centre leaves a short
      // one.
      return ImVec2(p.x + p.w - 14 * s, centreY - u * std::max(centreY - p.y, 0.0f));
    case Kind::Ratio:
      // A ratio of 2 over a 100 Hz pitch sits at 300 Hz; the drag takes the same 1 off again.
      return ImVec2(xOfTime(model.decay * 0.35f), yOfFrequency((d + 1.0f) * model.pitch));
    case Kind::BrightTime:
      return ImVec2(xOfTime(d), b.y + b.h * 0.5f);
    case Kind::Position:
      return ImVec2(b.x + b.w * unitClamp(d), b.y + b.h * 0.5f);
    case Kind::Detune:
      return ImVec2(b.x + b.w - 10 * s, b.y + b.h - u * b.h);
    case Kind::Width:
      // Zero is the middle of the box and 1 its right end; the left half holds no value.
      return ImVec2(w.x + w.w * 0.5f + u * w.w * 0.5f, w.y + w.h * 0.5f);
    default:
      return std::nullopt;
  }
}

std::optional<ImVec2> NodeGraph::valuePoint(int i) const {
  if (i < 0 || i >= static_cast<int>(handles.size())) return std::nullopt;
  std::optional<ImVec2> at = place(handles[static_cast<std::size_t>(i)]);
  // A value past the plot's edge (a snap or resonance over a centre near the
  // top) keeps its handle on the edge, whole, where it can still be taken.
  if (at) {
    const ui::Rect p = plot();
    at = ImVec2(std::clamp(at->x, p.x, p.x + p.w), std::clamp(at->y, p.y, p.y + p.h));
  }
  return at;
}

NodeGraph::HandlePoints NodeGraph::handlePoints() const {
  HandlePoints out;
  // The arrays are fixed in size, so handles past kMostHandles take no part in the spreading.
  out.count = std::min(handles.size(), out.at.size());
  std::array<ui::SpreadAxis, kMostHandles> axes{};
  for (std::size_t i = 0; i < out.count; ++i) {
    out.at[i] = valuePoint(static_cast<int>(i));
    // Moved across its drag, so the drag reads the handle where its value is.
    axes[i] = horizontal(handles[i].kind) ? ui::SpreadAxis::Vertical : ui::SpreadAxis::Horizontal;
  }
  // These spread points are what hit testing, chips and the start of a drag use, so they must come
  // from here and not from place.
  ui::spreadApart(std::span(out.at.data(), out.count), axes, kHandleGap * ui::currentScale(), plot());
  return out;
}

std::optional<ImVec2> NodeGraph::handlePoint(int i) const {
  if (i < 0 || i >= static_cast<int>(handles.size())) return std::nullopt;
  // Handles that were not spread fall back to their plain value point.
  if (static_cast<std::size_t>(i) >= kMostHandles) return valuePoint(i);
  return handlePoints().at[static_cast<std::size_t>(i)];
}

int NodeGraph::handleNear(ImVec2 at) const {
  const float s = ui::currentScale();
  const HandlePoints points = handlePoints();
  // On the chooser or a chip a handle takes only the presses on its dot.
  std::array<ui::Rect, kMostHandles + 1> controls{};
  // The chooser takes the first slot, which is why the array has one more than the number of
  // handles. Chips find their spot through handlePoint and not through this method, so the two do
  // not call each other in a circle.
  std::size_t count = 0;
  if (const std::optional<ui::Rect> box = chooserBox()) controls[count++] = *box;
  for (int i = 0; i < static_cast<int>(handles.size()) && count < controls.size(); ++i)
    if (const std::optional<ui::Rect> chip = chipRect(i)) controls[count++] = *chip;
  const float reach = ui::reachAt(at, kHandleReach * s, kHandleDisc * s, std::span(controls.data(), count));
  return ui::nearestPoint(std::span(points.at.data(), points.count), at, reach);
}

bool NodeGraph::clearOfHandles(const ui::Rect& r) const {
  const float reach = kHandleReach * ui::currentScale();
  for (int i = 0; i < static_cast<int>(handles.size()); ++i) {
    const std::optional<ImVec2> p = handlePoint(i);
    if (!p) continue;
    // Distance from the handle to the nearest point of the box, 0 on an axis where the handle lies
    // within it: beside a box from x 10 to 50, a handle at 60 is 10 away.
    const float dx = p->x - std::clamp(p->x, r.x, r.x + r.w), dy = p->y - std::clamp(p->y, r.y, r.y + r.h);
    if (std::hypot(dx, dy) <= reach) return false;
  }
  return true;
}

// Chips and the chooser are boxes on the picture, not points on the axes:
// they keep to the frame.
std::optional<ui::Rect> NodeGraph::chipRect(int i) const {
  const float s = ui::currentScale();
  const ui::Rect p = frame();
  if (i < 0 || i >= static_cast<int>(handles.size()) || handles[static_cast<std::size_t>(i)].lfoIndex < 0)
    return std::nullopt;
  if (p.w < kChipMinPlotW * s || p.h < kChipMinPlotH * s) return std::nullopt;
  const std::optional<ImVec2> at = handlePoint(i);
  if (!at) return std::nullopt;
  const float w = kChipW * s, h = kChipH * s;
  // Right of and below the handle, then pulled back inside the frame: with a frame 200 px wide
  // starting at 0 and a handle at 180, 189 is cut to 200 - 78 - 1 = 121.
  const float x = std::max(p.x + s, std::min(at->x + 9 * s, p.x + p.w - w - s));
  const float y = std::max(p.y + s, std::min(at->y + 7 * s, p.y + p.h - h - s));
  return ui::Rect{x, y, w, h};
}

int NodeGraph::chooserHandle() const {
  for (std::size_t i = 0; i < handles.size(); ++i)
    if (handles[i].kind == Kind::Choice || handles[i].kind == Kind::SampleSlot) return static_cast<int>(i);
  return -1;
}

std::optional<ui::Rect> NodeGraph::chooserBox() const {
  const float s = ui::currentScale();
  const ui::Rect p = frame();
  if (chooserHandle() < 0 || p.w < kChooserMinPlotW * s || p.h < kChooserMinPlotH * s) return std::nullopt;
  return ui::Rect{p.x + p.w - 59 * s, p.y + p.h - 16 * s, kChooserW * s, kChooserH * s};
}

bool NodeGraph::reversed() const {
  const int i = firstOf(Kind::Reverse);
  return i >= 0 && displayOf(handles[static_cast<std::size_t>(i)]) >= 0.5f;
}

bool NodeGraph::inReverseBand(ImVec2 at) const {
  if (firstOf(Kind::Reverse) < 0) return false;
  const bool recorded = std::any_of(handles.begin(), handles.end(),
                                    [](const Handle& h) { return h.kind == Kind::Rate && h.sampleSeconds > 0.0f; });
  if (!recorded) return false;
  const ui::Rect p = plot();
  // The band leaves the top and bottom tenth of the plot free.
  return contains(ui::Rect{p.x, p.y + p.h * 0.1f, p.w, p.h * 0.8f}, at);
}

// [SECTION] Input

void NodeGraph::draw(const ui::Rect& r) {
  // Stored first, since the geometry methods derive their boxes from it.
  rect = r;
  ImGui::PushID(this);
  if (ui::recordingPressTargets()) notePressTargets();
  // Before painting, so the picture shows this frame's hover state. The clip covers the painting
  // alone, and the entry box drawn after it may reach past the graph.
  runInput();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), true);
  paint(dl);
  dl->PopClipRect();
  entry.draw(rect);
  ImGui::PopID();
}

void NodeGraph::notePressTargets() const {
  const HandlePoints points = handlePoints();
  const float s = ui::currentScale();
  // The same reach, disc and boxes that press and hover test with, so the recorded targets match
  // what a pointer would hit.
  const float reach = kHandleReach * s;
  for (std::size_t i = 0; i < points.count; ++i) {
    const Handle& h = handles[i];
    if (points.at[i])
      ui::notePressHandle(this, "graph", h.label ? h.label : "", static_cast<int>(i), *points.at[i], reach, kHandleDisc * s,
                          plot(), h.param);
    if (const std::optional<ui::Rect> chip = chipRect(static_cast<int>(i)))
      ui::notePressControl(this, "graph", "lfo chip", static_cast<int>(i), *chip);
  }
  const int chooser = chooserHandle();
  if (const std::optional<ui::Rect> box = chooserBox(); box && chooser >= 0)
    ui::notePressControl(this, "graph", "chooser", chooser, *box, handles[static_cast<std::size_t>(chooser)].param);
}

void NodeGraph::runInput() {
  const ui::Interaction in = boxInteraction("graph", rect, -1, helpText.c_str());
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec2 mouse = in.pointer;
  // For double and right clicks, which act on the keys held in this frame; a plain press uses the
  // keys its interaction carries.
  const Modifiers now{io.KeyShift, io.KeyAlt, io.KeyCtrl};

  if (setDragHandle >= 0 || lfoDragHandle >= 0 || breatheDragHandle >= 0) {
    // Applied wherever the pointer moved since the drag last took it, the
    // frame that ends the gesture included: the last move often comes with
    // the release, and the drag must stop (and be heard) where the button
    // came up. A double click's hold drags too, though its interaction
    // reports no movement, hence the pointer rather than the deltas.
    if (mouse.x != dragPointer.x || mouse.y != dragPointer.y) {
      dragPointer = mouse;
      if (lfoDragHandle >= 0)
        applyReach(lfoDragHandle, mouse, onLfoReach);
      else if (breatheDragHandle >= 0)
        applyReach(breatheDragHandle, mouse, onBreathe);
      else
        applySetDrag(mouse);
    }
    if (!in.held) {
      // Cleared before the callback, so whatever it runs finds no drag in progress.
      setDragHandle = lfoDragHandle = breatheDragHandle = -1;
      if (onGestureEnd) onGestureEnd();
    }
  }
  // After the drag block, so a drag that starts here gets its first move in a later frame.
  if (in.pressed)
    press(in.pressPos, Modifiers{in.shift, in.alt, in.ctrl}, false);
  else if (in.doubleClicked)
    press(mouse, now, false);
  if (in.rightClicked) press(mouse, now, true);

  // While the button is held the hover state stays as it was, so a drag passing over other handles
  // does not light them.
  if (in.held) return;
  if (in.hovered) {
    updateHover(mouse);
  } else {
    hoveredHandle = hoveredChip = -1;
    chooserHovered = reverseHovered = false;
  }
}

// A handle is drawn over the chooser and the chips and takes the pointer
// within its reach wherever its value puts it; the chooser and the chips
// keep the rest of their boxes, the chooser over the chips.
void NodeGraph::updateHover(ImVec2 mouse) {
  hoveredChip = -1;
  chooserHovered = false;
  hoveredHandle = handleNear(mouse);
  if (hoveredHandle < 0) {
    const std::optional<ui::Rect> box = chooserBox();
    const int chooser = chooserHandle();
    // chooserBox is empty without a chooser handle, so testing box first keeps the index valid. A
    // chooser without choices is not lit, as a press on it does nothing.
    chooserHovered = box && contains(*box, mouse) && handles[static_cast<std::size_t>(chooser)].choices != nullptr &&
                     handles[static_cast<std::size_t>(chooser)].choiceCount > 0;
  }
  if (hoveredHandle < 0 && !chooserHovered) hoveredChip = chipAt(mouse);
  reverseHovered = !chooserHovered && hoveredChip < 0 && hoveredHandle < 0 && inReverseBand(mouse);
}

int NodeGraph::chipAt(ImVec2 at) const {
  for (int i = 0; i < static_cast<int>(handles.size()); ++i) {
    const std::optional<ui::Rect> chip = chipRect(i);
    if (chip && contains(*chip, at)) return i;
  }
  return -1;
}

void NodeGraph::press(ImVec2 at, Modifiers mods, bool right) {
  const float s = ui::currentScale();
  // Claims go in this order: handle, chooser, chip, then the reverse band. The chooser and chips
  // are tested before the button, so a right click works them just as a left one does.
  const int near = handleNear(at);
  if (const std::optional<ui::Rect> box = chooserBox(); near < 0 && box && contains(*box, at)) {
    // A copy, because onParamChanged may lead to a new layout that replaces the handles.
    const Handle h = handles[static_cast<std::size_t>(chooserHandle())];
    if (h.choices == nullptr || h.choiceCount < 1) return;
    const int count = static_cast<int>(h.choiceCount);
    const int index = std::clamp(static_cast<int>(std::lround(displayOf(h))), 0, count - 1);
    // Steps on and wraps: from index 2 of 3 the next is 0.
    if (h.param >= 0 && onParamChanged) onParamChanged(h.param, toParam(h, static_cast<float>((index + 1) % count)));
    if (onGestureEnd) onGestureEnd();
    return;
  }
  if (const int i = near < 0 ? chipAt(at) : -1; i >= 0) {
    const ui::Rect chip = *chipRect(i);
    const int lfo = handles[static_cast<std::size_t>(i)].lfoIndex;
    const float local = at.x - chip.x;
    if (local < kChipWave * s) {
      if (onLfoShape) onLfoShape(lfo);
    } else if (local < kChipTrigEnd * s) {
      if (onLfoTrig) onLfoTrig(lfo);
    } else if (onLfoRate) {
      onLfoRate(lfo);
    }
    return;
  }
  if (right) {
    if (near < 0) return;
    const Handle& h = handles[static_cast<std::size_t>(near)];
    if (h.param < 0 || h.label == nullptr) return;
    const ImVec2 p = *handlePoint(near);
    // The entry is keyed by parameter and not by handle index, so it still finds its handle after
    // a new layout has reordered them.
    entry.open(p.x, p.y, NumberEntry::Request{h.param, displayOf(h), h.displayLo, h.displayHi, h.label, h.unit});
    return;
  }
  // The press grabs the handle and changes nothing: the drag applies from
  // the pointer's first move, so a click leaves the value as it was.
  if (near >= 0) {
    dragPointer = at;
    // Axes and model are kept from the press. An edit can change the very curve or frequency range
    // the drag is measured on, and against live ones the value would run away from the pointer.
    dragAxes = axes();
    dragModel = model;
    dragOrigin = *handlePoint(near);
    // Alt goes before shift. A modifier whose callback is not set, or breathe when it is disabled,
    // falls through to a plain value drag.
    if (mods.alt && onLfoReach) {
      lfoDragHandle = near;
    } else if (mods.shift && breatheEnabled && onBreathe) {
      breatheDragHandle = near;
    } else {
      setDragHandle = near;
      dragStartValue = displayOf(handles[static_cast<std::size_t>(near)]);
      dragStartParam = handles[static_cast<std::size_t>(near)].value;
      dragStartX = at.x;
      dragStartY = at.y;
    }
    return;
  }
  // Last, and without modifiers, so a missed alt- or shift-drag does not flip the direction of the
  // recording.
  if (mods.alt || mods.shift || !inReverseBand(at)) return;
  const Handle h = handles[static_cast<std::size_t>(firstOf(Kind::Reverse))];
  const float flipped = reversed() ? 0.0f : 1.0f;
  if (h.param >= 0 && onParamChanged) {
    onParamChanged(h.param, toParam(h, flipped));
    if (onGestureEnd) onGestureEnd();
  }
}

void NodeGraph::applySetDrag(ImVec2 mouse) {
  // The index dates from the press; a layout set since then may have fewer handles.
  if (setDragHandle < 0 || setDragHandle >= static_cast<int>(handles.size())) return;
  const Handle h = handles[static_cast<std::size_t>(setDragHandle)];
  if (h.param < 0) return;
  // A handle reads one axis. While the pointer has not left the press along
  // it, the value stays what it was at the press, so a move along the other
  // axis changes nothing (the press point is seldom the handle's own).
  if ((horizontal(h.kind) ? mouse.x - dragStartX : mouse.y - dragStartY) == 0.0f) {
    // Coming back to the press coordinate restores the exact starting value, with nothing reported
    // if it is already there.
    if (h.value != dragStartParam && onParamChanged) onParamChanged(h.param, dragStartParam);
    return;
  }
  const float s = ui::currentScale();
  const ui::Rect p = dragAxes.p, b = toneBar(), w = widthBox();
  const float lo = h.displayLo, hi = h.displayHi;
  const float t = dragAxes.timeAtX(mouse.x), f = dragAxes.frequencyAtY(mouse.y);
  const float centre = centreFrequency(dragModel), centreY = dragAxes.yOfFrequency(centre);
  // Maps a pixel offset onto the display range: half the span of a 0.5 to 10 resonance gives 5.25.
  // The least span of 1 px avoids dividing by zero in a collapsed plot.
  auto share = [&](float offset, float span) { return lo + (hi - lo) * unitClamp(offset / std::max(span, 1.0f)); };
  float d;
  switch (h.kind) {
    case Kind::Length:
    case Kind::Hold:
    case Kind::BrightTime:
      d = t;
      break;
    case Kind::Colour:
    case Kind::Brightness:
      // Solves toneTiltEndY for its value: a pointer at the bar's middle gives 0.5.
      d = unitClamp((b.y + b.h * 0.5f - mouse.y) / std::max(b.h * 0.8f, 1.0f) + 0.5f);
      break;
    case Kind::Frequency:
      d = f;
      break;
    case Kind::Drop:
    case Kind::Blip:
      // Follows the two forms in pitchAt. Over a 100 Hz pitch, a Shell pointer at 150 Hz gives a
      // share of 0.5, and for the other types 400 Hz gives two octaves, 24 st.
      d = isBody(Shell) ? std::max(f / std::max(dragModel.pitch, 1.0f) - 1.0f, 0.0f)
                        : std::log2(std::max(f, 1.0f) / std::max(basePitch(dragModel), 1.0f)) * 12.0f;
      break;
    case Kind::DropTime:
    case Kind::BlipTime:
      // The time counts from the end of the hold: with a 0.02 s hold, a pointer at 0.1 s sets 0.08
      // s.
      d = t - holdOffset(dragModel);
      break;
    case Kind::DropSpeed:
      d = dragModel.decay / std::max(t, 0.0001f);
      break;
    case Kind::Resonance:
      if (isBody(Metal) || isHit(Hiss))
        d = share(centreY - mouse.y, p.h * 0.25f);
      else
        // The handle sits above the centre: a pointer at or below it asks for
        // the narrowest band rather than mirroring into a wider one.
        d = 1.0f / std::clamp(std::log2(std::max(f, 1.0f) / std::max(centre, 1.0f)), 0.12f, 1.6f);
      break;
    case Kind::Snap:
      d = share(centreY - mouse.y, p.h * 0.3f);
      break;
    case Kind::Inharmonic:
      // Relative to the press, because the handle itself moves little: its factor of 1 to 1.24 is
      // about 0.3 octave. A full sweep of the value takes 120 scaled px instead.
      d = unitClamp(dragStartValue + (dragStartY - mouse.y) / (kRelativeDragSpan * s));
      break;
    case Kind::Rate:
      d = h.sampleSeconds / std::max(t, 0.0001f);
      break;
    case Kind::Spread:
      // Half the pointer's time, in milliseconds: 0.04 s gives back 20 ms.
      d = std::max(t, 0.0f) * 0.5f * 1000.0f;
      break;
    case Kind::Shimmer:
      d = share(centreY - mouse.y, centreY - p.y);
      break;
    case Kind::Ratio:
      d = std::max(f / std::max(dragModel.pitch, 1.0f) - 1.0f, 0.0f);
      break;
    case Kind::Position:
      d = unitClamp((mouse.x - b.x) / std::max(b.w, 1.0f));
      break;
    case Kind::Detune:
      d = share(b.y + b.h - mouse.y, b.h);
      break;
    case Kind::Width:
      // A pointer left of the box's middle gives a negative offset, which share turns into the
      // lowest value.
      d = share(mouse.x - (w.x + w.w * 0.5f), w.w * 0.5f);
      break;
    default:
      return;  // choosers and the reverse band are clicked, never dragged
  }
  // min and max put the bounds in order, since std::clamp needs them so and a range may run
  // downwards.
  d = std::clamp(d, std::min(lo, hi), std::max(lo, hi));
  const float value = std::clamp(toParam(h, d), std::min(h.paramMin, h.paramMax), std::max(h.paramMin, h.paramMax));
  if (onParamChanged) onParamChanged(h.param, value);
}

void NodeGraph::applyReach(int index, ImVec2 mouse, const std::function<void(int, float)>& report) {
  if (index < 0 || index >= static_cast<int>(handles.size())) return;
  const Handle h = handles[static_cast<std::size_t>(index)];
  // From where the handle showed at the press.
  const ui::Rect p = dragAxes.p;
  // Distance counts along the handle's own axis and in both directions, so pulling either way adds
  // depth.
  const bool across = horizontal(h.kind);
  const float distance = across ? std::fabs(mouse.x - dragOrigin.x) : std::fabs(mouse.y - dragOrigin.y);
  const float extent = across ? p.w : p.h;
  // A quarter of the plot away from the handle is full depth.
  float amount = unitClamp(2.0f * distance / std::max(extent * 0.5f, 1.0f));
  // On a 400 px extent, 50 px gives 0.5 and 2 px gives 0.02, which becomes 0. The zero is still
  // reported, so pulling back to the handle takes the depth away again.
  if (amount < kLeastDepth) amount = 0.0f;
  if (report && h.param >= 0) report(h.param, amount);
}

void NodeGraph::commitTyped(int param, float value) {
  // Looked up again by parameter, as the handles may have changed while the entry was open;
  // without a match the typed value is dropped.
  const auto found = std::find_if(handles.begin(), handles.end(), [&](const Handle& h) { return h.param == param; });
  if (found == handles.end()) return;
  const Handle h = *found;
  // toParam keeps a typed value within the range. The gesture end follows at once, so typing
  // counts as one complete edit.
  if (onParamChanged) onParamChanged(h.param, toParam(h, value));
  if (onGestureEnd) onGestureEnd();
}

}  // namespace tavi
