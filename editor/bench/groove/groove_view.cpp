// The groove strip: geometry, the pointer (loop tab, rate chips, cells, free
// area, submitted in that order so the earlier item takes the pointer where
// they overlap) and the painting of cells, chips, playhead and loop marker.
#include "editor/bench/groove/groove_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "editor/bench/groove/retrig_rates.h"
#include "editor/common/bench_colours.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/interaction.h"
#include "ui/widgets/waveform_view.h"

namespace tavi {
namespace {

constexpr const char* kHelp =
    "THE 16 HITS - each cell is this drum rendered at that step.\n"
    "click: edit the hit  /  click again: back to base  /  right-click: remove\n"
    "drag left/right: micro-timing  /  alt-drag: retrig count  /  up/down: retrig ramp  /  drag the tab: loop length";

constexpr float kNumberStripHeight = 15.0f;
constexpr float kCellGap = 3.0f;
constexpr float kDecidePixels = 3.0f;  // a drag chooses its mode this far from the press
constexpr float kCountStep = 10.0f;    // pixels of alt-drag per retrig
constexpr int kMaxRetrigs = 32;
// paintCell divides the curve by 128, which gives -1 to just under 1.
constexpr int kMinCurve = -128, kMaxCurve = 127;
constexpr float kMinChipCell = 36.0f;
constexpr float kOutsideLoop = 0.28f;  // cells past the loop keep this share of their alpha
constexpr float kMicroSlide = 0.42f;   // a whole step of micro-timing slides the picture this share of the cell
constexpr float kMicroShown = 0.02f;   // more than 1 of 64
constexpr float kMinLevel = 0.06f;
// Retrig rates count in these ticks: a rate of 6 sets the bars a quarter of a cell apart.
constexpr float kTicksPerStep = 24.0f;

constexpr std::uint32_t kChipFill = 0xEB1A2214;
constexpr std::uint32_t kChipEdge = 0xCCD0A828;

float dimOf(int i, int loop) { return i < loop ? 1.0f : kOutsideLoop; }

// Stretches the whole picture over the rectangle's width, however long the audio is, because the
// axis ends at the last sample.
void drawPeaks(ImDrawList* dl, const ui::Rect& r, const ui::WaveformPeaks& peaks, std::uint32_t colour, float level) {
  if (peaks.samples.empty() || peaks.sampleRate <= 0.0) return;
  ui::TimeAxis axis;
  axis.t1 = static_cast<float>(static_cast<double>(peaks.samples.size()) / peaks.sampleRate);
  axis.x0 = r.x;
  axis.x1 = r.x + r.w;
  ui::WaveformStyle style;
  style.colour = colour;
  style.heightGain = 0.9f;
  style.amplitude = level;
  ui::drawWaveform(dl, r, axis, peaks, style);
}

}  // namespace

// The strip's layout, worked out afresh from rect, cellCount and loopLength. In a strip too narrow
// for its gaps cw turns negative, and the rectangles clamp it to 0.
struct GrooveView::Geometry {
  ui::Rect r;
  float s = 1.0f;
  int n = 16;     // cells drawn
  int loop = 16;  // cells inside the loop
  float cellHeight = 0.0f;
  float stripHeight = 0.0f;
  float cw = 0.0f;

  float pitch() const { return cw + kCellGap * s; }
  ui::Rect cell(int i) const { return {r.x + i * pitch(), r.y, std::max(cw, 0.0f), std::max(cellHeight, 0.0f)}; }
  ui::Rect number(int i) const { return {r.x + i * pitch(), r.y + cellHeight, std::max(cw, 0.0f), stripHeight}; }
  // The loop boundary after `length` cells, in the middle of the gap.
  float boundary(int length) const { return r.x + pitch() * (length - 1) + std::max(cw, 0.0f) + 1.5f * s; }
};

GrooveView::Geometry GrooveView::geometry() const {
  Geometry g;
  g.r = rect;
  g.s = ui::currentScale();
  g.n = std::clamp(cellCount, 1, kSteps);
  // Held to the cells drawn: with 8 cells and a loop of 12 the marker stands after the eighth.
  g.loop = std::clamp(loopLength, 1, g.n);
  g.stripHeight = std::min(kNumberStripHeight * g.s, std::max(rect.h, 0.0f));
  // The number row takes its height first, so a strip lower than 15 at scale 1 leaves the cells
  // none.
  g.cellHeight = rect.h - g.stripHeight;
  // A width of 685 at scale 1 loses 15 gaps of 3 and leaves 640 / 16 = 40 for a cell.
  g.cw = (rect.w - (g.n - 1) * kCellGap * g.s) / g.n;
  return g;
}

ui::Rect GrooveView::cellRect(int i) const { return geometry().cell(i); }

// Hangs from the cell's top right corner, 30 wide and 2 short of the edge. hasChip asks for a cell
// of at least 36, so the chip fits inside it.
ui::Rect GrooveView::chipRect(int i) const {
  const float s = ui::currentScale();
  const ui::Rect c = cellRect(i);
  return ui::Rect{c.x + c.w - 32 * s, c.y + 2 * s, 30 * s, 11 * s};
}

float GrooveView::boundaryX(int length) const { return geometry().boundary(length); }

// Never returns 1: a hit has no retrigs or at least two. From 0, one step gives 2; from 4, three
// steps back would be 1 and give 0.
int GrooveView::retrigCountAfter(int start, int steps) {
  int count = start + steps;
  if (count < 2) count = steps >= 1 && start == 0 ? 2 : 0;
  return std::clamp(count, 0, kMaxRetrigs);
}

// Null or empty audio clears the step's peaks, and paintCell then shows basePeaks. The rate of 1
// is enough because drawPeaks fits the picture to the cell anyway.
void GrooveView::setStepPreview(int step, const float* samples, int frames) {
  if (step < 0 || step >= kSteps) return;
  stepPeaks[step] = samples != nullptr && frames > 0
                        ? ui::WaveformPeaks(std::span<const float>(samples, static_cast<std::size_t>(frames)), 1.0)
                        : ui::WaveformPeaks();
}

// Stored variations go before the step's single picture, so an empty list brings that one back.
void GrooveView::setStepVariations(int step, const std::vector<std::vector<float>>& renders) {
  if (step < 0 || step >= kSteps) return;
  std::vector<ui::WaveformPeaks>& out = stepVariations[step];
  out.clear();
  for (const std::vector<float>& render : renders) out.emplace_back(std::span<const float>(render), 1.0);
}

// Input goes first, so a change the callbacks write back at once is painted in the same frame. The
// pushed id keeps the items of two strips apart.
void GrooveView::draw(const ui::Rect& r) {
  rect = r;
  helpText = kHelp;
  ImGui::PushID(this);
  handleInput();
  paint();
  ImGui::PopID();
}

// While input runs, hoveredCell is still the one from the previous pass; painting already sees the
// new one.
bool GrooveView::hasChip(int i, const Geometry& g) const {
  return cells[i].retrigCount >= 2 && (i == selectedStep || i == hoveredCell) && g.cw >= kMinChipCell * g.s;
}

// Remembers the hit's values at the press. The drag adds its total travel to these, so values
// written back in the meantime do not pile up.
void GrooveView::beginDrag(int i) {
  dragStep = i;
  dragStartMicro = cells[i].micro;
  dragStartCount = cells[i].retrigCount;
  dragStartCurve = cells[i].retrigCurve;
  dragMode = Undecided;
}

void GrooveView::handleInput() {
  const Geometry g = geometry();
  const float s = g.s;

  ui::InteractSpec tab;
  // The tab is 10 wide over a gap of 3 at scale 1, so it reaches 3.5 into the cells on both sides.
  const float xl = g.boundary(g.loop);
  tab.rect = ui::Rect{xl - 5 * s, rect.y, 10 * s, rect.h};
  tab.cursor = ImGuiMouseCursor_ResizeEW;
  tab.tooltip = helpText.c_str();
  const ui::Interaction t = ui::interact("loop", tab);
  tabHot = t.hovered || t.held;
  if (ui::dragMoved(t) && onLoopLength) {
    const float x = t.pressPos.x + t.totalDelta.x;
    // Picks the boundary nearest to the pointer among 1..n; on a tie the shorter loop stays.
    int best = 1;
    for (int length = 2; length <= g.n; ++length)
      if (std::fabs(g.boundary(length) - x) < std::fabs(g.boundary(best) - x)) best = length;
    onLoopLength(best);
  }

  // Gathered in a local and stored at the end, since hasChip reads hoveredCell during the loop. A
  // hovered chip counts as its cell, so it does not vanish under the pointer.
  int hovered = -1;
  for (int i = 0; i < g.n; ++i) {
    if (!hasChip(i, g)) continue;
    ImGui::PushID(i);
    ui::InteractSpec spec;
    spec.rect = chipRect(i);
    spec.cursor = ImGuiMouseCursor_Hand;
    spec.tooltip = helpText.c_str();
    const ui::Interaction in = ui::interact("chip", spec);
    if (in.hovered) hovered = i;
    if ((in.pressed || in.doubleClicked) && onRetrigRate) onRetrigRate(i, true);
    if (in.rightClicked && onRetrigRate) onRetrigRate(i, false);
    ImGui::PopID();
  }

  for (int i = 0; i < g.n; ++i) {
    ImGui::PushID(i);
    if (handleCell(i, g)) hovered = i;
    ImGui::PopID();
  }

  ui::InteractSpec strip;
  strip.rect = rect;
  strip.tooltip = helpText.c_str();
  // Gets what the items before it leave over, such as the gaps and the number row. A click there
  // reports -1, which clears the selection.
  const ui::Interaction free = ui::interact("strip", strip);
  if ((free.pressed || free.doubleClicked || free.rightClicked) && onSelectStep) onSelectStep(-1);
  hoveredCell = hovered;
}

// Runs one cell's pointer and returns whether it is hovered. An empty cell gets its hit at the
// press; a set one waits for the release, because the press may turn into a drag.
bool GrooveView::handleCell(int i, const Geometry& g) {
  const auto select = [this](int step) {
    if (onSelectStep) onSelectStep(step);
  };
  const auto addHit = [&] {
    if (onToggleStep) onToggleStep(i);
    select(i);
  };
  ui::InteractSpec spec;
  spec.rect = g.cell(i);
  spec.tooltip = helpText.c_str();
  const ui::Interaction in = ui::interact("cell", spec);

  // Every callback may rewrite the cells and the selection, so each test
  // below reads them afresh.
  if (in.rightClicked && cells[i].set() && onToggleStep) onToggleStep(i);
  if (in.pressed) {
    // The press that adds a hit starts no drag, so its release does not undo the selection just
    // made.
    if (!cells[i].set()) addHit();
    else beginDrag(i);
  }
  if (in.doubleClicked) {
    if (!cells[i].set()) {
      addHit();
    } else {
      beginDrag(i);
      // Dropping the drag at once keeps the release that follows from toggling the selection a
      // second time.
      dragStep = -1;
      dragMode = Undecided;
      select(i == selectedStep ? -1 : i);
    }
  }
  if (ui::dragMoved(in) && dragStep == i) {
    const float dx = in.totalDelta.x, dy = in.totalDelta.y;
    // The mode is chosen once and kept until the release. At scale 1 a travel of 2 decides
    // nothing, 3 across and 1 down is micro-timing, 1 across and 3 down the ramp; alt makes it the
    // count in any direction.
    if (dragMode == Undecided && std::max(std::fabs(dx), std::fabs(dy)) >= kDecidePixels * g.s)
      dragMode = in.alt ? RetrigCount : std::fabs(dy) > std::fabs(dx) ? RetrigRamp : MicroTiming;
    if (dragMode == MicroTiming) {
      // A cell's width is one whole step: from 0.25, a drag of 20 over a cell 40 wide gives 0.75.
      const float amount = std::clamp(dx / std::max(g.cw, 1.0f) + dragStartMicro, -1.0f, 1.0f);
      if (onMicroTiming) onMicroTiming(i, amount);
    } else if (dragMode == RetrigCount) {
      // The cast drops the fraction: 25 pixels at scale 1 are 2 steps, so a count of 4 becomes 6.
      const int count = retrigCountAfter(dragStartCount, static_cast<int>(dx / (kCountStep * g.s)));
      if (onRetrigCount) onRetrigCount(i, count);
    } else if (dragMode == RetrigRamp && cells[i].retrigCount >= 2) {
      // Two units a pixel, with up as more: from 0, a dy of -10 gives 20.
      const int curve = std::clamp(dragStartCurve - 2 * static_cast<int>(dy / g.s), kMinCurve, kMaxCurve);
      if (onRetrigRamp) onRetrigRamp(i, curve);
    }
  }
  if (in.released && dragStep == i) {
    // The drag is cleared before select runs its callback, so the mode is kept in a local. One
    // still undecided means the press was a click.
    const std::int32_t mode = dragMode;
    dragStep = -1;
    dragMode = Undecided;
    if (mode == Undecided) select(i == selectedStep ? -1 : i);
  }
  return in.hovered;
}

// Later layers cover earlier ones: cells, chips, playhead, loop marker, numbers. The clip keeps
// pictures slid by micro-timing from leaving the strip at its ends.
void GrooveView::paint() const {
  const Geometry g = geometry();
  const float s = g.s;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->PushClipRect(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.w, rect.y + rect.h), true);
  for (int i = 0; i < g.n; ++i) paintCell(dl, i, g);

  for (int i = 0; i < g.n; ++i) {
    if (!hasChip(i, g)) continue;
    const ui::Rect box = chipRect(i);
    ui::fillRect(dl, box, kChipFill, 3.0f);
    ui::strokeRect(dl, box, kChipEdge, 3.0f, 1.0f);
    ui::drawText(dl, box, retrigRates[nearestRetrigRate(cells[i].retrigRate)].label, ui::TextRole::Caption,
                 bench::kLabelGrey, ui::Align::Centre);
  }

  if (playingStep >= 0 && playingStep < g.n) {
    const ui::Rect c = g.cell(playingStep);
    ui::fillRect(dl, ui::Rect{c.x - s, rect.y, 2 * s, std::max(g.cellHeight, 0.0f)}, bench::kMuteRed, 0.0f);
  }

  const float xl = g.boundary(g.loop);
  // Full while the tab is hovered or held, weaker for a loop shorter than the strip. When the loop
  // fills the strip only a faint triangle remains, without the line.
  const float a = tabHot ? 1.0f : g.loop < g.n ? 0.7f : 0.32f;
  const std::uint32_t marker = bench::withAlpha(bench::kAccent, a);
  if (g.loop < g.n || tabHot) ui::fillRect(dl, ui::Rect{xl - s, rect.y, 2 * s, std::max(g.cellHeight, 0.0f)}, marker, 0.0f);
  ui::fillTriangle(dl, ImVec2(xl - 4 * s, rect.y), ImVec2(xl + 4 * s, rect.y), ImVec2(xl, rect.y + 6 * s), marker);

  for (int i = 0; i < g.n; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", i + 1);
    const std::uint32_t colour =
        i == selectedStep ? bench::kLightGreen : bench::withAlpha(bench::kLabelGrey, i < g.loop ? 1.0f : 0.4f);
    ui::drawText(dl, g.number(i), number, ui::TextRole::Small, colour, ui::Align::Centre);
  }
  dl->PopClipRect();
}

// A mark of the step (a lock, randomness) over its picture: on a plate of the
// cell's own dark, so that a loud step's bright waveform cannot swallow it.
// Returns where the next mark goes.
float GrooveView::paintMark(ImDrawList* dl, float x, const ui::Rect& c, std::string_view mark, float dim) {
  const float s = ui::currentScale();
  const float w = ui::measureText(mark, ui::TextRole::Caption).x;
  const ui::Rect plate{x - 1.5f * s, c.y + 2 * s, w + 3 * s, 10 * s};
  ui::fillRect(dl, plate, bench::withAlphaByte(bench::kDarkFill, 230.0f * dim), 2.0f);
  ui::drawText(dl, ui::Rect{x, plate.y, w, plate.h}, mark, ui::TextRole::Caption,
               bench::withAlphaByte(bench::kAmber, 255.0f * dim), ui::Align::Start);
  return x + 13 * s;
}

// Paints from back to front, and each layer's alpha carries dim, so a cell past the loop fades as
// a whole.
void GrooveView::paintCell(ImDrawList* dl, int i, const Geometry& g) const {
  const float s = g.s;
  const float dim = dimOf(i, g.loop);
  const Cell& cell = cells[i];
  const ui::Rect c = g.cell(i);
  ui::fillRect(dl, c, bench::withAlphaByte(bench::kPanelBody, 179.0f * dim), 4.0f);

  if (cell.set()) {
    // A hit that is off or silent counts as level 0, and the floor still leaves a thin picture of
    // it.
    const float level = std::max(cell.on != 0 && cell.silent == 0 ? std::clamp(cell.level, 0.0f, 1.0f) : 0.0f, kMinLevel);
    // In a cell 40 wide, a micro of 0.5 moves the picture 40 * 0.5 * 0.42 = 8.4 to the right.
    const float slide = c.w * cell.micro * kMicroSlide;
    const ui::Rect preview{c.x + 3 * s + slide, c.y + 3 * s, c.w - 6 * s, c.h - 6 * s};
    // Variations come first, each faint, so that the parts they share build up brighter. Next
    // comes the step's own picture, then the dimmer basePeaks in the accent colour.
    if (stepVariations[i].empty()) {
      if (!stepPeaks[i].samples.empty())
        drawPeaks(dl, preview, stepPeaks[i], bench::withAlphaByte(bench::kBrightText, 217.0f * dim), level);
      else
        drawPeaks(dl, preview, basePeaks, bench::withAlphaByte(bench::kAccent, 77.0f * dim), level);
    } else {
      for (const ui::WaveformPeaks& variation : stepVariations[i])
        drawPeaks(dl, preview, variation, bench::withAlphaByte(bench::kBrightText, 51.0f * dim), level);
    }
    if (std::fabs(cell.micro) > kMicroShown) {
      const float x = c.x + c.w / 2;
      ui::dashedLine(dl, ImVec2(x, c.y + 2 * s), ImVec2(x, c.y + c.h - 2 * s),
                     bench::withAlphaByte(bench::kAmber, 128.0f * dim), 1.0f, 2.0f, 2.0f);
    }
    if (cell.silent != 0) {
      const ui::Rect edge{c.x + 2 * s, c.y + 2 * s, std::max(c.w - 4 * s, 0.0f), std::max(c.h - 4 * s, 0.0f)};
      ui::strokeRect(dl, edge, bench::withAlphaByte(bench::kAmber, 179.0f * dim), 4.0f, 1.0f);
    }
    if (cell.retrigCount >= 2) {
      const std::uint32_t colour = bench::withAlphaByte(bench::kAmber, 217.0f * dim);
      const int count = std::min(cell.retrigCount, kMaxRetrigs);
      // A rate of 6 in a cell 48 wide puts the bars 12 apart.
      const float spacing = cell.retrigRate / kTicksPerStep * c.w;
      const float v = cell.retrigCurve / 128.0f;
      const float baseline = c.y + c.h - 3 * s;
      const float xr = c.x + c.w - 2 * s;
      for (int k = 0; k < count; ++k) {
        const float x = c.x + 2 * s + slide + k * spacing;
        // The first bar past the right edge becomes an arrow and ends the loop, showing that more
        // retrigs follow.
        if (x > xr) {
          ui::fillTriangle(dl, ImVec2(xr - 3 * s, baseline - 5 * s), ImVec2(xr - 3 * s, baseline),
                           ImVec2(xr, baseline - 2.5f * s), colour);
          break;
        }
        // count is at least 2 here, so the divisor is never 0; t runs from 0 at the first bar to 1
        // at the last.
        const float t = static_cast<float>(k) / (count - 1);
        // A positive curve climbs to full height, a negative one falls from it. With three bars, v
        // = 0.5 gives 0.5, 0.75, 1 and v = -0.5 gives 1, 0.75, 0.5.
        const float f = std::clamp(k == 0 && cell.retrigCurve <= 0 ? 1.0f : v >= 0.0f ? 1.0f - (1.0f - t) * v : 1.0f + v * t,
                                   0.0f, 1.0f);
        // The floor keeps a bar visible where the ramp reaches 0.
        const float h = std::max(f * c.h * 0.34f, 1.5f * s);
        ui::fillRect(dl, ui::Rect{x, baseline - h, 1.6f * s, h}, colour, 0.0f);
      }
    }
  }

  // Without a lock the randomness mark moves up into the first place.
  float markX = c.x + 3 * s;
  if (cell.locked != 0) markX = paintMark(dl, markX, c, "P", dim);
  if (cell.breathes != 0) paintMark(dl, markX, c, "~", dim);

  const bool selected = i == selectedStep;
  ui::strokeRect(dl, c, bench::withAlphaByte(selected ? bench::kLightGreen : bench::kOutline, 255.0f * dim), 4.0f,
                 selected ? 2.0f : 1.0f);
}

}  // namespace tavi
