#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "editor/bench/fader_entry.h"
#include "editor/bench/slot_fader.h"

namespace tavi {

// The parameters of the current sound that no picture edits, one fader each.
class ParamDrawer {
 public:
  static constexpr std::size_t kFaderCount = 16;

  /// Rows the bench gives the drawer: one per entry, at most one per fader.
  int rowCount() const { return static_cast<int>(std::min(entries.size(), kFaderCount)); }

  std::function<void(int param, float value)> onParamChanged;
  std::vector<FaderEntry> entries;
  std::array<SlotFader, kFaderCount> faders;
};

}  // namespace tavi
