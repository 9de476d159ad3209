#pragma once

#include "editor/bench/common/param_widget.h"
#include "editor/common/editor_context.h"
#include "engine/model/project.h"
#include "engine/model/sound.h"

namespace tavi {

// The parameters a recorded half sets, by index in the drum's machine; -1
// where the machine has none.
struct HalfParamIndices {
  int type = -1;
  int aux1 = -1;
  int level = -1;
  int decay = -1;
  int aux2 = -1;
};

/// Loads the hit or body of factory row `row` into the pool (the slot that
/// holds it already, else a free one of 33..63), republishes the samples and
/// appends the values that make the half play it. With no slot free it raises
/// `poolFullRequested` and returns false: nothing is to change.
bool recordedHalfPreset(EditorContext& context, bool& poolFullRequested, int row, bool body,
                        const HalfParamIndices& params, ParamWidget::ValuePairs& pairs);

/// Which recorded half (in list order) the drum's half plays: its type is the
/// recorded one and its slot holds that factory layer; -1 otherwise.
int playedRecordedHalf(const tm::Project& project, const tm::Sound& sound, bool body, const char* prefix);

}  // namespace tavi
