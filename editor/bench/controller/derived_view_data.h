#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "editor/bench/chain/chain_stage.h"
#include "editor/bench/track_row.h"
#include "engine/model/machine_kind.h"
#include "engine/model/sample_table.h"
#include "engine/model/sound.h"
#include "engine/model/step.h"
#include "engine/model/track.h"

namespace tavi {

// Which sampler panel shows a parameter, so the drawer can show the rest.
enum SampleLaneGroup : int {
  LaneGroupNone = 0,  // the drawer
  LaneGroupSampleView = 1,
  LaneGroupToggles = 2,
  LaneGroupAmp = 3,
  LaneGroupSpeed = 4,
  LaneGroupTone = 5,
  LaneGroupGrains = 6,
};
int sampleLaneGroup(tm::MachineKind kind, const char* id, bool slicesMode);
/// Whether the sampler's drawer lists a parameter: the machine's own ones that no panel shows.
bool inSamplerDrawer(const tm::Sound& sound, int param);

/// Which stages of the voice chain a sound has on, by stage.
std::array<bool, tm::chainstage::count> chainStagesOf(const tm::Sound& sound);
/// What the sound shows in the bench's anatomy card.
AnatomyNeeds anatomyNeedsOf(const tm::Sound& sound);

/// The sound's value of a parameter id; 0 when its machine has no such parameter.
float soundValue(const tm::Sound& sound, const char* id);
/// A choice or whole-number value as the engine reads it: x + 0.5, truncated.
inline int wholeValue(float x) { return static_cast<int>(x + 0.5f); }

/// prefix + name, e.g. "exc1_" + "tone".
std::string prefixedParamId(const char* prefix, const char* name);
/// The sound's value of prefix + name; 0 when its machine has no such parameter.
float halfParamValue(const tm::Sound& sound, const char* prefix, const char* name);

// What a drum half's graph shows of it.
struct HalfSummary {
  float pitch = 0.0f;  // the body's tuning; 0 for an exciter
  float tone = 0.0f;
  float aux1 = 0.0f;
  float aux2 = 0.0f;
  float decay = 0.0f;
};
/// The hit (exciterBase 0), second hit (7) or body (body set) of a drum sound.
HalfSummary halfSummary(const tm::Sound& sound, bool body, int exciterBase);
/// Frames at 22050 Hz a half's preview is rendered for: its decay with some
/// room, at least a recorded half's audio twice over, 0.4 to 5 seconds.
int halfPreviewFrames(const tm::SampleTable& table, const tm::Sound& sound, bool body, int exciterBase);

// One randomisation of a parameter.
struct RandPair {
  std::uint8_t param = 0;
  float depth = 0.0f;
};
/// The track's randomisations, then the hit's (when given) over them for the
/// same parameter; entries past 63 or at depth 0 or less are skipped. Returns the count.
int collectRands(const tm::Track& track, const tm::Step* step, RandPair* out, int max);

}  // namespace tavi
