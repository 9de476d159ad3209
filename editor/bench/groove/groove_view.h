#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/rect.h"
#include "ui/widgets/waveform_peaks.h"

struct ImDrawList;

namespace tavi {

// The 16 hits of the current track: one cell per step showing the drum as
// that step plays it. A press on an empty cell adds a hit, a click selects
// one for editing, drags set micro-timing, retrig count or ramp, the chips
// step the retrig rate and the tab at the loop end sets the track's length.
// The view owns no project data: the controller writes its display fields
// and turns its callbacks into edits.
class GrooveView {
 public:
  static constexpr int kSteps = 16;

  struct Cell {
    std::uint8_t on = 0;        // on with a velocity above 0
    std::uint8_t locked = 0;    // has a parameter lock
    std::uint8_t breathes = 0;  // on, and per-hit randomness reaches a parameter
    std::uint8_t silent = 0;    // on with velocity 0
    float level = 1.0f;         // velocity / 127
    float micro = 0.0f;         // micro-timing / 64
    std::int32_t retrigCount = 0;
    std::int32_t retrigRate = 24;  // ticks of 1/96 quarter note
    std::int32_t retrigCurve = 0;  // -128..127

    bool set() const { return on != 0 || silent != 0; }
  };

  // Drag modes, decided once per drag.
  enum DragMode : std::int32_t { Undecided = 0, MicroTiming = 1, RetrigCount = 2, RetrigRamp = 3 };

  /// Runs the pointer and paints the view in r; once per frame.
  void draw(const ui::Rect& r);
  /// The step's rendered preview; the samples are not copied and must
  /// outlive the view's use of them. Steps outside 0..15 are ignored.
  void setStepPreview(int step, const float* samples, int frames);
  /// Previews of the step's randomised renders, kept the same way.
  void setStepVariations(int step, const std::vector<std::vector<float>>& renders);
  /// The retrig count an alt-drag gives: `steps` whole 10 s steps from `start`.
  static int retrigCountAfter(int start, int steps);
  /// Cell i, the rate chip's place in it and the loop boundary after
  /// `length` cells, in the rect of the last draw.
  ui::Rect cellRect(int i) const;
  ui::Rect chipRect(int i) const;
  float boundaryX(int length) const;

  std::function<void(int step)> onSelectStep;
  std::function<void(int step)> onToggleStep;
  std::function<void(int step, float amount)> onMicroTiming;
  std::function<void(int length)> onLoopLength;
  std::function<void(int step, int count)> onRetrigCount;
  std::function<void(int step, int curve)> onRetrigRamp;
  std::function<void(int step, bool faster)> onRetrigRate;

  std::array<Cell, kSteps> cells{};
  std::array<ui::WaveformPeaks, kSteps> stepPeaks;
  std::array<std::vector<ui::WaveformPeaks>, kSteps> stepVariations;
  ui::WaveformPeaks basePeaks;
  ui::Rect rect;
  std::string helpText;
  std::int32_t selectedStep = -1;
  std::int32_t playingStep = -1;  // the step the playhead is in; -1 while stopped
  std::int32_t cellCount = 16;    // the part's length
  std::int32_t loopLength = 16;   // the track's own length

  std::int32_t dragStep = -1;
  float dragStartMicro = 0.0f;
  std::int32_t dragStartCount = 0;
  std::int32_t dragStartCurve = 0;
  std::int32_t dragMode = Undecided;
  std::int32_t hoveredCell = -1;
  bool tabHot = false;

 private:
  struct Geometry;
  Geometry geometry() const;
  void handleInput();
  // Runs cell i's item; whether the pointer is over it.
  bool handleCell(int i, const Geometry& g);
  void beginDrag(int i);
  // A hit with retrigs shows its rate chip while selected or hovered, in a cell wide enough.
  bool hasChip(int i, const Geometry& g) const;
  void paint() const;
  void paintCell(ImDrawList* dl, int i, const Geometry& g) const;
  static float paintMark(ImDrawList* dl, float x, const ui::Rect& cell, std::string_view mark, float dim);
};

}  // namespace tavi
