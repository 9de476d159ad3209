#pragma once

// The page the layout tests fill: the demo's drum with a chain stage, a
// sample track added, six more destinations on the first macro (eight with
// the demo's two), its list shown; the drum track current.
#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/bench_window.h"

namespace tavi::testing {

inline void fillPage(EditorHarness& e) {
  tm::EditCommand add;
  add.kind = tm::EditKind::AddTrack;
  add.index = static_cast<std::uint32_t>(tm::MachineKind::Sample);
  e.view().applyEdit(add);
  e.view().setCurrentTrack(0);
  e.view().setCurrentStep(-1);
  e.view().benchController().refresh();
  page(e).chain.onAddStage(tm::chainstage::Drive);
  for (std::uint32_t param = 0; param < 6; ++param) {
    tm::EditCommand dest;
    dest.kind = tm::EditKind::SetMacroDest;
    dest.track = 0;
    dest.step = param;
    dest.index = 0;
    dest.value = tm::paramInfoAt(tm::MachineKind::Drum, param).maxValue;
    e.view().applyEdit(dest);
  }
  e.view().macrosView().selectedMacro = 0;
  e.view().benchController().refresh();
}

/// Whether `in` lies inside `r`, give or take `slack` pixels.
inline bool inside(const ui::Rect& in, const ui::Rect& r, float slack = 0.01f) {
  return in.x >= r.x - slack && in.y >= r.y - slack && in.x + in.w <= r.x + r.w + slack &&
         in.y + in.h <= r.y + r.h + slack;
}

}  // namespace tavi::testing
