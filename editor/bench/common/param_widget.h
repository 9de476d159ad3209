#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dsp/core/param_info.h"
#include "ui/popups/menus.h"
#include "ui/rect.h"

namespace tavi {

// What modulates one parameter of a track, for the marks a panel draws over
// its handle: the selected hit's lock, the range the LFOs sweep, the range the
// modulation envelopes reach, and a macro's target. All zero when nothing applies.
struct ModulationSummary {
  std::uint8_t hasLock = 0;
  float lock = 0.0f;
  std::uint8_t hasLfo = 0;
  float lfoLow = 0.0f;
  float lfoHigh = 0.0f;
  std::uint8_t hasEnvelope = 0;
  float envelopeLow = 0.0f;
  float envelopeHigh = 0.0f;
  std::uint8_t hasMacro = 0;
  float macroTarget = 0.0f;
  std::uint8_t spareFlag = 0;  // nothing sets this pair yet
  float spareValue = 0.0f;
};

// Base of the bench panels that show a few parameters of the current sound:
// the records shown, their modulation marks, a title, the panel's presets and
// the frame it was last drawn in. Every change leaves through onParamChanged;
// the bench pushes the records back after the edit.
class ParamWidget {
 public:
  // One parameter the panel shows.
  struct ParamRecord {
    std::int32_t paramIndex = -1;  // in the sound's combined catalogue; negative is never reported
    tm::ParamInfo info{};
    float value = 0.0f;     // in parameter units
    bool logScale = false;  // logarithmic mapping (used only while the minimum is above 0)
  };
  using ParamOverlay = ModulationSummary;
  using ValuePairs = std::vector<std::pair<int, float>>;
  // One entry of the presets menu.
  struct ResolvedPreset {
    std::string name;
    std::string group;  // heading it is listed under; empty for none
    ValuePairs values;  // (param index, value) in parameter units
    // Runs before the values apply; may add or change pairs; false cancels.
    std::function<bool(ValuePairs&)> hook;
  };

  virtual ~ParamWidget() = default;

  /// The panel's tooltip: the title and the labels of the records shown.
  virtual std::string helpText() const;
  /// Screen point of record `which` at normalised position t.
  virtual ImVec2 handlePos(int which, float t) const = 0;
  /// Runs the hook, stores every pair unclamped in the records showing it and
  /// reports every pair; false when the hook refused and nothing was applied.
  virtual bool applyPreset(const ResolvedPreset& preset);

  /// Replaces the records and blanks every overlay.
  void setParams(std::vector<ParamRecord>&& records);
  /// Replaces the presets; the old ones and their hooks go.
  void setPresets(std::vector<ResolvedPreset>&& list) { presets = std::move(list); }
  /// Clamps v into record i's range, stores it and reports it; nothing for a bad position.
  void setParam(int i, float v);

  static float normalise(const ParamRecord& r, float v);
  static float denormalise(const ParamRecord& r, float t);
  static float normalisedValue(const ParamRecord& r) { return normalise(r, r.value); }

  /// The panel card with its title strip; remembers rect as the frame.
  void drawFrame(const ui::Rect& rect);
  /// Inside the frame, below the title strip.
  ui::Rect contentRect() const;
  /// The presets button at the right of the title row and its menu; nothing without presets.
  void drawPresetsMenu();
  /// The menu the presets button opens: headings per group, columns of at most 16 rows.
  std::vector<ui::MenuItem> presetMenuItems() const;
  /// The LFO range, macro target and lock marks of record i.
  void drawModOverlay(ImDrawList* dl, int i) const;

  std::function<void(int paramIndex, float value)> onParamChanged;
  std::vector<ParamRecord> params;
  std::vector<ParamOverlay> overlays;  // as long as params
  std::string title;
  std::vector<ResolvedPreset> presets;
  ui::Rect frame;
};

}  // namespace tavi
