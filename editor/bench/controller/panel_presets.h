#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "editor/bench/common/param_widget.h"
#include "engine/model/sound.h"

namespace tavi {

// Which panel a preset list is for: the two hit browsers share one table,
// written for the first hit; the body browser has its own.
inline constexpr int kPanelGroupHits = 8;
inline constexpr int kPanelGroupBody = 9;

// One parameter a preset sets, by id.
struct PresetPair {
  const char* id = nullptr;
  float value = 0.0f;
};

inline constexpr int kMaxPresetPairs = 7;

// A named setting of a drum half. Pairs after the last one have no id.
struct PresetDef {
  const char* name;
  std::array<PresetPair, kMaxPresetPairs> pairs;
};

/// The static presets of a panel group, in table order; empty for any other group.
std::span<const PresetDef> presetTable(int group);

/// The id with a leading "exc1_" replaced by the prefix, or the id as it is.
std::string retargetExciterId(const char* id, const char* prefix);

/// The group's presets resolved against the sound's machine: ids moved to the
/// prefix, pairs its machine lacks dropped (and presets left with none), sorted
/// by the type each selects, table order among equals, headed by the type's
/// label. `active` gets the position of the first preset in table order whose
/// every value the sound holds within 0.0001, or -1. Only drum sounds have presets.
std::vector<ParamWidget::ResolvedPreset> resolvePresets(const tm::Sound& sound, int typeParam, int group,
                                                        const char* prefix, int& active);

}  // namespace tavi
