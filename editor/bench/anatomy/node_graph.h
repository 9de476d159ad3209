#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/common/number_entry.h"
#include "ui/draw/text.h"
#include "ui/rect.h"
#include "ui/widgets/waveform_peaks.h"

namespace tavi {

// One part of a drum sound (the hit, the second hit or the body) drawn as a
// picture over time and frequency, with one handle per parameter of that
// part: the shape is the parameter set, and dragging a handle is the edit.
// The graph owns no sound data; the bench installs its layout after every
// change and it reports gestures through its callbacks. It captures `this`
// in its entry, so it is never copied or moved.
//
// [SECTION] Records and tables
// [SECTION] Geometry and model functions (node_graph.cpp)
// [SECTION] Input (node_graph.cpp)
// [SECTION] Painting (node_graph_painting.cpp)
class NodeGraph {
 public:
  // [SECTION] Records and tables

  // What a handle edits and how it sits on the picture; None in a
  // definition row means no handle.
  enum class HandleKind : std::uint32_t {
    None = 0,
    Length = 1,
    Colour = 2,
    Frequency = 3,
    Drop = 4,
    DropTime = 5,
    DropSpeed = 6,
    Resonance = 7,
    Snap = 8,
    Hold = 9,
    Brightness = 10,
    Blip = 11,
    BlipTime = 12,
    Inharmonic = 13,
    SampleSlot = 14,
    Rate = 15,
    Spread = 16,
    Choice = 17,
    Shimmer = 18,
    Ratio = 19,
    BrightTime = 20,
    Position = 21,
    Detune = 22,
    Reverse = 23,
    Width = 24,
  };

  // Exciter types of a hit graph and body types of the body graph.
  enum HitType : std::uint32_t { Silent, BeaterClick, Knock, NoiseBurst, RecordedHit, Clap, Hiss };
  enum BodyType : std::uint32_t { NoBody, SineBody, Shell, Modal, RecordedBody, Metal, String, Fm, Wavetable };
  static constexpr int kHitTypes = 7;
  static constexpr int kBodyTypes = 9;
  static constexpr int kDefRows = 6;
  // How near the pointer must come to a handle to take it, at 100 % scale.
  static constexpr float kHandleReach = 14.0f;
  /// A handle's dot; the plot keeps this far inside the frame, so a handle on its edge shows whole.
  static constexpr float kHandleRadius = 4.0f;
  /// Where a handle lies on the chooser or a chip, it takes the presses this
  /// near it, its dot and a pixel round it; they keep the rest of their box.
  static constexpr float kHandleDisc = kHandleRadius + 1.0f;
  // Handles whose values put them on one another stand this far apart:
  // each shows whole, ring included, and takes the presses nearer it.
  static constexpr float kHandleGap = 13.0f;
  static constexpr std::size_t kMostHandles = 8;

  // The values the picture is computed from: the group's "tone", "aux1",
  // "aux2" and "decay" (seconds), and on the body graph "res_tune" in Hz.
  struct Model {
    float pitch = 55.0f;
    float tone = 0.0f;
    float aux1 = 0.0f;
    float aux2 = 0.0f;
    float decay = 0.35f;
  };
  // The values one simulated hit plays with after per-step randomness.
  using Variation = Model;

  // One parameter shown on the graph.
  struct Handle {
    std::int32_t param = 0;  // in the sound's catalogue; negative edits nothing
    HandleKind kind = HandleKind::None;
    float value = 0.0f;
    float paramMin = 0.0f;
    float paramMax = 0.0f;
    float displayLo = 0.0f;  // range shown, dragged and typed
    float displayHi = 0.0f;
    const char* label = nullptr;  // null: no readout and no typing
    const char* unit = "";
    std::uint8_t isPitch = 0;  // a Frequency handle that is the part's pitch
    const char* const* choices = nullptr;
    std::uint32_t choiceCount = 0;
    float sampleSeconds = 0.0f;  // Rate: length of the chosen sample
    std::uint8_t hasLfo = 0;
    float lfoSpan = 0.0f;  // fraction of the parameter range
    std::uint8_t hasEnvelope = 0;
    float envelopeExcursion = 0.0f;  // signed fraction of the range
    std::uint8_t hasMacro = 0;
    float macroPosition = 0.0f;  // 0..1
    std::uint8_t live = 0;
    float livePosition = 0.0f;  // 0..1, kept by syncLive
    std::uint8_t hasStepBreathe = 0;
    float stepBreatheDepth = 0.0f;
    std::int32_t lfoIndex = -1;  // the track LFO aimed here; -1 = no chip
    std::uint32_t lfoShape = 0;
    std::int32_t lfoTrigger = 0;
    std::uint8_t lfoSync = 0;
    std::int32_t lfoDivision = 5;
    float lfoRate = 1.0f;
  };

  // What the bench installs after every change.
  struct Layout {
    bool body = true;
    std::uint32_t type = 0;
    Model model;
    std::vector<Handle> handles;
  };

  // A row of the handle tables the layout builder turns into handles.
  struct HandleDef {
    const char* label;
    const char* unit;
    HandleKind kind;
    float displayLo;
    float displayHi;
    const char* const* choices;
    std::uint32_t choiceCount;
  };
  // Row i of a hit type edits the group's "tone", "decay", "aux1", "aux2",
  // "rev", "width"; row i of a body type "res_tone", "res_decay",
  // "res_aux1", "res_aux2", "res_rev", and row 5 nothing. Every body type
  // but the recorded one also shows a "tune" handle on "res_tune".
  static const HandleDef kHitDefs[kHitTypes][kDefRows];
  static const HandleDef kBodyDefs[kBodyTypes][kDefRows];
  static const char* const kHitRowNames[kDefRows];
  static const char* const kBodyRowNames[kDefRows];  // the last is null

  // The graph's own text: what it is and how to edit it.
  static const char* const kHelpText;

  NodeGraph();
  NodeGraph(const NodeGraph&) = delete;
  NodeGraph& operator=(const NodeGraph&) = delete;

  /// Runs the pointer, paints into r and draws the typed entry; once per frame.
  void draw(const ui::Rect& r);
  /// Installs a new layout; an open entry closes when its handle is gone or hidden.
  void setLayout(Layout&& layout);
  /// The rendered audio of this part and the span of the time axis (0.4 s when not positive).
  void setSample(const float* samples, int frames, float seconds);
  void setVariations(std::vector<Variation>&& records);
  /// Moves each live handle's dot to the engine's value; liveValue is called unguarded.
  void syncLive(const std::function<float(int)>& liveValue);

  // [SECTION] Geometry and model functions, shared by painting and input

  /// u: the handle's value as 0..1 of its parameter range.
  static float unitOf(const Handle& h);
  /// d: the value in display units.
  static float displayOf(const Handle& h);
  /// A display value back in parameter units.
  static float toParam(const Handle& h, float display);
  /// Whether alt- and shift-drags measure sideways from this kind of handle.
  static bool horizontal(HandleKind kind);

  // The plot's time and frequency axes, worked out once for a run of points.
  struct Axes {
    ui::Rect p;
    float seconds;
    float lowHz;
    float octaves;  // log2 of the axis's top over its bottom

    float xOfTime(float t) const;
    float timeAtX(float x) const;
    float yOfFrequency(float f) const;
    float frequencyAtY(float y) const;
  };

  /// Ends of the frequency axis: the body's reaches lower and higher than a hit's.
  float lowHz() const;
  float highHz() const;
  Axes axes() const;
  /// The framed picture: the graph's rect less a pixel all round.
  ui::Rect frame() const;
  /// Where the axes run and the handles sit: the frame inset by a handle's radius.
  ui::Rect plot() const;
  ui::Rect toneBar() const;
  ui::Rect widthBox() const;
  /// Height of the tone tilt's right end (the Colour or Brightness handle) for display value d.
  float toneTiltEndY(float d) const;
  float xOfTime(float t) const;
  float timeAtX(float x) const;
  float yOfFrequency(float f) const;
  float frequencyAtY(float y) const;
  float envelopeY(const Model& m, float t) const;

  float basePitch(const Model& m) const;
  float holdOffset(const Model& m) const;
  float envelope(const Model& m, float t) const;
  float pitchAt(const Model& m, float t) const;
  float centreFrequency(const Model& m) const;
  float bandwidth(const Model& m) const;

  /// Where handle i shows and is taken, or nothing when this part's type
  /// hides it: where its value puts it, or, where that lies on a handle
  /// before it, moved across its drag until it stands clear.
  std::optional<ImVec2> handlePoint(int i) const;
  /// Where handle i's value alone puts it (on the plot's edge when past it).
  std::optional<ImVec2> valuePoint(int i) const;
  /// The nearest placed handle within 14 px of p (within its dot on the
  /// chooser or a chip), or -1.
  int handleNear(ImVec2 p) const;
  /// The first handle whose LFO chip holds p, or -1.
  int chipAt(ImVec2 p) const;
  /// The chip of handle i's LFO, when it has one and there is room.
  std::optional<ui::Rect> chipRect(int i) const;
  /// The box the chooser handle cycles in, when there is one and room.
  std::optional<ui::Rect> chooserBox() const;
  int chooserHandle() const;
  bool inReverseBand(ImVec2 p) const;
  bool reversed() const;
  /// First handle of a kind, or -1.
  int firstOf(HandleKind kind) const;
  /// Whether r lies outside every placed handle's reach.
  bool clearOfHandles(const ui::Rect& r) const;
  /// Where the last paint put its fixed labels ("dark", "bright", the axis
  /// and band readouts, "L" and "R"): each clear of the handles and of the others.
  const std::vector<ui::Rect>& labelRects() const { return labels_; }

  // --- Callbacks, empty until the bench wires them ---
  std::function<void(int param, float value)> onParamChanged;
  std::function<void()> onGestureEnd;
  std::function<void(int param, float depth)> onLfoReach;
  std::function<void(int param, float depth)> onBreathe;
  std::function<void(int lfo)> onLfoShape;
  std::function<void(int lfo)> onLfoRate;
  std::function<void(int lfo)> onLfoTrig;

  bool body = true;
  std::uint32_t type = 0;
  Model model;
  std::vector<Handle> handles;
  std::vector<Variation> variations;
  bool breatheEnabled = false;
  const float* samples = nullptr;  // not owned
  std::int32_t frames = 0;
  float seconds = 0.4f;
  ui::WaveformPeaks peaks;
  ui::Rect rect;
  std::string helpText;
  std::int32_t hoveredHandle = -1;
  std::int32_t hoveredChip = -1;
  bool chooserHovered = false;
  bool reverseHovered = false;
  std::int32_t setDragHandle = -1;
  std::int32_t lfoDragHandle = -1;
  std::int32_t breatheDragHandle = -1;
  float dragStartValue = 0.0f;
  float dragStartParam = 0.0f;  // the handle's parameter value at the press
  float dragStartX = 0.0f;
  float dragStartY = 0.0f;
  ImVec2 dragPointer{};  // where the running drag was last applied
  // What the running drag was pressed in: it maps the pointer through these
  // axes and this model, and reaches from where the handle sat then, so the
  // render and the refreshes that come in its course (the length of a
  // decay's render follows the decay) do not move what a position sets.
  Axes dragAxes{};
  Model dragModel;
  ImVec2 dragOrigin{};
  NumberEntry entry;

 private:
  struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
  };

  bool shown(const Handle& h) const;
  bool shownForHit(std::initializer_list<std::uint32_t> types) const;
  bool shownForBody(std::initializer_list<std::uint32_t> types) const;
  bool isHit(std::uint32_t t) const { return !body && type == t; }
  bool isBody(std::uint32_t t) const { return body && type == t; }
  std::optional<ImVec2> place(const Handle& h) const;
  struct HandlePoints {
    std::array<std::optional<ImVec2>, kMostHandles> at{};
    std::size_t count = 0;
  };
  HandlePoints handlePoints() const;

  /// Its handles, chips and chooser, to the record a test may keep.
  void notePressTargets() const;
  void runInput();
  void press(ImVec2 at, Modifiers mods, bool right);
  void applySetDrag(ImVec2 mouse);
  void applyReach(int index, ImVec2 mouse, const std::function<void(int, float)>& report);
  void updateHover(ImVec2 mouse);
  void commitTyped(int param, float value);

  // Painting layers, in order (node_graph_painting.cpp).
  void paint(ImDrawList* dl);
  void paintWaveform(ImDrawList* dl) const;
  void paintSampleMarkers(ImDrawList* dl) const;
  void paintGhosts(ImDrawList* dl);
  void paintToneTilt(ImDrawList* dl) const;
  void paintModes(ImDrawList* dl, const Model& m, bool ghost);
  void paintPartials(ImDrawList* dl) const;
  void paintWavetable(ImDrawList* dl);
  void paintBand(ImDrawList* dl) const;
  void paintCutoff(ImDrawList* dl) const;
  void paintClapVoices(ImDrawList* dl) const;
  void paintWidth(ImDrawList* dl) const;
  void paintEnvelope(ImDrawList* dl, const Model& m, std::uint32_t colour, float thickness);
  void paintPitch(ImDrawList* dl, const Model& m, std::uint32_t colour, float thickness);
  bool drawsPitchCurve() const;
  void paintHandle(ImDrawList* dl, int i) const;
  void paintChip(ImDrawList* dl, int i) const;
  void paintChooser(ImDrawList* dl) const;
  void paintHints(ImDrawList* dl) const;
  // A fixed label, drawn only where it covers no handle's reach and no label drawn before it.
  void label(ImDrawList* dl, const ui::Rect& box, std::string_view text, std::uint32_t colour, ui::Align align) const;

  // Scratch points of the curves, kept so a frame does not allocate.
  std::vector<ImVec2> points_;
  // This frame's labels, kept while painting (which is otherwise read-only).
  mutable std::vector<ui::Rect> labels_;
};

}  // namespace tavi
