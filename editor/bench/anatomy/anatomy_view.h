#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "editor/bench/anatomy/dist_block.h"
#include "editor/bench/anatomy/half_browser.h"
#include "editor/bench/anatomy/node_graph.h"
#include "editor/common/number_entry.h"
#include "ui/rect.h"
#include "ui/widgets/waveform_peaks.h"

namespace tavi {

// The drum machine's own view: the sound as its parts and the way it flows
// between them. The hit (and an optional second hit) at the left, the body in
// the middle, THE DRUM at the right; each half a browser over a node graph.
// Between them a dashed "triggers" arrow, the body arrow with its drive
// socket, and the bleed path from the hit straight to THE DRUM. Every gesture
// leaves through a callback. It captures `this` in its entry: never copied or moved.
class AnatomyView {
 public:
  // One half's column piece: its browser over its graph, and both together.
  struct Lane {
    ui::Rect browser;
    ui::Rect graph;
    ui::Rect frame;
  };
  enum LaneIndex : int { HitLane = 0, SecondHitLane = 1, BodyLane = 2 };

  AnatomyView();
  AnatomyView(const AnatomyView&) = delete;
  AnatomyView& operator=(const AnatomyView&) = delete;

  /// One frame of the view in r, with its typed entry.
  void draw(const ui::Rect& r);
  /// Cuts rect into the lanes and the "+ second hit" button.
  void layout();
  /// The view's height at which each hit and body graph is `graph` tall.
  static float heightForGraphs(float graph, bool secondHit);
  /// The whole drum as rendered; the samples must stay valid until the next call.
  void setDrumWave(const float* samples, int frames);
  /// A typed bleed (id 1) or body level (any other id) in percent, reported as 0..1.
  void commitEntry(int id, float value);

  ui::Rect drumBox() const;
  ui::Rect bodyConnector() const;
  ui::Rect bleedStrip() const;
  /// The bleed's drop from the foot of the hit column down through its
  /// strip, as wide as the strip is high: it takes the bleed's presses too.
  ui::Rect bleedDrop() const;
  /// The bleed's path: down from the foot of the hit column (under the second
  /// hit when there is one), along the view's bottom, and up into THE DRUM.
  std::array<ImVec2, 4> bleedPath() const;

  std::function<void()> onAddSecondHit;
  std::function<void()> onHear;
  std::function<void(float)> onBleedChanged;
  std::function<void(float)> onBodyLevelChanged;
  std::function<void(bool)> onReverseChanged;

  std::array<HalfBrowser, 3> browsers;  // hit, second hit, body
  std::array<NodeGraph, 3> graphs;      // hit, second hit, body
  bool hasSecondHit = false;
  std::string addHitTip;
  DistBlock drive;
  ui::Rect rect;
  std::array<Lane, 3> lanes;
  ui::Rect addHitButton;
  const float* drumWave = nullptr;  // not owned
  std::int32_t drumFrames = 0;
  ui::WaveformPeaks drumPeaks;
  float bleed = 1.0f;
  float bodyLevel = 0.9f;
  bool reversed = false;
  bool arrowHovered = false;
  std::int32_t hoveredAmount = 0;  // 0 none, 1 bleed, 2 body level
  std::int32_t dragTarget = 0;     // 1 bleed, 2 body level, 0 none
  float dragStart = 0.0f;
  std::string directionTip;
  std::string drumTip;
  std::string bleedTip;
  std::string bodyLevelTip;
  NumberEntry entry;

 private:
  void drawRouting(ImDrawList* dl) const;
  void drawAddHitButton(ImDrawList* dl);
  void summaryInput();
  bool amountControl(int number, const char* id, const ui::Rect& strip, const std::string& tip);
};

}  // namespace tavi
