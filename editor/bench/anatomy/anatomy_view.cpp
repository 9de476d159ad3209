#include "editor/bench/anatomy/anatomy_view.h"

#include <algorithm>
#include <span>

#include "editor/bench/common/box_interaction.h"
#include "editor/bench/common/percent_text.h"
#include "editor/common/bench_colours.h"
#include "editor/common/layout_rects.h"
#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/press_targets.h"
#include "ui/widgets/waveform_view.h"

namespace tavi {
namespace {

using bench::withAlpha;

using bench::kAccent;
using bench::kLabelGrey;
using bench::kLightGreen;
constexpr std::uint32_t kQuietText = 0xA68A8870;

constexpr float kColumnGap = 54.0f;   // between the hit and body columns
constexpr float kDrumWidth = 150.0f;  // THE DRUM box
constexpr float kLeastDrumWidth = 100.0f;
constexpr float kMinColumn = 120.0f;
constexpr float kLeastColumn = 80.0f;    // below this the hit column is served first
constexpr float kLeastGap = 42.0f;       // the "triggers" arrow and its caption, in a narrow view
constexpr float kLeastDriveGap = 46.0f;  // the drive tile and its arrow, in a narrow view
constexpr float kBrowserHeight = 34.0f;
constexpr float kStripHeight = 14.0f;  // the body connector and the bleed strip
constexpr float kArrowStrip = 12.0f;   // the direction arrow along THE DRUM's bottom
// Dragging an amount this far up takes it from 0 to 1.
constexpr float kAmountDragSpan = 120.0f;

float bottomOf(const ui::Rect& r) { return r.y + r.h; }
float centreY(const ui::Rect& r) { return r.y + r.h * 0.5f; }

// An open chevron with its tip at (x, y), pointing right (+1) or left (-1).
void arrowhead(ImDrawList* dl, float x, float y, int direction, std::uint32_t colour) {
  const float s = ui::currentScale(), back = 5 * s * static_cast<float>(direction);
  const ImVec2 points[3] = {ImVec2(x - back, y - 4 * s), ImVec2(x, y), ImVec2(x - back, y + 4 * s)};
  ui::strokePolyline(dl, points, colour, 1.5f);
}

// How thick an amount's path is at 100 % scale, from a hairline at 0 to the
// full stroke at 1.
constexpr float kHairStroke = 0.5f, kFullStroke = 4.0f;
float amountStroke(float amount) { return kHairStroke + amount * (kFullStroke - kHairStroke); }

// How strongly an amount's path shows: fully while it is handled.
float emphasis(float amount, bool handled) { return handled ? 1.0f : std::clamp(amount * 0.6f + 0.25f, 0.0f, 1.0f); }

void valueLabel(ImDrawList* dl, float x, float y, const char* label, float value) {
  const float s = ui::currentScale();
  const std::string text =
      std::string(label) + "   " + std::to_string(percentOf(value)) + " %    /    right-click: type a value";
  ui::drawText(dl, ui::Rect{x, y, 380 * s, 12 * s}, text, ui::TextRole::Caption, 0xFFF0EED8, ui::Align::Start);
}

// How a view `w` wide is shared: hit, gap, body, a gap, THE DRUM. Where the
// view is narrow THE DRUM and the gaps give way first, down to what the
// "triggers" arrow and the drive tile between the body and THE DRUM need,
// then the columns, so that nothing runs into THE DRUM. A view too narrow
// even for that serves the hit column first.
struct Columns {
  float column, gap, drum;
};
Columns columnsFor(float w, float s) {
  const float natural = (w - 2 * kColumnGap * s - kDrumWidth * s) / 2;
  const Columns first{std::max(natural, kMinColumn * s), kColumnGap * s, std::min(kDrumWidth * s, w)};
  if (natural >= kMinColumn * s) return first;
  const float drum =
      std::clamp(w - 2 * kMinColumn * s - (kLeastGap + kLeastDriveGap) * s, kLeastDrumWidth * s, kDrumWidth * s);
  const float room = w - drum;
  const float share = std::max((room - 2 * kMinColumn * s) / 2, 0.0f);
  const float gap = std::max(share, kLeastGap * s), rightGap = std::max(share, kLeastDriveGap * s);
  const float column = (room - gap - rightGap) / 2;
  return column >= kLeastColumn * s ? Columns{column, gap, drum} : first;
}

// A lane cut into its browser on top and its graph below.
AnatomyView::Lane cutLane(const ui::Rect& area, float s) {
  AnatomyView::Lane lane;
  const float browserH = std::min(kBrowserHeight * s, std::max(area.h, 0.0f));
  lane.browser = ui::Rect{area.x, area.y, area.w, browserH};
  lane.graph = ui::Rect{area.x, area.y + browserH + 2 * s, area.w, std::max(area.h - browserH - 4 * s, 0.0f)};
  lane.frame = ui::Rect{area.x, area.y, area.w, bottomOf(lane.graph) - area.y};
  return lane;
}

}  // namespace

AnatomyView::AnatomyView() {
  browsers[HitLane].title = "HIT";
  browsers[BodyLane].title = "BODY";
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

void AnatomyView::setDrumWave(const float* samples, int frames) {
  drumWave = samples;
  drumFrames = frames;
  if (samples != nullptr && frames >= 1)
    drumPeaks = ui::WaveformPeaks(std::span<const float>(samples, static_cast<std::size_t>(frames)), 1.0);
  else
    drumPeaks = ui::WaveformPeaks();
}

void AnatomyView::commitEntry(int id, float value) {
  const float v = std::clamp(value / 100.0f, 0.0f, 1.0f);
  if (id == 1) {
    if (onBleedChanged) onBleedChanged(v);
  } else if (onBodyLevelChanged) {
    onBodyLevelChanged(v);
  }
}

void AnatomyView::layout() {
  const float s = ui::currentScale();
  const ui::Rect& a = rect;
  const float top = a.y + 4 * s;
  const float laneH = std::max(a.h - 30 * s, 0.0f);
  const float w = std::max(a.w, 0.0f);
  const Columns columns = columnsFor(w, s);
  const float column = columns.column;

  // The hit column first, then the gap, then the body gets what is left.
  const float hitW = std::min(column, w);
  const float gap = std::min(columns.gap, w - hitW);
  const float bodyX = a.x + hitW + gap;
  const float bodyW = std::min(column, std::max(a.x + w - bodyX, 0.0f));
  if (hasSecondHit) {
    const float upper = std::max((laneH - 6 * s) / 2, 0.0f);
    const float lowerY = top + upper + 6 * s;
    lanes[HitLane] = cutLane(ui::Rect{a.x, top, hitW, upper}, s);
    lanes[SecondHitLane] = cutLane(ui::Rect{a.x, lowerY, hitW, std::max(top + laneH - lowerY, 0.0f)}, s);
    addHitButton = ui::Rect{};
  } else {
    lanes[HitLane] = cutLane(ui::Rect{a.x, top, hitW, laneH}, s);
    lanes[SecondHitLane] = Lane{};
    const ui::Rect& frame = lanes[HitLane].frame;
    // The left half of the column: the bleed comes down through its middle
    // and runs right along the rest, which is the bleed's to take.
    addHitButton = ui::Rect{frame.x, bottomOf(frame) + 2 * s, std::max(frame.w / 2 - kStripHeight * s / 2, 0.0f),
                            kStripHeight * s};
  }
  lanes[BodyLane] = cutLane(ui::Rect{bodyX, top, bodyW, laneH}, s);
}

float AnatomyView::heightForGraphs(float graph, bool secondHit) {
  const float s = ui::currentScale();
  // Undoes layout: a lane is its browser, a 2 s gap, the graph and 2 s more;
  // two hit lanes share the column with 6 s between them; the column leaves
  // 30 s of the view for the "+ second hit" row and the bleed path.
  const float lane = std::max(graph, 0.0f) + kBrowserHeight * s + 4 * s;
  return (secondHit ? 2 * lane + 6 * s : lane) + 30 * s;
}

ui::Rect AnatomyView::drumBox() const {
  const float s = ui::currentScale();
  const float w = columnsFor(std::max(rect.w, 0.0f), s).drum;
  return ui::Rect{rect.x + rect.w - w, rect.y + 12 * s, w, std::max(rect.h - 46 * s, 0.0f)};
}

ui::Rect AnatomyView::bodyConnector() const {
  const float s = ui::currentScale();
  const ui::Rect& body = lanes[BodyLane].frame;
  const float x0 = body.x + body.w + 4 * s;
  const float x1 = drumBox().x - 4 * s;
  return ui::Rect{x0, centreY(body) - kStripHeight * s * 0.5f, std::max(x1 - x0, 10 * s), kStripHeight * s};
}

ui::Rect AnatomyView::bleedStrip() const {
  const float s = ui::currentScale();
  const ui::Rect& hit = lanes[HitLane].frame;
  const float x0 = hit.x + hit.w * 0.5f;
  const float x1 = rect.x + rect.w - 26 * s;
  return ui::Rect{x0, bottomOf(rect) - 16 * s - kStripHeight * s * 0.5f, std::max(x1 - x0, 10 * s), kStripHeight * s};
}

ui::Rect AnatomyView::bleedDrop() const {
  const float s = ui::currentScale();
  const std::array<ImVec2, 4> path = bleedPath();
  // Down through the strip's depth, so the corner where the line turns
  // takes the press too: the strip starts on the line's centre, and a
  // pointer read in whole pixels falls half a pixel short of it.
  const ui::Rect strip = bleedStrip();
  const float top = path[0].y, bottom = strip.y + strip.h;
  return ui::Rect{path[0].x - kStripHeight * s / 2, top, kStripHeight * s, std::max(bottom - top, 0.0f)};
}

std::array<ImVec2, 4> AnatomyView::bleedPath() const {
  const float s = ui::currentScale();
  const ui::Rect& hit = lanes[HitLane].frame;
  // Both hits are heard through it: it leaves the column at its foot, so it
  // never runs through the second hit's title, name or graph.
  const ui::Rect& foot = hasSecondHit ? lanes[SecondHitLane].frame : hit;
  const float yb = bottomOf(rect) - 16 * s;
  const float xh = hit.x + hit.w * 0.5f, xe = rect.x + rect.w - 26 * s;
  return {ImVec2(xh, bottomOf(foot)), ImVec2(xh, yb), ImVec2(xe, yb), ImVec2(xe, centreY(hit) + 12 * s)};
}

void AnatomyView::draw(const ui::Rect& r) {
  rect = r;
  ImGui::PushID(this);
  layout();
  // Too short for a graph under the hit's browser, the view would be little
  // but its routing and labels drawn over each other: it shows nothing
  // until it has the room.
  if (lanes[HitLane].graph.h <= 0.0f) {
    ImGui::PopID();
    return;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  drawRouting(dl);
  browsers[HitLane].draw(lanes[HitLane].browser);
  graphs[HitLane].draw(lanes[HitLane].graph);
  if (hasSecondHit) {
    browsers[SecondHitLane].draw(lanes[SecondHitLane].browser);
    graphs[SecondHitLane].draw(lanes[SecondHitLane].graph);
  } else if (addHitButton.h > 0.0f) {
    drawAddHitButton(dl);
  }
  browsers[BodyLane].draw(lanes[BodyLane].browser);
  graphs[BodyLane].draw(lanes[BodyLane].graph);
  const float s = ui::currentScale();
  const ui::Rect c = bodyConnector();
  drive.socketLeft = c.x;
  drive.socketRight = c.x + c.w;
  drive.draw(ui::Rect{c.x - 20 * s, centreY(c) - 20 * s, c.w + 40 * s, 40 * s});
  summaryInput();
  entry.draw(rect);
  ImGui::PopID();
}

void AnatomyView::drawAddHitButton(ImDrawList* dl) {
  addHitTip =
      "A SECOND HIT - a strike layered on the first, struck at the same moment.\n"
      "a stick and wires, a knock under a click: click to add one";
  ui::notePressControl(this, "anatomy", "+ second hit", 0, addHitButton);
  const ui::Interaction in = boxInteraction("anatomy.addHit2", addHitButton, ImGuiMouseCursor_Hand, addHitTip.c_str());
  const float a = in.hovered ? 0.85f : 0.4f;
  const float y = centreY(addHitButton);
  ui::dashedLine(dl, ImVec2(addHitButton.x, y), ImVec2(addHitButton.x + addHitButton.w, y), withAlpha(kLabelGrey, a / 2),
                 1.0f, 4.0f, 3.0f);
  ui::drawText(dl, addHitButton, "+ second hit", ui::TextRole::Caption, withAlpha(kLabelGrey, a), ui::Align::Centre);
  if (in.clicked && onAddSecondHit) onAddSecondHit();
}

void AnatomyView::drawRouting(ImDrawList* dl) const {
  const float s = ui::currentScale();
  const ui::Rect& hit = lanes[HitLane].frame;
  const ui::Rect& bodyFrame = lanes[BodyLane].frame;

  // The hit triggers the body.
  const float y0 = centreY(hit);
  const float x0 = hit.x + hit.w + 4 * s, x1 = bodyFrame.x - 4 * s;
  ui::dashedLine(dl, ImVec2(x0, y0), ImVec2(x1, y0), 0xCC8A8870, 1.5f, 3.0f, 3.0f);
  arrowhead(dl, x1, y0, 1, 0xCC8A8870);
  ui::drawText(dl, ui::Rect{x0, y0 - 16 * s, x1 - x0, 12 * s}, "triggers", ui::TextRole::Caption, kQuietText,
               ui::Align::Centre);

  // The body into THE DRUM, as thick as the body is loud.
  const ui::Rect c = bodyConnector();
  const float yc = centreY(c);
  const bool bodyHandled = hoveredAmount == 2 || dragTarget == 2;
  const std::uint32_t bodyColour = withAlpha(kAccent, emphasis(bodyLevel, bodyHandled));
  dl->AddLine(ImVec2(c.x, yc), ImVec2(c.x + c.w, yc), ui::toDrawColour(bodyColour), amountStroke(bodyLevel) * s);
  arrowhead(dl, c.x + c.w, yc, 1, bodyColour);
  if (bodyHandled) valueLabel(dl, c.x + 4 * s, yc - 15 * s, "body level", bodyLevel);

  // The bleed: the hit heard directly, under the body.
  const std::array<ImVec2, 4> path = bleedPath();
  const float xh = path[1].x, yb = path[1].y;
  const bool bleedHandled = hoveredAmount == 1 || dragTarget == 1;
  ui::strokePolyline(dl, path, withAlpha(kAccent, emphasis(bleed, bleedHandled)), amountStroke(bleed));
  // Its caption runs under the path, clear of the thickest stroke: above it
  // the hit lane leaves too little room for the text's descenders.
  const float captionY = yb + (kFullStroke / 2 + 1) * s;
  if (bleedHandled)
    valueLabel(dl, xh + 8 * s, captionY, "bleed - the hit heard directly", bleed);
  else
    ui::drawText(dl, ui::Rect{xh + 8 * s, captionY, 260 * s, 12 * s}, "bleed - drag to set how much hit you hear",
                 ui::TextRole::Caption, kQuietText, ui::Align::Start);

  // THE DRUM with its waveform.
  const ui::Rect d = drumBox();
  ui::fillRect(dl, d, 0xB30D1108, 4.0f);
  if (drumWave != nullptr && drumFrames > 0) ui::drawWholeWaveform(dl, d, drumPeaks, 0xCCF0EED8, 0.84f);
  ui::strokeRect(dl, d, 0xFF2A3520, 4.0f, 1.0f);

  if (onReverseChanged) {
    const float stripTop = bottomOf(d) - kArrowStrip * s;
    const float ya = stripTop + kArrowStrip * s * 0.5f;
    const std::uint32_t colour = arrowHovered ? kLightGreen : reversed ? kAccent : 0x738A8870;
    const float left = d.x + 6 * s, right = d.x + d.w - 6 * s;
    dl->AddLine(ImVec2(left, ya), ImVec2(right, ya), ui::toDrawColour(colour), (reversed ? 1.5f : 1.0f) * s);
    if (reversed)
      arrowhead(dl, left, ya, -1, colour);
    else
      arrowhead(dl, right, ya, 1, colour);
    if (reversed || arrowHovered) {
      const char* text = !arrowHovered ? "reversed" : reversed ? "click: play forwards" : "click: play backwards";
      ui::drawText(dl, ui::Rect{d.x + 10 * s, stripTop - 9 * s, std::max(d.w - 10 * s, 0.0f), 12 * s}, text,
                   ui::TextRole::Caption, colour, ui::Align::Start);
    }
  }
  const ui::Rect above{d.x, d.y - 14 * s, d.w, 12 * s};
  ui::drawText(dl, above, "THE DRUM", ui::TextRole::Small, kLabelGrey, ui::Align::Start);
  // The hint right of the title, cut with an ellipsis where THE DRUM is narrow.
  const float title = ui::measureText("THE DRUM", ui::TextRole::Small).x + 8 * s;
  ui::drawText(dl, ui::Rect{above.x + title, above.y, std::max(above.w - title, 0.0f), above.h}, "click to hear both",
               ui::TextRole::Caption, 0x998A8870, ui::Align::End);
}

void AnatomyView::summaryInput() {
  const float s = ui::currentScale();
  const ui::Rect d = drumBox();
  arrowHovered = false;
  if (onReverseChanged) {
    directionTip = reversed ? "REVERSED - the whole drum plays back to front, room included, swelling into its hit."
                            : "DIRECTION - time runs left to right through the drum.";
    directionTip += reversed ? "\nclick: play forwards" : "\nclick: play backwards";
    const ui::Rect strip{d.x, bottomOf(d) - kArrowStrip * s, d.w, kArrowStrip * s};
    const ui::Interaction arrow = boxInteraction("arrow", strip, ImGuiMouseCursor_Hand, directionTip.c_str());
    arrowHovered = arrow.hovered;
    if (arrow.pressed) onReverseChanged(!reversed);
  }
  drumTip = "THE DRUM - the two halves summed.  Click to hear both together.";
  if (boxInteraction("sum", d, ImGuiMouseCursor_Hand, drumTip.c_str()).pressed && onHear) onHear();

  bool bleedHovered = false, bodyHovered = false;
  if (onBleedChanged) {
    bleedTip = "BLEED - the hit heard directly, beside the body.  " + percentText(bleed) +
               "\ndrag up/down: how much  /  right-click: type a value";
    // The whole drawn path below the column takes it: its run along the
    // bottom and the drop into it from the column's foot.
    bleedHovered = amountControl(1, "bleed", bleedStrip(), bleedTip);
    bleedHovered = amountControl(1, "bleedDrop", bleedDrop(), bleedTip) || bleedHovered;
  }
  if (onBodyLevelChanged) {
    bodyLevelTip = "BODY LEVEL - the body's share of the drum.  " + percentText(bodyLevel) +
                   "\ndrag up/down: how much  /  right-click: type a value";
    bodyHovered = amountControl(2, "body", bodyConnector(), bodyLevelTip);
  }
  hoveredAmount = bodyHovered ? 2 : bleedHovered ? 1 : 0;
}

bool AnatomyView::amountControl(int number, const char* id, const ui::Rect& strip, const std::string& tip) {
  const float s = ui::currentScale();
  const float value = number == 1 ? bleed : bodyLevel;
  ui::notePressControl(this, "anatomy", id, number, strip);
  const ui::Interaction in = boxInteraction(id, strip, ImGuiMouseCursor_ResizeNS, tip.c_str());
  if (in.rightClicked)
    entry.open(strip.x + strip.w * 0.5f, centreY(strip),
               NumberEntry::Request{number, value * 100.0f, 0.0f, 100.0f, number == 1 ? "bleed" : "body level", "%"});
  if (in.pressed) {
    dragTarget = number;
    dragStart = value;
  }
  if ((in.held || in.released) && in.dragging && in.frameDelta.y != 0.0f && dragTarget == number) {
    const float next = std::clamp(dragStart - in.totalDelta.y / (kAmountDragSpan * s), 0.0f, 1.0f);
    const auto& report = number == 1 ? onBleedChanged : onBodyLevelChanged;
    if (report) report(next);
  }
  if (in.released && dragTarget == number) dragTarget = 0;
  return in.hovered;
}

}  // namespace tavi
