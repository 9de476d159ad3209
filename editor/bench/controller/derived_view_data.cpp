// Small pieces of display data that the bench derives from the current
// sound and track on every refresh: pure functions of the records given.
#include "editor/bench/controller/derived_view_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/core/chain_params.h"
#include "engine/param_catalogue.h"

namespace tavi {
namespace {

constexpr double kHalfPreviewRate = 22050.0;
constexpr double kShortestPreview = 0.4, kLongestPreview = 5.0;  // seconds
// A decay of 2 s gives a preview of 2.3 s, before the shortest and longest limits apply.
constexpr double kTailRoom = 1.15;    // a preview runs this much past the decay
constexpr int kRecordedHalfType = 4;  // the half type that plays a recorded sample
constexpr int kBodyAux1 = 20;         // "res_aux1", which holds a recorded body's slot
constexpr int kLastPoolSlot = 63;

// Compares the text of the ids, not their pointers, so an id from any table matches. A null id
// must be ruled out before the call.
bool is(const char* id, std::initializer_list<const char*> ids) {
  return std::any_of(ids.begin(), ids.end(), [id](const char* x) { return std::strcmp(id, x) == 0; });
}

// For the body the exciter base is ignored; otherwise any base but 0 selects the second hit.
const char* halfPrefix(bool body, int exciterBase) { return body ? "res_" : exciterBase != 0 ? "exc2_" : "exc1_"; }

}  // namespace

// An id the machine lacks, or an index past the stored values, reads as 0, so a caller cannot tell
// a missing parameter from one set to 0.
float soundValue(const tm::Sound& sound, const char* id) {
  const int index = tm::paramIndexById(sound.machine, id);
  return index >= 0 && index < static_cast<int>(sound.params.size()) ? sound.params[static_cast<std::size_t>(index)]
                                                                      : 0.0f;
}

// The order of the tests matters: the ids before the first machine check get their group for every
// machine kind. LaneGroupNone is also what sends a parameter to the drawer, in inSamplerDrawer.
int sampleLaneGroup(tm::MachineKind kind, const char* id, bool slicesMode) {
  if (id == nullptr) return LaneGroupNone;
  if (is(id, {"slot"})) return LaneGroupSampleView;
  if (is(id, {"attack", "decay", "level"})) return LaneGroupAmp;
  if (is(id, {"normalize"})) return LaneGroupToggles;
  if (is(id, {"tune", "spread"})) return LaneGroupSpeed;
  if (kind == tm::MachineKind::Granular) {
    if (is(id, {"position", "spray", "gain"})) return LaneGroupSampleView;
    if (is(id, {"size", "density"})) return LaneGroupGrains;
    return LaneGroupNone;
  }
  if (kind != tm::MachineKind::Sample) return LaneGroupNone;
  if (is(id, {"crush", "srr", "lp"})) return LaneGroupTone;
  if (is(id, {"window_mode", "loop", "reverse"})) return LaneGroupToggles;
  // The window's handles and "slice" swap places: whichever the current mode does not show falls
  // to LaneGroupNone, and so into the drawer.
  if (is(id, {"start", "end", "gain", "fadeIn", "fadeOut"})) return slicesMode ? LaneGroupNone : LaneGroupSampleView;
  if (is(id, {"slice"})) return slicesMode ? LaneGroupSampleView : LaneGroupNone;
  return LaneGroupNone;
}

bool inSamplerDrawer(const tm::Sound& sound, int param) {
  // The chain's parameters sit at the end, so subtracting their count leaves the machine's own.
  // The cap of 64 matches the loop in anatomyNeedsOf.
  const int machineParams =
      std::min<int>(static_cast<int>(tm::paramCountForKind(sound.machine)) - tm::chainParamCount(), 64);
  if (param < 0 || param >= machineParams) return false;
  const bool slices = sound.machine == tm::MachineKind::Sample && soundValue(sound, "window_mode") >= 0.5f;
  return sampleLaneGroup(sound.machine, tm::paramInfoAt(sound.machine, param).id, slices) == LaneGroupNone;
}

std::array<bool, tm::chainstage::count> chainStagesOf(const tm::Sound& sound) {
  // The chain's parameters are the last 22 of every machine's.
  const int first = static_cast<int>(tm::paramCountForKind(sound.machine)) - tm::chainParamCount();
  const auto p = [&](int i) {
    const int index = first + i;
    return index >= 0 && index < static_cast<int>(sound.params.size()) ? sound.params[static_cast<std::size_t>(index)]
                                                                        : 0.0f;
  };
  std::array<bool, tm::chainstage::count> present{};
  present[0] = p(0) != 0.0f || p(1) != 0.0f;
  // A stage is present as soon as one of its values leaves the neutral side of its threshold. For
  // the next stage, p(8) = 1, p(10) = 16 and p(11) = 0 mean absent; lowering p(10) to 12 alone
  // makes it present.
  present[1] = p(15) >= 0.5f || p(5) != 0.0f || p(6) < 2.0f || p(7) < 8.0f;
  present[2] = p(8) > 1.0f || p(10) < 16.0f || p(11) > 0.0f;
  present[3] = p(2) < 19999.0f || p(12) < 19999.0f;
  present[4] = p(19) > 0.0f;
  return present;
}

// A machine that is neither drum, sample nor granular keeps the default view and rows; only its
// chain flag is worked out.
AnatomyNeeds anatomyNeedsOf(const tm::Sound& sound) {
  AnatomyNeeds needs;
  const auto stages = chainStagesOf(sound);
  needs.chainStage = std::find(stages.begin(), stages.end(), true) != stages.end();
  if (sound.machine == tm::MachineKind::Drum) {
    needs.view = AnatomyNeeds::View::Drum;
    needs.secondHit = wholeValue(soundValue(sound, "exc2_type")) != 0;
    needs.drawerRows = needs.secondHit ? 2 : 1;  // the hits' levels
  } else if (sound.machine == tm::MachineKind::Sample || sound.machine == tm::MachineKind::Granular) {
    needs.view = AnatomyNeeds::View::Sampler;
    // Indices past the machine's own parameters return false, so running to 64 is right for
    // shorter machines too.
    for (int i = 0; i < 64; ++i) needs.drawerRows += inSamplerDrawer(sound, i) ? 1 : 0;
  }
  return needs;
}

std::string prefixedParamId(const char* prefix, const char* name) { return std::string(prefix) + name; }

float halfParamValue(const tm::Sound& sound, const char* prefix, const char* name) {
  return soundValue(sound, prefixedParamId(prefix, name).c_str());
}

HalfSummary halfSummary(const tm::Sound& sound, bool body, int exciterBase) {
  const char* prefix = halfPrefix(body, exciterBase);
  HalfSummary s;
  // Only the body reads a tune; a hit's summary has pitch 0.
  s.pitch = body ? soundValue(sound, "res_tune") : 0.0f;
  s.tone = halfParamValue(sound, prefix, "tone");
  s.aux1 = halfParamValue(sound, prefix, "aux1");
  s.aux2 = halfParamValue(sound, prefix, "aux2");
  s.decay = halfParamValue(sound, prefix, "decay");
  return s;
}

// The length follows the decay, is stretched for a recorded sample, then limited and turned into
// frames. A decay of 0.2 s asks for 0.23 s, is raised to 0.4 s and gives 8820 frames.
int halfPreviewFrames(const tm::SampleTable& table, const tm::Sound& sound, bool body, int exciterBase) {
  const char* prefix = halfPrefix(body, exciterBase);
  double length = std::max(static_cast<double>(halfParamValue(sound, prefix, "decay")) * kTailRoom, kShortestPreview);
  const int type = static_cast<int>(halfParamValue(sound, prefix, "type") + 0.5f);
  if (type == kRecordedHalfType) {
    // A hit's aux1 lies four past its base, so at index 4 for the first hit.
    const int aux1 = body ? kBodyAux1 : exciterBase + 4;
    const float fraction = aux1 >= 0 && aux1 < static_cast<int>(sound.params.size())
                               ? std::clamp(sound.params[static_cast<std::size_t>(aux1)], 0.0f, 1.0f)
                               : 0.0f;
    // The stored fraction spans slots 0 to 63, rounded to the nearest: 0.5 gives 31.5, hence slot
    // 32. Clamping the fraction first keeps the table index in range.
    const int slot = std::min(static_cast<int>(fraction * kLastPoolSlot + 0.5f), kLastPoolSlot);
    const tm::SampleTableEntry& entry = table.entries[static_cast<std::size_t>(slot)];
    // An empty slot leaves the length set by the decay.
    if (entry.left != nullptr && entry.frames >= 1) {
      const double rate = entry.sampleRate > 0.0 ? entry.sampleRate : 44100.0;
      // Leaves room for twice the sample's duration: 22050 frames at 44100 Hz last 0.5 s and ask
      // for 1.15 s.
      length = std::max(length, 2.0 * entry.frames / rate * kTailRoom);
    }
  }
  length = std::clamp(length, kShortestPreview, kLongestPreview);
  return static_cast<int>(length * kHalfPreviewRate + 0.5);
}

// Merges the track's randomisations with the step's, one pair per parameter, and returns how many
// were written. The step's come second, so they win: depth 0.2 on the track and 0.5 on the step
// leave a single pair with 0.5. A null step gives the track's alone.
int collectRands(const tm::Track& track, const tm::Step* step, RandPair* out, int max) {
  int count = 0;
  const auto add = [&](const tm::ParamRand& r) {
    // Written as a negation so that a NaN depth is dropped too. A step entry of depth 0 is skipped
    // here, so it does not cancel the track's.
    if (r.param > 63 || !(r.depth > 0.0f)) return;
    for (int i = 0; i < count; ++i)
      if (out[i].param == r.param) {
        // Overwrites in place, which works even when the output is full; only new parameters
        // beyond max are dropped.
        out[i].depth = r.depth;
        return;
      }
    if (count < max) out[count++] = RandPair{r.param, r.depth};
  };
  // Limits the stored count to the array's size, so a count that is too large cannot read past the
  // end.
  const int trackRands = std::min<int>(track.trackRandCount, static_cast<int>(track.trackRands.size()));
  for (int i = 0; i < trackRands; ++i) add(track.trackRands[static_cast<std::size_t>(i)]);
  if (step != nullptr) {
    const int stepRands = std::min<int>(step->randCount, static_cast<int>(step->rands.size()));
    for (int i = 0; i < stepRands; ++i) add(step->rands[static_cast<std::size_t>(i)]);
  }
  return count;
}

}  // namespace tavi
