#pragma once

#include <cstdint>

#include "editor/bench/sample_view.h"
#include "editor/bench/sampler_lanes.h"
#include "ui/rect.h"

namespace tavi {

// The sample and granular machines' own view: the sample panel on top and,
// stacked under it, the SPEED lane, the TONE block (sample sounds) or the
// GRAINS lane (granular sounds), and the AMP lane at the bottom.
class SamplerView {
 public:
  // Where the last draw put each block; a lane that is not shown is empty.
  struct Layout {
    ui::Rect sample, speed, middle, amp;
    ui::Rect gaps[3];  // under the sample panel, under SPEED when a middle lane shows, above AMP
  };

  /// Draws the view and its popups in r; once per frame.
  void draw(const ui::Rect& r);
  /// The blocks of an area, cut from its bottom: AMP, the middle lane for
  /// lane mode 1 or 2, SPEED, the sample panel in the rest.
  Layout layoutOf(const ui::Rect& r) const;

  SampleView samplePanel;
  SpeedLane speed;
  ToneBlock tone;
  GrainLane grains;
  AmpEnvView amp;
  std::uint32_t laneMode = 0;  // 1 the TONE block, 2 the GRAINS lane, else neither
  ui::Rect rect;
  Layout layout;
};

}  // namespace tavi
