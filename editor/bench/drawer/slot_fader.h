#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/bench/drawer/fader_entry.h"
#include "editor/common/number_entry.h"
#include "ui/rect.h"

namespace tavi {

// One horizontal fader of the parameter drawer: a label, a bar with a thumb
// and the value in display units. Dragged, or typed when the parameter is
// continuous; it shows whether it edits the selected hit's lock (light thumb,
// with a tick at the drum's own value) or the drum's own value. It never
// stores a value: the bench brings the edited one back. It captures `this`
// in its entry, so it is never copied or moved.
class SlotFader {
 public:
  SlotFader();
  SlotFader(const SlotFader&) = delete;
  SlotFader& operator=(const SlotFader&) = delete;

  /// Draws the fader in its row r and runs its pointer and typed entry; nothing when blank.
  void draw(const ui::Rect& r);
  /// Takes an entry's fields; an open typed entry for another parameter closes.
  void setEntry(const FaderEntry& e);
  /// The label and what an edit changes.
  std::string tooltipText() const;
  /// The value in display units with the unit.
  std::string valueText() const;
  /// Reports the value under x on the bar of the last drawn row.
  void setFromX(float x);
  /// A typed display value, mapped back to the parameter's range.
  void commitEntry(int id, float value);

  std::function<void(int param, float value)> onChange;
  std::int32_t param = -1;
  const char* label = nullptr;
  const char* unit = "";
  float min = 0.0f;
  float max = 1.0f;
  float displayLow = 0.0f;
  float displayHigh = 1.0f;
  float value = 0.0f;
  float base = 0.0f;
  std::uint8_t locked = 0;
  std::uint8_t continuous = 1;
  ui::Rect rect;
  std::string tooltip;
  NumberEntry entry;

 private:
  struct Row {
    float labelW, restW, valueW, barX, barW;
  };
  Row row() const;
  float unitOf(float v) const;

  // How far the thumb's centre lay from the press that grabbed it, so that
  // the thumb moves by the pointer's travel instead of jumping under it;
  // 0 for a press on the bar, which sets the value there.
  float grabOffset_ = 0.0f;
};

}  // namespace tavi
