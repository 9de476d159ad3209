#pragma once

#include <cstdint>

#include "editor/bench/sampler/sample_view.h"
#include "editor/bench/sampler/sampler_lanes.h"
#include "ui/rect.h"

namespace tavi {

// The sample and granular machines' own view: the sample panel on top and,
// stacked under it, the SPEED lane, the TONE block (sample sounds) or the
// GRAINS lane (granular sounds), and the AMP lane at the bottom.
class SamplerView {
 public:
  // How the blocks share the area: stacked when it is tall enough for the
  // lanes at their heights and a roomy sample panel; in a shorter area the
  // lanes sit side by side under the sample panel, and in a shorter one still
  // beside it, so that the sample keeps a usable height.
  enum class Arrangement { Stacked, LanesInRow, AllInRow };

  // Where the last draw put each block; a lane that is not shown is empty.
  struct Layout {
    Arrangement arrangement = Arrangement::Stacked;
    ui::Rect sample, speed, middle, amp;
    // Under (or beside) the sample panel, between SPEED and the middle lane
    // when one shows, before AMP.
    ui::Rect gaps[3];
  };

  /// Draws the view and its popups in r; once per frame.
  void draw(const ui::Rect& r);
  /// The blocks of an area. Stacked, they are cut from its bottom: AMP, the
  /// middle lane for lane mode 1 or 2, SPEED, the sample panel in the rest;
  /// a short area keeps the lowest lanes first unless it is wide enough to
  /// put them side by side.
  Layout layoutOf(const ui::Rect& r) const;
  /// The height below which the page cannot show its lanes side by side
  /// under a usable sample panel; the bench page gives it room up to this.
  /// In a view `width` wide too narrow for the lanes side by side, the
  /// height of the lanes stacked (with a middle lane) under a usable panel.
  static float heightWanted(float width);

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
