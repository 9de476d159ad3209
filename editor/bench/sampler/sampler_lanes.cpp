// What the sampler lanes are: their help texts, where each handle sits and
// how a typed value goes back into its parameter. Their gestures and
// pictures are in sampler_lane_painting.cpp.
//
// [SECTION] Index
//   Shared        gesture area, entry, captions, marks
//   Speed         pitch as length, spread fan
//   Tone          crush and rate columns, the tone area
//   Grains        size along, density up the left edge
//   Amp           attack, decay tail, level
#include "editor/bench/sampler/sampler_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/bench/common/box_interaction.h"
#include "editor/common/layout_rects.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

// This and the other px sizes here are at scale 1 and are multiplied by currentScale() where they
// are used; the shares are fractions of a width and take no scale.
constexpr float kLaneTitleStrip = 18.0f;
constexpr float kCaptionHeight = 12.0f;
constexpr float kCrushShare = 0.46f;   // of the TONE content, at its left
constexpr float kToneGap = 6.0f;       // px between the crush area and the tone area
constexpr float kAttackShare = 0.3f;   // of the AMP content: the attack segment
constexpr float kDecayShare = 0.6f;    // the decay segment after it
constexpr float kDecayGap = 6.0f;      // px between the two
constexpr float kTailLevel = 0.3679f;  // the tail handle sits at 1/e of the peak
constexpr float kFullSpreadSemitones = 7.0f;

// strcmp must not be given a null pointer, so a record without an id is ruled out first and
// matches nothing.
bool recordIs(const ParamWidget::ParamRecord& r, const char* id) {
  return r.info.id != nullptr && std::strcmp(r.info.id, id) == 0;
}

bool hasRecord(const ParamWidget& w, int i) { return i >= 0 && i < static_cast<int>(w.params.size()); }

// Indexes without a check, so callers must first know that the record exists, through hasRecord or
// a test for empty params.
float valueAt(const ParamWidget& w, int i) { return w.params[static_cast<std::size_t>(i)].value; }

// value, lo and hi are all in the unit the user types, which can differ from the stored one; each
// lane's commitEntry has to undo whatever conversion its entryRequest applied.
NumberEntry::Request request(int id, float value, float lo, float hi, const char* label, const char* unit) {
  NumberEntry::Request q;
  q.id = id;
  q.value = value;
  q.minimum = lo;
  q.maximum = hi;
  q.label = label;
  q.unit = unit;
  return q;
}

}  // namespace

// [SECTION] Shared

ui::Rect SamplerLane::gestureRect() const {
  const float s = ui::currentScale();
  ui::Rect r = insetRect(frame, s, s);
  if (!title.empty() || !presets.empty()) takeTop(r, kLaneTitleStrip * s);
  return r;
}

ui::Interaction SamplerLane::interactLane(const char* id, int cursor) {
  // The text is kept in the member because helpText() returns a temporary string; the pointer
  // passed on the next line stays valid after this call, until hint changes.
  hint = helpText();
  return boxInteraction(id, gestureRect(), cursor, hint.c_str());
}

// Takes the result of a lane's entryRequest as it is, so a record that has no typed entry simply
// opens nothing.
void SamplerLane::openEntryAt(ImVec2 pointer, const std::optional<NumberEntry::Request>& q) {
  if (q) entry.open(pointer.x, pointer.y, *q);
}

void SamplerLane::drawCaption(ImDrawList* dl, float x, float w, const char* text, std::uint32_t colour) const {
  const ui::Rect c = contentRect();
  // A content area shorter than the caption gives the caption its own height, so the text box does
  // not start above the content.
  const float h = std::min(kCaptionHeight * ui::currentScale(), c.h);
  ui::drawText(dl, ui::Rect{x, c.y + c.h - h, std::max(w, 0.0f), h}, text, ui::TextRole::Caption, colour,
               ui::Align::Centre);
}

void SamplerLane::drawAllOverlays(ImDrawList* dl) const {
  for (int i = 0; i < static_cast<int>(params.size()); ++i) drawModOverlay(dl, i);
}

// [SECTION] Speed

SpeedLane::SpeedLane() {
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

std::string SpeedLane::helpText() const {
  return "SPEED - pitch, drawn as the length the recording plays for.\n"
         "drag: pitch (as length)  /  the fan: grain spread  /  right-click: type";
}

// Each octave halves or doubles the length: 0 st gives 0.5, +12 gives 0.25, -12 gives 1. Anything
// below -12 st also gives 1, so positions at the right end don't map back to a single pitch.
float SpeedLane::lengthOf(float semitones) {
  return std::clamp(0.5f * std::exp2(-semitones / 12.0f), 0.02f, 1.0f);
}

// The spread is found by its id, not by a fixed position. The -1 for a missing one fails
// hasRecord, so handlePos and entryRequest can take it without a check of their own.
int SpeedLane::spreadIndex() const {
  for (std::size_t i = 0; i < params.size(); ++i)
    if (recordIs(params[i], "spread")) return static_cast<int>(i);
  return -1;
}

// t is a normalised value for the handle asked about; the other parameter is read from its record.
// With no records the handle sits mid-lane, and a missing spread record puts its handle on the
// pitch handle.
ImVec2 SpeedLane::handlePos(int which, float t) const {
  const ui::Rect c = contentRect();
  t = std::clamp(t, 0.0f, 1.0f);
  const float y = c.y + c.h / 2;
  if (params.empty()) return ImVec2(c.x + c.w * 0.5f, y);
  if (which == 0) return ImVec2(c.x + c.w * lengthOf(denormalise(params[0], t)), y);
  if (!hasRecord(*this, which)) return ImVec2(c.x + c.w * lengthOf(valueAt(*this, 0)), y);
  // The handle marks the low edge of the fan, which plays longer and so lies to the right of the
  // pitch. At 0 st and full spread it is at lengthOf(-7), about 0.75 of the width.
  const float spread = std::clamp(denormalise(params[static_cast<std::size_t>(which)], t), 0.0f, 1.0f);
  return ImVec2(c.x + c.w * lengthOf(valueAt(*this, 0) - kFullSpreadSemitones * spread), y);
}

void SpeedLane::commitEntry(int id, float typed) {
  if (!hasRecord(*this, id)) return;
  // entryRequest shows the spread as 0 to 100 while the record holds 0 to 1, so a typed 35 is
  // stored as 0.35. Other records take the number as typed.
  const bool percent = recordIs(params[static_cast<std::size_t>(id)], "spread");
  setParam(id, percent ? std::clamp(typed / 100.0f, 0.0f, 1.0f) : typed);
}

std::optional<NumberEntry::Request> SpeedLane::entryRequest(int id) const {
  if (!hasRecord(*this, id)) return std::nullopt;
  if (id == 0) return request(0, valueAt(*this, 0), -24.0f, 24.0f, "tune", "st");
  if (id == spreadIndex()) return request(id, valueAt(*this, id) * 100.0f, 0.0f, 100.0f, "spread", "%");
  return std::nullopt;
}

// [SECTION] Tone

ToneBlock::ToneBlock() {
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

std::string ToneBlock::helpText() const {
  return "TONE - the sampler's source degradation (crush / srr / lp).\n"
         "left up/down: crush  /  shift: srr  /  drag the right corner: tone  /  right-click: type";
}

ui::Rect ToneBlock::crushRect() const {
  const ui::Rect c = contentRect();
  return ui::Rect{c.x, c.y, std::clamp(kCrushShare * c.w, 0.0f, c.w), c.h};
}

ui::Rect ToneBlock::toneRect() const {
  ui::Rect r = contentRect();
  const float crush = std::clamp(kCrushShare * r.w, 0.0f, r.w);
  r.x += crush;
  r.w -= crush;
  // The gap is limited to the width left beside the crush area, so a very narrow lane ends with an
  // empty tone area, not a negative width. At scale 1, a content 200 px wide gives 92 px of crush,
  // 6 of gap and 102 of tone.
  const float gap = std::clamp(kToneGap * ui::currentScale(), 0.0f, r.w);
  r.x += gap;
  r.w -= gap;
  return r;
}

ImVec2 ToneBlock::handlePos(int which, float t) const {
  const ui::Rect c = contentRect();
  t = std::clamp(t, 0.0f, 1.0f);
  const float bw = std::clamp(kCrushShare * c.w, 0.0f, c.w), hc = std::max(c.h, 0.0f);
  // The tone handle moves only sideways, at mid height; the other two move only up and down, each
  // in its own column of the crush area.
  if (which == 2) {
    const ui::Rect r = toneRect();
    return ImVec2(r.x + r.w * t, r.y + r.h / 2);
  }
  // Fewer bits sit higher; more rate reduction sits higher.
  if (which == 0) return ImVec2(c.x + 0.3f * bw, c.y + hc * t);
  return ImVec2(c.x + 0.7f * bw, c.y + hc - hc * t);
}

void ToneBlock::commitEntry(int id, float typed) {
  if (!hasRecord(*this, id)) return;
  // Only record 1 is shown as a percentage; crush and tone are typed in the units they are stored
  // in.
  setParam(id, id == 1 ? std::clamp(typed / 100.0f, 0.0f, 1.0f) : typed);
}

std::optional<NumberEntry::Request> ToneBlock::entryRequest(int id) const {
  if (!hasRecord(*this, id)) return std::nullopt;
  switch (id) {
    case 0:
      return request(0, valueAt(*this, 0), 1.0f, 16.0f, "crush", "bits");
    case 1:
      return request(1, valueAt(*this, 1) * 100.0f, 0.0f, 100.0f, "srr", "%");
    case 2:
      return request(2, valueAt(*this, 2), 200.0f, 20000.0f, "tone", "Hz");
    default:
      return std::nullopt;
  }
}

// [SECTION] Grains

GrainLane::GrainLane() {
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

std::string GrainLane::helpText() const {
  return "GRAINS - the grain cloud: how long each grain is and how many land.\n"
         "drag: grain size  /  up/down: density  /  right-click: type";
}

ImVec2 GrainLane::handlePos(int which, float t) const {
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  t = std::clamp(t, 0.0f, 1.0f);
  if (which == 0) return ImVec2(c.x + c.w * t, c.y + c.h / 2);
  // Density runs from 12 px above the bottom at t = 0 to 4 px below the top at t = 1. In a content
  // 40 px high at scale 1 that is y = 28 up to y = 4.
  return ImVec2(c.x + 6 * s, c.y + c.h - 12 * s - (c.h - 16 * s) * t);
}

// Both grain parameters are offered in their stored units, so nothing is converted here.
void GrainLane::commitEntry(int id, float typed) { setParam(id, typed); }

std::optional<NumberEntry::Request> GrainLane::entryRequest(int id) const {
  if (!hasRecord(*this, id)) return std::nullopt;
  if (id == 0) return request(0, valueAt(*this, 0), 5.0f, 200.0f, "grain size", "ms");
  if (id == 1) return request(1, valueAt(*this, 1), 1.0f, 100.0f, "density", "/s");
  return std::nullopt;
}

// Humps are spread over one second and a part of one counts as a whole: 2.5 per second gives 3.
// Densities below 1 still give one hump, and 100 is cut to 64.
int GrainLane::humpCount(float density) {
  const float spacing = 1.0f / std::max(density, 1.0f);
  return std::clamp(static_cast<int>(std::ceil(1.0f / std::max(spacing, 0.001f))), 1, 64);
}

// [SECTION] Amp

AmpEnvView::AmpEnvView() {
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

std::string AmpEnvView::helpText() const {
  return "AMP - the AD envelope that gates each sampler hit.\n"
         "peak: drag attack, up/down level  /  drag the tail: decay  /  right-click: type";
}

// Screen y grows downwards, so the level is subtracted from the bottom. With r.h = 56 at scale 1,
// level 0 is 52 px below the top and level 1 is 4 px below it.
float AmpEnvView::levelY(const ui::Rect& r, float level) const {
  const float s = ui::currentScale();
  return r.y + r.h - 4 * s - (r.h - 8 * s) * std::clamp(level, 0.0f, 1.0f);
}

float AmpEnvView::peakX() const {
  const ui::Rect c = contentRect();
  return c.x + kAttackShare * c.w * (params.empty() ? 0.0f : normalisedValue(params[0]));
}

// The handles depend on each other: the tail starts from the current peak and its height follows
// the current level, so a change of attack or level moves it too.
ImVec2 AmpEnvView::handlePos(int which, float t) const {
  const float s = ui::currentScale();
  const ui::Rect c = contentRect();
  t = std::clamp(t, 0.0f, 1.0f);
  const float level = hasRecord(*this, 2) ? valueAt(*this, 2) : 0.0f;
  if (which == 0) return ImVec2(c.x + kAttackShare * c.w * t, levelY(c, level));
  if (which == 1) {
    // Full attack and full decay use 90 % of the width plus the gap, which would pass the right
    // edge in a content narrower than 60 px at scale 1; the limit holds the knob at the edge.
    const float x = std::min(peakX() + kDecayGap * s + kDecayShare * c.w * t, c.x + c.w);
    return ImVec2(x, levelY(c, kTailLevel * level));
  }
  // levelY wants the level itself, not its normalised position, so t is converted through the
  // record's range when there is one.
  const float atLevel = hasRecord(*this, 2) ? denormalise(params[2], t) : t;
  return ImVec2(peakX(), levelY(c, atLevel));
}

void AmpEnvView::commitEntry(int id, float typed) {
  switch (id) {
    case 0:
      // Attack is typed in milliseconds and stored in seconds: 250 becomes 0.25. The 0.5 limit
      // matches the 500 ms maximum in entryRequest, so the two must change together.
      setParam(0, std::clamp(typed / 1000.0f, 0.0f, 0.5f));
      break;
    case 1:
      setParam(1, typed);
      break;
    case 2:
      setParam(2, std::clamp(typed / 100.0f, 0.0f, 1.0f));
      break;
    default:
      break;
  }
}

std::optional<NumberEntry::Request> AmpEnvView::entryRequest(int id) const {
  if (!hasRecord(*this, id)) return std::nullopt;
  switch (id) {
    case 0:
      return request(0, valueAt(*this, 0) * 1000.0f, 0.0f, 500.0f, "attack", "ms");
    case 1:
      return request(1, valueAt(*this, 1), 0.01f, 8.0f, "decay", "s");
    case 2:
      return request(2, valueAt(*this, 2) * 100.0f, 0.0f, 100.0f, "level", "%");
    default:
      return std::nullopt;
  }
}

}  // namespace tavi
