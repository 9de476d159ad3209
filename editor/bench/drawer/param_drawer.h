#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "editor/bench/drawer/fader_entry.h"
#include "editor/bench/drawer/slot_fader.h"

namespace tavi {

// The parameters of the current sound that no picture edits, one fader
// each. The bench fills the entries and stacks the faders in the drawer's
// region. The faders report through forwarders to this drawer, so it is
// never copied or moved.
class ParamDrawer {
 public:
  static constexpr std::size_t kFaderCount = 16;

  ParamDrawer();
  ParamDrawer(const ParamDrawer&) = delete;
  ParamDrawer& operator=(const ParamDrawer&) = delete;

  /// Rows the bench gives the drawer: one per entry, at most one per fader.
  int rowCount() const { return static_cast<int>(std::min(entries.size(), kFaderCount)); }
  /// Copies entry i into fader i and blanks the faders beyond the list.
  void setEntries();

  std::function<void(int param, float value)> onParamChanged;
  std::vector<FaderEntry> entries;
  std::array<SlotFader, kFaderCount> faders;
};

}  // namespace tavi
