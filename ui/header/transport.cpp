/*
 * Draws the playback strip and reports what was used in it this frame; playback state is only
 * read, so the caller acts on the result. drawTransport asks transportSize for the natural size,
 * has ItemBox place it, then walks a Layout whose cursor hands out room from left to right. The
 * order of the calls is therefore the order on screen. Slot widths and gaps taken while drawing
 * have to match the sums in transportSize, or the last fields are cut.
 */
#include "ui/header/transport.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/colour.h"
#include "ui/context/shortcuts.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/painters.h"
#include "ui/draw/text.h"
#include "ui/header/chrome_glyphs.h"
#include "ui/widgets/box_item.h"
#include "ui/widgets/buttons.h"

namespace tavi::ui {

namespace {

// The lengths here are at 100 % scale and get multiplied by currentScale() where they are used.
constexpr float kPillSlot = 36.0f;
constexpr float kPillHeight = 32.0f;
constexpr float kPillFieldLead = 16.0f;  // divider room before each field
constexpr float kDividerInset = 0.2f;    // dividers leave a fifth of the height at each end
constexpr float kPlainButton = 32.0f;
constexpr float kPlainHeight = 36.0f;
constexpr float kPlainButtonGap = 4.0f;
constexpr float kPlainFieldLead = 16.0f;  // after the last button
constexpr float kPlainFieldGap = 8.0f;
constexpr float kTempoWidth = 92.0f;
constexpr float kSwingWidth = 92.0f;
// Tempo and swing when the row is short: still room for "240" beside "BPM"
// and "80" beside "SWING" in the readout's own size.
constexpr float kNarrowReadoutWidth = 72.0f;
constexpr float kPositionWidth = 104.0f;
// The position counts sixteenths; a hair of slack keeps exact grid positions
// from reading as the sixteenth before.
constexpr double kPositionSlack = 1e-9;

constexpr std::uint32_t kPlaying = 0xFF8DC63F;
constexpr std::uint32_t kTransportLight = 0xFFF0EED8;
constexpr std::uint32_t kPositionFill = 0xFF202C19;
constexpr std::uint32_t kPositionEdge = 0xFF2A3520;

// Modes 0 and 1 both have the field; they differ only in the flag drawTransport passes to
// paramDrag.
bool hasTempo(const TransportOptions& options) { return options.tempoMode != 2; }

float tempoWidth(const TransportOptions& o) { return o.narrowReadouts ? kNarrowReadoutWidth : kTempoWidth; }
float swingWidth(const TransportOptions& o) { return o.narrowReadouts ? kNarrowReadoutWidth : kSwingWidth; }

// Play is always there, so the count is at least 1 and the gap count n - 1 in transportSize never
// goes negative.
int buttonCount(const TransportOptions& o) {
  return 1 + (o.showRewind ? 1 : 0) + (o.showRecord ? 1 : 0) + (o.showLoop ? 1 : 0);
}

// Hands out the strip's room left to right, never more than is left.
struct Cursor {
  float x;
  float end;
  // Once the room runs out the rectangle is cut, down to zero width, but still returned. With x =
  // 90 and end = 100, a take of 32 yields width 10 and the next one yields 0.
  Rect take(float w, float y, float h) {
    float width = std::clamp(w, 0.0f, std::max(end - x, 0.0f));
    Rect r{x, y, width, h};
    x += width;
    return r;
  }
  // The inner max keeps x where it is, rather than moving it back, when end lies left of it.
  void skip(float w) { x = std::min(x + std::max(w, 0.0f), std::max(end, x)); }
};

// `box` is the room for the controls: the whole placed rectangle, or in a pill that rectangle less
// its rim.
struct Layout {
  bool pill;
  Rect box;
  Cursor cursor;
  // Counted down for plain buttons only, to tell the last one from the others.
  int buttonsLeft;
};

// Pill slots touch each other. A plain button also skips the room after it.
Rect takeButton(Layout& l) {
  float s = currentScale();
  if (l.pill) return l.cursor.take(kPillSlot * s, l.box.y, l.box.h);
  Rect slot = l.cursor.take(kPlainButton * s, l.box.y, l.box.h);
  // Counting down comes before the gap is chosen, so the last button sees 0 and leaves the wider
  // lead to the fields. With play and loop the count goes 2, 1, 0 and the gaps are 4, then 16.
  --l.buttonsLeft;
  l.cursor.skip((l.buttonsLeft > 0 ? kPlainButtonGap : kPlainFieldLead) * s);
  float b = kPlainButton * s;
  return Rect{slot.x + (slot.w - b) * 0.5f, slot.y + (slot.h - b) * 0.5f, b, b};
}

// In a pill each field brings its own lead, with a divider in the middle of it. A plain field puts
// its gap behind it, because the last button has already left the room in front of the first
// field.
Rect takeField(Layout& l, float width) {
  float s = currentScale();
  if (l.pill) {
    float x = l.cursor.x + kPillFieldLead * 0.5f * s;
    float inset = l.box.h * kDividerInset;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(x, l.box.y + inset), ImVec2(x, l.box.y + l.box.h - inset),
                                        toDrawColour(accentOutline()), s);
    l.cursor.skip(kPillFieldLead * s);
    return l.cursor.take(width * s, l.box.y, l.box.h);
  }
  Rect r = l.cursor.take(width * s, l.box.y, l.box.h);
  l.cursor.skip(kPlainFieldGap * s);
  return r;
}

// `kind` matters only to the plain look; in a pill the glyph is painted here, in the colour that
// fits the state pillButton returns.
bool transportButton(Layout& l, const char* id, const GlyphPainter& glyph, const char* tooltip, bool selected,
                     ButtonKind kind) {
  Rect r = takeButton(l);
  if (!l.pill) {
    ButtonStyle style;
    style.kind = kind;
    return iconButton(id, r, glyph, tooltip, selected, style);
  }
  PillResult state = pillButton(id, r, selected, tooltip);
  // The glyph's square is 60 % of the shorter side: 16.8 in a slot of 36 by 28.
  float side = 0.6f * std::min(r.w, r.h);
  Rect square{r.x + (r.w - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side};
  glyph(ImGui::GetWindowDrawList(), square, toDrawColour(labelColour(state, selected)));
  return state.clicked;
}

// In a pill the text sits directly on the shared frame, without a box or tooltip of its own.
void drawPosition(const Rect& field, const TransportState& state, bool pill) {
  std::string text = transportPositionText(state.position, state.beatsPerBar, state.beatUnit);
  std::uint32_t colour = state.playing ? kPlaying : kTransportLight;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (pill) {
    drawText(dl, field, text, TextRole::Readout, colour, Align::Centre);
    return;
  }
  float s = currentScale();
  float w = kPositionWidth * s, h = kPlainHeight * s;
  Rect box{field.x + (field.w - w) * 0.5f, field.y + (field.h - h) * 0.5f, w, h};
  fillRect(dl, box, kPositionFill, 6.0f);
  strokeRect(dl, box, kPositionEdge, 6.0f, 1.0f);
  drawText(dl, Rect{box.x + 4 * s, box.y + 4 * s, box.w - 8 * s, box.h - 8 * s}, text, TextRole::Readout, colour,
           Align::Centre);
  // Called for the tooltip; the returned interaction is not used.
  interactBox("position", box, ImGuiMouseCursor_Arrow, "Position: bar, beat, sixteenth");
}

}  // namespace

// The order has to stay that of the takeField calls in drawTransport.
std::vector<float> transportFieldWidths(const TransportOptions& options) {
  std::vector<float> widths;
  if (hasTempo(options)) widths.push_back(tempoWidth(options));
  if (options.swing != nullptr) widths.push_back(swingWidth(options));
  if (options.showPosition) widths.push_back(kPositionWidth);
  return widths;
}

ChromeSize transportSize(const TransportOptions& options) {
  float s = currentScale();
  auto n = static_cast<float>(buttonCount(options));
  std::vector<float> fields = transportFieldWidths(options);
  if (options.pill) {
    float w = n * kPillSlot;
    // Play and a normal tempo field make 36 + 16 + 92 = 144 before scaling. The rim is added
    // unscaled below, just as drawTransport takes gapUnit() off each side.
    for (float f : fields) w += kPillFieldLead + f;
    return ChromeSize{w * s + 2.0f * gapUnit(), kPillHeight * s};
  }
  float w = n * kPlainButton + (n - 1.0f) * kPlainButtonGap;
  // Two buttons with tempo and position make 68 + (16 + 92) + (8 + 104) = 288.
  for (std::size_t i = 0; i < fields.size(); ++i) w += (i == 0 ? kPlainFieldLead : kPlainFieldGap) + fields[i];
  return ChromeSize{w * s, kPlainHeight * s};
}

std::string transportPositionText(double position, std::int32_t beatsPerBar, std::int32_t beatUnit) {
  // Beat and bar lengths are in quarter notes: in 6/8 a beat is 0.5 and a bar is 3.
  double beat = 4.0 / std::max(beatUnit, 1);
  double bar = std::max(beatsPerBar, 1) * beat;
  // A position that is not a number, or beyond any song, reads as the start
  // or as the last bar the counters can hold.
  constexpr double kLastPosition = 1.0e12;
  // NaN fails the comparison and becomes 0, like a negative position; infinity is held by the min.
  double p = (position > 0.0 ? std::min(position, kLastPosition) : 0.0) + kPositionSlack;
  double bars = std::floor(p / bar);
  // Each step removes the whole units just counted. In 4/4, position 5.25 is one bar with 1.25
  // left, then one beat with 0.25 left, then one sixteenth, which reads "2.2.2" as counting starts
  // at 1.
  p -= bars * bar;
  double beats = std::floor(p / beat);
  p -= beats * beat;
  double sixteenths = std::floor(p * 4.0);
  // Three 64-bit numbers of up to 20 characters, two dots and the terminator need 63.
  char text[72];
  std::snprintf(text, sizeof text, "%lld.%lld.%lld", static_cast<long long>(bars) + 1,
                static_cast<long long>(beats) + 1, static_cast<long long>(sixteenths) + 1);
  return text;
}

TransportResult drawTransport(const char* id, const Rect& area, const TransportState& state, Param* tempo,
                              const TransportOptions& given) {
  TransportOptions options = given;
  // A tempo field needs a value to show.
  if (tempo == nullptr) options.tempoMode = 2;
  TransportResult result;
  ChromeSize size = transportSize(options);
  ItemBox placed(area, SizeSpec{}, size.width, size.height, options.align, Align::Centre);
  ImGui::PushID(id);

  Layout l{options.pill, placed.rect, Cursor{placed.rect.x, placed.rect.x + placed.rect.w}, buttonCount(options)};
  if (options.pill) {
    drawPill(ImGui::GetWindowDrawList(), placed.rect);
    float g = gapUnit();
    l.box = Rect{placed.rect.x + g, placed.rect.y + g, std::max(placed.rect.w - 2 * g, 0.0f),
                 std::max(placed.rect.h - 2 * g, 0.0f)};
    // The cursor has to be rebuilt with the box, or the first button would start on the pill's
    // rim.
    l.cursor = Cursor{l.box.x, l.box.x + l.box.w};
  }

  if (options.showRewind)
    result.rewindClicked = transportButton(l, "rewind", paintRewind, "Back to the start", false, ButtonKind::Plain);
  // The id stays "play" in both states, so ImGui sees one and the same button while glyph and
  // tooltip change.
  result.playToggled =
      transportButton(l, "play", state.playing ? paintPause : paintPlay,
                      state.playing ? "Stop (Space)" : "Play (Space)", state.playing, ButtonKind::Accent);
  if (options.showRecord)
    result.recordClicked =
        transportButton(l, "record", paintRecord(state.recording), state.recording ? "Stop recording" : "Record",
                        state.recording, state.recording ? ButtonKind::Danger : ButtonKind::Plain);
  if (options.showLoop)
    result.loopClicked = transportButton(l, "loop", paintLoop, "Loop", state.looping, ButtonKind::Plain);

  if (hasTempo(options)) {
    Rect field = takeField(l, tempoWidth(options));
    ParamDragStyle style{
        Align::Centre, "BPM", true, options.pill, options.tempoMode == 1, options.tempoTooltip, tempoWidth(options)};
    result.tempo = paramDrag("tempo", field, *tempo, style);
  }
  if (options.swing != nullptr) {
    Rect field = takeField(l, swingWidth(options));
    ParamDragStyle style{Align::Centre, "SWING", true, options.pill, false, nullptr, swingWidth(options)};
    result.swing = paramDrag("swing", field, *options.swing, style);
  }
  if (options.showPosition) drawPosition(takeField(l, kPositionWidth), state, options.pill);

  // The false turns key repeat off, so holding Space toggles once. A click and Space in the same
  // frame still give a single toggle.
  if (options.spaceToggles && !keyboardCaptured() && ImGui::IsKeyPressed(ImGuiKey_Space, false))
    result.playToggled = true;
  ImGui::PopID();
  return result;
}

// The reference rules out a null tempo, but a tempo mode of 2 in the options still hides the
// field.
TransportResult drawTransportWithTempo(const char* id, const Rect& area, const TransportState& state, Param& tempo,
                                       const TransportOptions& options) {
  return drawTransport(id, area, state, &tempo, options);
}

TransportResult drawTransportWithoutTempo(const char* id, const Rect& area, const TransportState& state,
                                          const TransportOptions& options) {
  TransportOptions copy = options;
  copy.tempoMode = 2;
  return drawTransport(id, area, state, nullptr, copy);
}

}  // namespace tavi::ui
