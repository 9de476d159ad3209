#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/bench/common/param_widget.h"
#include "editor/common/number_entry.h"
#include "ui/popups/menus.h"
#include "ui/rect.h"
#include "ui/widgets/waveform_peaks.h"

namespace tavi {

// The SAMPLE (or GRAINS) panel of the sampler page: the current sound's
// sample with the handles that choose what of it plays, in one of three
// lanes by the sound: a free start/end window with fades and gain, one slice
// of the slot's marker table, or the granular read position with its spray.
// Its title row carries the mode, chop and toggle pills. Values change through
// setParam; everything else (mode, toggles, the marker table) leaves through
// the callbacks and comes back with the next refresh.
class SampleView : public ParamWidget {
 public:
  enum Mode : std::uint32_t { Window = 0, Slices = 1, Grains = 2 };
  // What a point of the window lane grabs.
  enum WindowHit : std::uint32_t { None = 0, Start = 1, End = 2, FadeIn = 3, FadeOut = 4, Body = 5 };

  // A two-state parameter flipped by a pill of the title row.
  struct TogglePill {
    std::string label;
    bool on = false;
    std::int32_t paramIndex = -1;
    ui::Rect rect;  // laid out every frame
  };

  SampleView();
  // The entry's commit points at this panel.
  SampleView(const SampleView&) = delete;
  SampleView& operator=(const SampleView&) = delete;

  /// The title row, the lane of the mode, the presets, the chop menu and the entry.
  void draw(const ui::Rect& rect);
  ImVec2 handlePos(int which, float t) const override;

  /// Stores the sample (the length not below 0) and builds its peaks, timed
  /// in seconds when the length is known; empty peaks without frames.
  void setSample(const float* samples, int frames, float seconds);
  /// The entry's request for record i in display units; none in slice mode,
  /// outside the records or for a record without a parameter.
  std::optional<NumberEntry::Request> entryRequest(int i) const;
  /// Opens the entry for record i at its handle.
  void openEntry(int i);
  /// A typed value of record i, back in parameter units, through setParam.
  void commitEntry(int i, float typed);
  /// The sample drawn across r: grey whole, the part a..b (0..1) green over
  /// it; a gain function of the sample fraction shapes both.
  void paintWave(ImDrawList* dl, const ui::Rect& r, float a, float b, const std::function<float(float)>& gain) const;

  /// Position of the record with this id, or -1.
  int indexOf(const char* id) const;
  /// A screen x as a fraction of the content width, 0..1; 0 without width.
  float xToFraction(float x) const;
  /// The "gain" record as a factor; 1 without one.
  float gainLinear() const;
  /// The gain with the fades' ramps at fraction x of the sample inside the window s0..e0.
  float envelopeGain(float x, float s0, float e0) const;

  /// The items of the chop menu for the sample and markers shown.
  std::vector<ui::MenuItem> chopMenuItems() const;
  /// Runs a chop menu command: 1 detect, 2 clear, 10 + k divide into 4 << k.
  void chooseChop(std::uint32_t command);

  // --- The lanes ---
  /// What the window lane grabs at a point.
  WindowHit hitTestWindow(float x, float y) const;
  /// The grains handle nearer to a screen x: 0 position, 1 spray, -1 none.
  int grainHandleAt(float x) const;
  /// The marker within 8 px of a screen x, the nearest; -1 for none.
  int nearestSliceMarker(float x) const;
  /// The neighbour of marker m on side `side` (-1 left, 1 right) that a
  /// gesture pressed at screen x moves instead of m: one that lies within
  /// 8 px of x and meets m, so that m cannot go toward it by a drawn pixel.
  /// -1 when there is none, or the neighbour is the first marker.
  int sliceMarkerMeeting(int m, int side, float x) const;
  /// The area the lanes take the pointer over: below the title strip, no margin.
  ui::Rect laneRect() const;

  std::function<void(bool slices)> onWindowModeChanged;
  std::function<void(int paramIndex)> onToggleParam;
  std::function<void()> onDetectTransients;
  std::function<void(int count)> onDivide;
  std::function<void()> onClearChops;
  std::function<void(int marker, float position)> onMoveSlice;
  std::function<void(float position)> onAddSlice;
  std::function<void(int marker)> onRemoveSlice;

  std::vector<TogglePill> pills;

  // The gesture under way, from the press to the release.
  WindowHit dragTarget = None;
  std::uint32_t grainGesture = 0;  // 0 idle, 1 undecided, 2 horizontal, 3 vertical
  float pressValue = 0.0f;         // the grabbed edge's, flag's or gain's value at the press

  // The sample shown: the first channel, not owned.
  const float* samples = nullptr;
  std::int32_t frames = 0;
  float duration = 0.0f;  // seconds
  ui::WaveformPeaks peaks;

  NumberEntry entry;
  std::int32_t dragHandle = -1;  // grains handle or slice marker held
  // The marker a slices press took, until the gesture's first sideways move
  // settles which of a meeting pair it moves; -1 once settled.
  std::int32_t slicePressed = -1;

  // Set by the refresh.
  Mode mode = Window;
  const float* sliceMarkers = nullptr;  // the slot's marker positions in the project; not owned
  std::uint32_t sliceCount = 0;
  // How close the bench lets a moved marker come to its neighbours.
  static constexpr float kSliceSpacing = 0.001f;
  bool isSample = false;
  bool sliceMode = false;

  bool windowPillHovered = false;
  bool chopPillHovered = false;
  bool gainHovered = false;
  bool chopMenuRequested = false;
  ui::Rect windowPill, chopPill;  // laid out every frame; empty when not shown
  std::string hint;

 private:
  void drawPills(ImDrawList* dl);
  void drawChopMenu();
  void drawWindow(ImDrawList* dl);
  void drawGrains(ImDrawList* dl);
  void drawSlices(ImDrawList* dl);
  void applyWindowDrag(WindowHit target, float x, ImVec2 travel);
  void drawHintLine(ImDrawList* dl, const char* text) const;
  void markerColumn(ImDrawList* dl, float fraction, std::uint32_t colour) const;
  float valueOf(const char* id, float fallback) const;
};

}  // namespace tavi
