/*
 * Relays the faders' reports to onParamChanged, tested at each report, so the bench may set it
 * after construction.
 */
#include "editor/bench/drawer/param_drawer.h"

namespace tavi {

ParamDrawer::ParamDrawer() {
  for (SlotFader& fader : faders)
    fader.onChange = [this](int param, float value) {
      if (onParamChanged) onParamChanged(param, value);
    };
}

void ParamDrawer::setEntries() {
  for (std::size_t i = 0; i < faders.size(); ++i) faders[i].setEntry(i < entries.size() ? entries[i] : FaderEntry{});
}

}  // namespace tavi
