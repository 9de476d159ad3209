#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/bench/common/param_widget.h"
#include "ui/widgets/waveform_peaks.h"

namespace tavi {

// One half of a drum (the hit, the second hit or the body) to step through
// with two arrows: the presets listed for the half or, without any, the
// choices of its type. Each half plays as the user lands on it. Its one
// record is the half's type.
class HalfBrowser : public ParamWidget {
 public:
  // The half rendered on its own, with peaks whose time runs in samples.
  struct Preview {
    const float* samples = nullptr;  // not owned
    std::int32_t count = 0;
    ui::WaveformPeaks peaks;
  };

  /// Stores the rendered half; the samples must outlive the next call.
  void setPreview(const float* samples, int count);
  /// The type's choice, rounded and kept within the choices; 0 when the type is no choice.
  int choiceIndex() const;
  /// Label of the type's choice at index, or null.
  const char* choiceLabel(int index) const;
  /// Lands on the next (+1) or previous (-1) preset, or type choice without presets.
  void step(int direction);
  /// The panel frame, the arrows, the name and waveform of the half, the presets button.
  void draw(const ui::Rect& rect);

  std::string helpText() const override;
  ImVec2 handlePos(int which, float t) const override;
  bool applyPreset(const ResolvedPreset& preset) override;

  std::function<void()> onHalfApplied;
  Preview preview;
  std::int32_t currentPreset = -1;  // position in presets of the half shown; -1 for none
  std::string hint;

 private:
  int choiceCount() const;
};

}  // namespace tavi
