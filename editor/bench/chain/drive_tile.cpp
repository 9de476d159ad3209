/*
 * Shows and edits drive, its curve shape, bit depth and sample rate in two boxes: a transfer curve
 * on the left and a crushed sine on the right. In each frame draw() cuts the boxes first, since
 * shapePill() and hitTest() read them, then handles input, then paints. A target number (0 drive,
 * 1 crush, 2 rate) links hit testing, dragging and the typed entry. Changes to these values go
 * through setters that clamp, store and report, while a new shape is only requested through
 * onShapeChanged.
 */
#include "editor/bench/chain/drive_tile.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "editor/bench/chain/stage_tile.h"
#include "editor/common/bench_colours.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

constexpr float kMinDrive = 1.0f, kMaxDrive = 16.0f;
constexpr float kMinBits = 1.0f, kMaxBits = 16.0f;
constexpr float kDragSpan = 110.0f;   // dragging this far up adds 15 to drive or bits
// The width of both ranges, 16 - 1, so one full drag span crosses drive or bits from end to end.
constexpr float kDragRange = 15.0f;
constexpr float kBlendPerUnit = 4.0f;  // drive 1.25 already shows the whole curve
constexpr float kCurveHeadroom = 1.2f;
constexpr float kMaxRateHold = 49.0f;  // rate 1 keeps every 50th point
// An odd count puts a point exactly at x = 0. It is tied to the 32 in the loop that fills the
// curve: i = 64 gives 64 / 32 - 1 = 1.
constexpr int kCurvePoints = 65;
constexpr int kWavePoints = 128;

constexpr std::uint32_t kBoxFill = 0x80202C19;
constexpr std::uint32_t kDiagonal = 0x408A8870;
constexpr std::uint32_t kIdle = 0x8C8A8870;

constexpr const char* kDriveTooltip =
    "DRIVE - how hard the drum is pushed, and how coarsely it is sampled.\n"
    "drag the curve: drive  /  the pill: its shape  /  right of it: crush, shift for rate  /  right-click: type";
constexpr const char* kShapes[3] = {"cubic", "tanh", "fold"};

// Maps an input in -1..1 through the chosen shape; any number other than 1 or 2 means cubic. Tanh
// is divided by tanh(dr) so that full input still reaches 1. Fold turns back once dr * x passes 1:
// at dr = 2 it peaks at x = 0.5 and is back to 0 at x = 1. Cubic clips first, then rounds the
// corner: dr = 2 and x = 0.25 give 0.75 - 0.0625 = 0.6875.
float shaped(float x, float dr, int shape) {
  if (shape == 1) {
    const float t = std::tanh(dr);
    return t <= 0.000001f ? x : std::tanh(dr * x) / t;
  }
  if (shape == 2) return std::sin(dr * std::numbers::pi_v<float> / 2.0f * x);
  const float c = std::clamp(dr * x, -1.0f, 1.0f);
  return 1.5f * c - 0.5f * c * c * c;
}

}  // namespace

DriveTile::DriveTile() : tooltip(kDriveTooltip) {
  // The handler captures this tile's address, so the tile must stay where it was built.
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

void DriveTile::commitDrive(float v) {
  drive = std::clamp(v, kMinDrive, kMaxDrive);
  if (onDriveChanged) onDriveChanged(drive);
}

void DriveTile::commitCrush(float v) {
  crush = std::clamp(v, kMinBits, kMaxBits);
  if (onCrushChanged) onCrushChanged(crush);
}

void DriveTile::setRate(float v) {
  rate = std::clamp(v, 0.0f, 1.0f);
  if (onRateChanged) onRateChanged(rate);
}

// The ids are the targets of hitTest(). Rate is typed in percent, so 40 becomes 0.4.
void DriveTile::commitEntry(int id, float typed) {
  if (id == 0) commitDrive(typed);
  else if (id == 1) commitCrush(typed);
  else setRate(typed / 100.0f);
}

// Works on the boxes of the latest draw. Shift turns the right box from crush to rate; the title
// and the gap between the boxes give -1.
int DriveTile::hitTest(float x, float y, bool shift) const {
  const ImVec2 p(x, y);
  if (stagetile::contains(curveBox, p)) return 0;
  if (stagetile::contains(crushBox, p)) return shift ? 2 : 1;
  return -1;
}

ui::Rect DriveTile::shapePill() const {
  const float s = ui::currentScale();
  return ui::Rect{curveBox.x, curveBox.y + curveBox.h - 11 * s, 34 * s, 11 * s};
}

float DriveTile::targetValue(int target) const { return target == 0 ? drive : target == 1 ? crush : rate; }

void DriveTile::draw(const ui::Rect& r) {
  rect = r;
  ImGui::PushID(this);
  const float s = ui::currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Rect p = stagetile::plotArea(r);
  // The gap and the right box take what the curve leaves, down to nothing. At scale 1 a plot 200
  // wide splits into 92, 6 and 102; one 10 wide into 4.6, 5.4 and 0.
  curveBox = ui::Rect{p.x, p.y, std::min(0.46f * p.w, p.w), p.h};
  const float gap = std::min(6 * s, p.w - curveBox.w);
  crushBox = ui::Rect{curveBox.x + curveBox.w + gap, p.y, std::max(p.w - curveBox.w - gap, 0.0f), p.h};
  const ui::Rect pill = shapePill();

  // Input: the whole tile drags vertically.
  const ImGuiIO& io = ImGui::GetIO();
  const ui::Interaction in =
      stagetile::interactTile("drive", r, tooltip, ImGuiMouseCursor_ResizeNS, [](ImVec2) { return true; }, held);
  if (in.rightClicked) {
    const int target = hitTest(in.pointer.x, in.pointer.y, io.KeyShift);
    const ui::Rect& box = target == 0 ? curveBox : crushBox;
    const float cx = box.x + box.w / 2, cy = box.y + box.h / 2;
    if (target == 0) entry.open(cx, cy, {0, drive, kMinDrive, kMaxDrive, "drive", "x"});
    else if (target == 1) entry.open(cx, cy, {1, crush, kMinBits, kMaxBits, "crush", "bits"});
    else if (target == 2) entry.open(cx, cy, {2, rate * 100.0f, 0.0f, 100.0f, "rate", "%"});
  }
  if (stagetile::pillPress(in)) {
    dragTarget = -1;
    // The pill lies inside the curve box, so it is tested first; otherwise hitTest() would start a
    // drive drag there.
    if (stagetile::contains(pill, in.pressPos)) {
      if (onShapeChanged) onShapeChanged((shape + 1) % 3);
      if (onHear) onHear();
    } else if (in.pressed) {
      // The target is settled at the press: letting go of shift during the drag does not switch
      // from rate to crush.
      dragTarget = hitTest(in.pressPos.x, in.pressPos.y, in.shift);
      if (dragTarget >= 0) dragStart = targetValue(dragTarget);
    }
  }
  if (dragTarget >= 0 && ui::dragMoved(in)) {
    // Screen y grows downwards, so the sign is turned to make up positive. At scale 1, 55 pixels
    // up give u = 0.5: drive goes from 1 to 8.5, while rate falls by 0.5. Up therefore means finer
    // for both crush and rate.
    const float u = -in.totalDelta.y / (kDragSpan * s);
    if (dragTarget == 0) commitDrive(dragStart + kDragRange * u);
    else if (dragTarget == 1) commitCrush(dragStart + kDragRange * u);
    else setRate(dragStart - u);
  }
  stagetile::endDrag(in, dragTarget, onHear);

  // Picture.
  stagetile::drawTitle(dl, stagetile::titleRect(r), "DRIVE");
  ui::fillRect(dl, curveBox, kBoxFill, 3.0f);
  ui::dashedLine(dl, ImVec2(curveBox.x, curveBox.y + curveBox.h), ImVec2(curveBox.x + curveBox.w, curveBox.y), kDiagonal,
                 1.0f, 4.0f, 3.0f);
  const float dr = std::clamp(drive, kMinDrive, kMaxDrive);
  // Fades from the straight line to the shaped curve, as the shapes are already bent at drive 1:
  // drive 1 gives 0, 1.125 gives 0.5, and 1.25 or more gives 1.
  const float mix = std::clamp((drive - 1.0f) * kBlendPerUnit, 0.0f, 1.0f);
  std::array<ImVec2, kCurvePoints> curve;
  for (int i = 0; i < kCurvePoints; ++i) {
    const float x = i / 32.0f - 1.0f;
    const float y = x + (shaped(x, dr, shape) - x) * mix;
    curve[i] = ImVec2(curveBox.x + (0.5f * x + 0.5f) * curveBox.w,
                      curveBox.y + curveBox.h / 2 - std::clamp(y, -kCurveHeadroom, kCurveHeadroom) / kCurveHeadroom *
                                                        curveBox.h / 2);
  }
  ui::strokePolyline(dl, curve, drive > 1.0f ? bench::kAccent : kIdle, 1.5f);

  ui::fillRect(dl, crushBox, kBoxFill, 3.0f);
  // The step between levels is 2 / levels. At 3 bits there are 8 levels and a step of 0.25, so 0.6
  // rounds to 0.5.
  const float levels = std::exp2(std::clamp(crush, kMinBits, kMaxBits));
  std::array<ImVec2, kWavePoints> clean, crushed;
  // A local sample value that hides the tile's member of the same name, the one passed to
  // interactTile() above.
  float held = 0.0f, counter = 0.0f;
  for (int i = 0; i < kWavePoints; ++i) {
    const float u = static_cast<float>(i) / (kWavePoints - 1);
    const float v = std::sin(u * 4.0f * std::numbers::pi_v<float>);
    float q = std::round(v * levels / 2.0f) / (levels / 2.0f);
    if (rate > 0.0f) {
      // Takes a new sample when the counter runs out. Adding to the counter instead of resetting
      // it carries the fraction over: rate 0.5 adds 25.5, so the first sample lasts 26 points and
      // the next 25.
      if (counter <= 0.0f) {
        held = q;
        counter += 1.0f + kMaxRateHold * std::clamp(rate, 0.0f, 1.0f);
      }
      counter -= 1.0f;
      q = held;
    }
    const float x = crushBox.x + u * crushBox.w;
    clean[i] = ImVec2(x, crushBox.y + crushBox.h / 2 - v * 0.42f * crushBox.h);
    crushed[i] = ImVec2(x, crushBox.y + crushBox.h / 2 - q * 0.42f * crushBox.h);
  }
  ui::strokePolyline(dl, clean, kDiagonal, 1.0f);
  ui::strokePolyline(dl, crushed, crush < kMaxBits || rate > 0.0f ? bench::kAccent : kIdle, 1.5f);

  ui::fillRect(dl, pill, bench::kDarkTrack, 3.0f);
  // Falls back to the cubic label for an unknown shape, as shaped() does for the curve.
  ui::drawText(dl, pill, kShapes[shape == 1 || shape == 2 ? shape : 0], ui::TextRole::Caption, bench::kLabelGrey,
               ui::Align::Centre);

  if (in.hovered || dragTarget >= 0) {
    // A running drag keeps its own readout even when the pointer leaves its box. Hovering passes
    // no shift, so the right box reads crush until a rate drag begins.
    const int target = dragTarget >= 0 ? dragTarget : hitTest(in.pointer.x, in.pointer.y, false);
    char text[48] = {};
    if (target == 0) std::snprintf(text, sizeof text, "drive  %.1fx", static_cast<double>(drive));
    else if (target == 1) std::snprintf(text, sizeof text, "crush  %.0f bits", static_cast<double>(crush));
    else if (target == 2) std::snprintf(text, sizeof text, "rate  %.0f%%", static_cast<double>(rate * 100.0f));
    if (target >= 0) stagetile::drawReadout(dl, p, text);
  }
  entry.draw(rect);
  ImGui::PopID();
}

}  // namespace tavi
