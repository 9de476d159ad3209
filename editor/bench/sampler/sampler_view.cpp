#include "editor/bench/sampler/sampler_view.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>

#include "editor/common/layout_rects.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"

namespace tavi {
namespace {

// SPEED is tall enough for its length readout above the bar and its caption
// under it.
constexpr float kAmpHeight = 56.0f, kMiddleHeight = 44.0f, kSpeedHeight = 48.0f, kGap = 8.0f;
// The sample panel's heights: below the first the lanes leave the stack,
// and the second leaves a wave of about 48 px under the title row.
constexpr float kRoomySample = 140.0f, kUsableSample = 80.0f;
// Side by side, narrower lanes would crowd their pictures and captions.
constexpr float kMinLaneWidth = 140.0f;
// The sample panel's share of the width when everything sits in one row.
constexpr float kSampleShare = 0.4f;
constexpr std::uint32_t kConnector = 0x998A8870;
constexpr std::uint32_t kToneMode = 1, kGrainsMode = 2;

bool hasRoom(const ui::Rect& r) { return r.w > 0.0f && r.h > 0.0f; }

// Keeps a block's drawing inside its rectangle: in a short page the lanes
// get less than their height, and the sample panel none at all.
struct ClipTo {
  explicit ClipTo(const ui::Rect& r) { ImGui::PushClipRect(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), true); }
  ~ClipTo() { ImGui::PopClipRect(); }
  ClipTo(const ClipTo&) = delete;
  ClipTo& operator=(const ClipTo&) = delete;
};

// One lane in its ID scope: the frame, then, while it has the records it
// needs, its gestures and picture, and its presets; a lane without room is
// left out. Its entry runs always. A gesture's report may refresh the
// records, so they are counted again before painting.
template <class Lane>
void drawLane(Lane& lane, const ui::Rect& r, std::size_t needed) {
  ImGui::PushID(&lane);
  if (hasRoom(r)) {
    const ClipTo clip(r);
    lane.drawFrame(r);
    if (lane.params.size() >= needed) lane.handleInput();
    if (lane.params.size() >= needed) lane.paint(ImGui::GetWindowDrawList());
    lane.drawPresetsMenu();
  }
  lane.entry.draw(hasRoom(r) ? r : ui::Rect{});
  ImGui::PopID();
}

// The lanes left to right in a row: SPEED, the middle lane when one shows,
// AMP, with a gap between each two.
void cutRow(ui::Rect row, bool middle, float s, SamplerView::Layout& out) {
  const int n = middle ? 3 : 2;
  const float w = std::max(row.w - kGap * s * static_cast<float>(n - 1), 0.0f) / static_cast<float>(n);
  out.speed = takeLeft(row, w);
  if (middle) {
    out.gaps[1] = takeLeft(row, kGap * s);
    out.middle = takeLeft(row, w);
  }
  out.gaps[2] = takeLeft(row, kGap * s);
  out.amp = row;
}

}  // namespace

float SamplerView::heightWanted(float width) {
  const float s = ui::currentScale();
  constexpr float kLanes = 3.0f;  // with a middle lane, the most a sound shows
  const bool wideForRow = (width - kGap * s * (kLanes - 1)) / kLanes >= kMinLaneWidth * s;
  if (wideForRow) return (kAmpHeight + kGap + kUsableSample) * s;
  return (kAmpHeight + kGap + kMiddleHeight + kGap + kSpeedHeight + kGap + kUsableSample) * s;
}

SamplerView::Layout SamplerView::layoutOf(const ui::Rect& r) const {
  const float s = ui::currentScale();
  ui::Rect rest{r.x, r.y, std::max(r.w, 0.0f), std::max(r.h, 0.0f)};
  const bool middle = laneMode == kToneMode || laneMode == kGrainsMode;
  const float lanes = middle ? 3.0f : 2.0f;
  const float stackedLanes = (kAmpHeight + kGap + (middle ? kMiddleHeight + kGap : 0.0f) + kSpeedHeight + kGap) * s;
  const bool wideForRow = (rest.w - kGap * s * (lanes - 1)) / lanes >= kMinLaneWidth * s;
  const bool wideForAll = (rest.w * (1 - kSampleShare) - kGap * s * lanes) / lanes >= kMinLaneWidth * s;
  Layout out;
  if (rest.h - stackedLanes >= kRoomySample * s || !wideForRow) {
    out.amp = takeBottom(rest, kAmpHeight * s);
    out.gaps[2] = takeBottom(rest, kGap * s);
    if (middle) {
      out.middle = takeBottom(rest, kMiddleHeight * s);
      out.gaps[1] = takeBottom(rest, kGap * s);
    }
    out.speed = takeBottom(rest, kSpeedHeight * s);
    out.gaps[0] = takeBottom(rest, kGap * s);
    out.sample = rest;
  } else if (rest.h - (kAmpHeight + kGap) * s >= kUsableSample * s || !wideForAll) {
    out.arrangement = Arrangement::LanesInRow;
    const ui::Rect row = takeBottom(rest, kAmpHeight * s);
    out.gaps[0] = takeBottom(rest, kGap * s);
    out.sample = rest;
    cutRow(row, middle, s, out);
  } else {
    out.arrangement = Arrangement::AllInRow;
    out.sample = takeLeft(rest, rest.w * kSampleShare);
    out.gaps[0] = takeLeft(rest, kGap * s);
    cutRow(rest, middle, s, out);
  }
  return out;
}

void SamplerView::draw(const ui::Rect& r) {
  rect = r;
  layout = layoutOf(r);
  ImGui::PushID(this);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Connectors run down across the gaps between stacked blocks and along
  // those between blocks side by side.
  const float centre = r.x + std::max(r.w, 0.0f) / 2;
  for (int i = 0; i < 3; ++i) {
    const ui::Rect& gap = layout.gaps[i];
    if (!hasRoom(gap)) continue;
    const bool stacked = layout.arrangement == Arrangement::Stacked ||
                         (layout.arrangement == Arrangement::LanesInRow && i == 0);
    if (stacked)
      ui::dashedLine(dl, ImVec2(centre, gap.y), ImVec2(centre, gap.y + gap.h), kConnector, 1, 3, 3);
    else
      ui::dashedLine(dl, ImVec2(gap.x, gap.y + gap.h / 2), ImVec2(gap.x + gap.w, gap.y + gap.h / 2), kConnector, 1, 3, 3);
  }

  if (hasRoom(layout.sample)) {
    const ClipTo clip(layout.sample);
    samplePanel.draw(layout.sample);
  } else {
    samplePanel.entry.draw(ui::Rect{});  // not drawn: an open box is cancelled
  }
  drawLane(speed, layout.speed, 1);
  if (laneMode == kToneMode) drawLane(tone, layout.middle, 3);
  if (laneMode == kGrainsMode) drawLane(grains, layout.middle, 2);
  drawLane(amp, layout.amp, 3);
  ImGui::PopID();
}

}  // namespace tavi
