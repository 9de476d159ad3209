#include "editor/bench/sampler_view.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>

#include "editor/layout_rects.h"
#include "ui/draw_primitives.h"
#include "ui/ui_context.h"

namespace tavi {
namespace {

constexpr float kAmpHeight = 56.0f, kMiddleHeight = 44.0f, kSpeedHeight = 30.0f, kGap = 8.0f;
constexpr std::uint32_t kConnector = 0x998A8870;
constexpr std::uint32_t kToneMode = 1, kGrainsMode = 2;

bool hasArea(const ui::Rect& r) { return r.w > 0.0f && r.h > 0.0f; }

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
  if (hasArea(r)) {
    const ClipTo clip(r);
    lane.drawFrame(r);
    if (lane.params.size() >= needed) lane.handleInput();
    if (lane.params.size() >= needed) lane.paint(ImGui::GetWindowDrawList());
    lane.drawPresetsMenu();
  }
  lane.entry.draw();
  ImGui::PopID();
}

}  // namespace

SamplerView::Layout SamplerView::layoutOf(const ui::Rect& r) const {
  const float s = ui::currentScale();
  ui::Rect rest{r.x, r.y, std::max(r.w, 0.0f), std::max(r.h, 0.0f)};
  Layout out;
  out.amp = takeBottom(rest, kAmpHeight * s);
  const bool middle = laneMode == kToneMode || laneMode == kGrainsMode;
  out.gaps[2] = takeBottom(rest, kGap * s);
  if (middle) {
    out.middle = takeBottom(rest, kMiddleHeight * s);
    out.gaps[1] = takeBottom(rest, kGap * s);
  }
  out.speed = takeBottom(rest, kSpeedHeight * s);
  out.gaps[0] = takeBottom(rest, kGap * s);
  out.sample = rest;
  return out;
}

void SamplerView::draw(const ui::Rect& r) {
  rect = r;
  layout = layoutOf(r);
  ImGui::PushID(this);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const float centre = r.x + std::max(r.w, 0.0f) / 2;
  for (const ui::Rect& gap : layout.gaps)
    if (gap.h > 0.0f) ui::dashedLine(dl, ImVec2(centre, gap.y), ImVec2(centre, gap.y + gap.h), kConnector, 1, 3, 3);

  if (hasArea(layout.sample)) {
    const ClipTo clip(layout.sample);
    samplePanel.draw(layout.sample);
  } else {
    samplePanel.entry.draw();
  }
  drawLane(speed, layout.speed, 1);
  if (laneMode == kToneMode) drawLane(tone, layout.middle, 3);
  if (laneMode == kGrainsMode) drawLane(grains, layout.middle, 2);
  drawLane(amp, layout.amp, 3);
  ImGui::PopID();
}

}  // namespace tavi
