#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "editor/bench/common/param_widget.h"
#include "editor/common/number_entry.h"
#include "ui/rect.h"
#include "ui/widgets/interaction.h"

namespace tavi {

// What the four lanes under the sample panel share: the audition on release,
// their own type-a-value entry and the help text shown as their tooltip. A
// lane has no title; the sampler view draws it and runs its gestures.
class SamplerLane : public ParamWidget {
 public:
  SamplerLane() = default;
  // The entry's commit points at the lane.
  SamplerLane(const SamplerLane&) = delete;
  SamplerLane& operator=(const SamplerLane&) = delete;

  /// Where the lane takes the pointer: the frame less a pixel all round and
  /// the title strip when a title or presets button sits there.
  ui::Rect gestureRect() const;
  /// The lane's one pointer item over gestureRect, with the hint as tooltip;
  /// refreshes the hint first.
  ui::Interaction interactLane(const char* id, int cursor);
  /// Opens the entry at the pointer for a request, when there is one.
  void openEntryAt(ImVec2 pointer, const std::optional<NumberEntry::Request>& request);
  /// A line of text in the bottom 12 px of the content, centred in [x, x + w).
  void drawCaption(ImDrawList* dl, float x, float w, const char* text, std::uint32_t colour) const;
  /// The modulation marks of every record.
  void drawAllOverlays(ImDrawList* dl) const;

  std::function<void()> onHear;
  NumberEntry entry;
  std::string hint;
};

// SPEED: pitch drawn as the length the recording plays for (0 semitones at
// half the lane, an octave down at its end), with the granular grain spread
// as a fan of the pitches up to seven semitones around it.
class SpeedLane : public SamplerLane {
 public:
  SpeedLane();
  std::string helpText() const override;
  ImVec2 handlePos(int which, float t) const override;
  /// The typed value of record `id`: percent for "spread", else as typed.
  void commitEntry(int id, float typed);
  /// The typed-entry request of record `id`: tune in semitones, spread in percent.
  std::optional<NumberEntry::Request> entryRequest(int id) const;
  /// The share of the width a pitch plays for: 0.5 at 0 st, 0.02..1.
  static float lengthOf(float semitones);
  /// Position of the "spread" record, or -1.
  int spreadIndex() const;
  /// Which handle a point grabs: 1 the spread handle, else 0 the pitch.
  int handleAt(float x) const;

  void handleInput();
  void paint(ImDrawList* dl) const;

  float duration = 0.0f;  // the sample's length in seconds; 0 when there is none
  std::int32_t target = -1;
  bool active = false;

 private:
  void drag(float x);
  // Whether x lies on the knob of the handle being dragged.
  bool onKnob(float x) const;
};

// TONE: the sample sound's source degradation, bit crush and sample-rate
// reduction on a sine at the left, the low-pass tone as a response curve at
// the right.
class ToneBlock : public SamplerLane {
 public:
  ToneBlock();
  std::string helpText() const override;
  ImVec2 handlePos(int which, float t) const override;
  void commitEntry(int id, float typed);
  std::optional<NumberEntry::Request> entryRequest(int id) const;
  /// The tone (low-pass) area, right of the crush columns.
  ui::Rect toneRect() const;
  /// The crush area: the left 46 % of the content.
  ui::Rect crushRect() const;

  void handleInput();
  /// Both pictures, their captions and the marks.
  void paint(ImDrawList* dl) const;
  void paintCrush(ImDrawList* dl) const;
  void paintTone(ImDrawList* dl) const;

  std::int32_t target = -1;  // 0 crush, 1 srr, 2 tone
  float startValue = 0.0f;
  bool active = false;

 private:
  void drag(ImVec2 pressPos, ImVec2 travel);
};

// GRAINS: the granular cloud over one second, a hump per grain: its width
// is the grain size, their spacing the density.
class GrainLane : public SamplerLane {
 public:
  GrainLane();
  std::string helpText() const override;
  ImVec2 handlePos(int which, float t) const override;
  void commitEntry(int id, float typed);
  std::optional<NumberEntry::Request> entryRequest(int id) const;
  /// Humps drawn for a density in grains per second: 1..64.
  static int humpCount(float density);

  void handleInput();
  void paint(ImDrawList* dl) const;

  std::uint32_t axis = 0;  // 1 undecided, 2 horizontal, 3 vertical
  bool active = false;
  float startSize = 0.0f;
  float startDensity = 0.0f;
};

// AMP: the attack-decay envelope that gates each sampler hit, a peak to drag
// for the attack (sideways) and level (up and down) and a tail for the decay.
class AmpEnvView : public SamplerLane {
 public:
  AmpEnvView();
  std::string helpText() const override;
  ImVec2 handlePos(int which, float t) const override;
  void commitEntry(int id, float typed);
  std::optional<NumberEntry::Request> entryRequest(int id) const;
  /// The height of a level 0..1 in r, 4 px inside its top and bottom.
  float levelY(const ui::Rect& r, float level) const;
  /// The peak's x: the attack over the left 30 % of the content.
  float peakX() const;
  // Where the tail's knob sits.
  float tailKnobX() const;
  /// Whether a press at x takes the peak rather than the tail.
  bool takesPeak(float x) const;

  void handleInput();
  void paint(ImDrawList* dl) const;

  std::uint32_t target = 0;  // 0 none, 1 peak, 2 tail
  std::uint32_t axis = 0;    // 1 undecided, 2 horizontal, 3 vertical

 private:
  void drag(ImVec2 pressPos, ImVec2 travel);
};

}  // namespace tavi
