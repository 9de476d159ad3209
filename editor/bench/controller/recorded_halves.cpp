// The recorded hits and bodies of the factory samples as presets of the half
// browsers. Listing them loads nothing; a half takes a pool slot only when
// the user picks it.
#include "editor/bench/controller/recorded_halves.h"

#include <algorithm>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/controller/derived_view_data.h"
#include "editor/bench/controller/panel_presets.h"
#include "engine/factory/factory_samples.h"
#include "engine/factory/factory_slots.h"
#include "engine/model/model_limits.h"
#include "engine/param_catalogue.h"

namespace tavi {
namespace {

constexpr float kRecordedType = 4.0f;  // the type that plays a pool slot, for hits and body alike
// Slot 33 is stored as 33 / 63, about 0.524, and multiplying by the same 63 gives 33 back. Writer
// and reader must share this constant, or a half would name another slot.
constexpr float kLastSlot = 63.0f;     // aux1 holds the slot as a fraction of this
constexpr float kHitLevel = 1.0f, kBodyLevel = 0.9f;
constexpr float kHitDecay = 0.5f, kBodyDecay = 4.0f;
constexpr float kRecordedAux2 = 1.0f / 3.0f;

}  // namespace

// The type and aux1 indices must be valid, as they are used without a test. The other three may be
// -1 and are then left out.
bool recordedHalfPreset(EditorContext& context, bool& poolFullRequested, int row, bool body,
                        const HalfParamIndices& params, ParamWidget::ValuePairs& pairs) {
  // Loading comes first because it is the step that can fail. On failure no pair has been appended
  // yet, so the caller's list is unchanged.
  const int slot = tm::loadFactoryLayer(context.project(), context.pool(), row, body);
  if (slot < 0) {
    poolFullRequested = true;
    return false;
  }
  context.publishSampleTable();
  pairs.emplace_back(params.type, kRecordedType);
  pairs.emplace_back(params.aux1, static_cast<float>(slot) / kLastSlot);
  if (params.level >= 0) pairs.emplace_back(params.level, body ? kBodyLevel : kHitLevel);
  if (params.decay >= 0) pairs.emplace_back(params.decay, body ? kBodyDecay : kHitDecay);
  if (params.aux2 >= 0) pairs.emplace_back(params.aux2, kRecordedAux2);
  return true;
}

// The body has the fixed prefix "res_", so the prefix argument matters only for hits.
int playedRecordedHalf(const tm::Project& project, const tm::Sound& sound, bool body, const char* prefix) {
  const std::string half = body ? "res_" : prefix;
  if (wholeValue(soundValue(sound, (half + "type").c_str())) != static_cast<int>(kRecordedType)) return -1;
  const float aux1 = std::clamp(soundValue(sound, (half + "aux1").c_str()), 0.0f, 1.0f);
  // Both clamps keep the slot within 0 to 63 whatever the sound holds, and the test below rejects
  // slots the project does not use.
  const int slot = std::clamp(wholeValue(aux1 * kLastSlot), 0, 63);
  if (slot >= project.slotCount) return -1;
  const char* key = project.slots[static_cast<std::size_t>(slot)].factoryKey;
  const std::uint32_t layer = body ? tm::kFactoryLayerBody : tm::kFactoryLayerHit;
  // Counts layered rows only, in the order appendRecordedHalves lists them. If row 0 is plain and
  // rows 1 and 2 are layered, a match on row 2 returns 1. Both loops must skip the same rows, or
  // the wrong entry would be marked.
  int ordinal = 0;
  for (std::uint32_t r = 0; r < tm::kFactoryRowCount; ++r) {
    if (!tm::factorySamples[r].layered) continue;
    if (tm::factoryKeyOf(r, layer) == key) return ordinal;
    ++ordinal;
  }
  return -1;
}

void BenchController::appendRecordedHalves(std::vector<ParamWidget::ResolvedPreset>& presets, const tm::Sound& sound,
                                           int group, const char* prefix) {
  if ((group != kPanelGroupHits && group != kPanelGroupBody) || sound.machine != tm::MachineKind::Drum) return;
  const bool body = group == kPanelGroupBody;
  const std::string half = body ? "res_" : prefix;
  const auto index = [&](const char* name) { return tm::paramIndexById(sound.machine, (half + name).c_str()); };
  const HalfParamIndices params{index("type"), index("aux1"), index("level"), index("decay"), index("aux2")};
  // Without a type and a slot parameter the half cannot play a recording, so nothing is listed.
  if (params.type < 0 || params.aux1 < 0) return;
  char name[tm::kLongTextBytes];
  for (std::uint32_t r = 0; r < tm::kFactoryRowCount; ++r) {
    const tm::FactorySample& sample = tm::factorySamples[r];
    if (!sample.layered) continue;
    // A credit index past the end falls back to entry 0, which keeps the array access below in
    // range.
    const std::uint32_t credit = sample.credit < tm::sampleCredits.size() ? sample.credit : 0;
    const int row = static_cast<int>(r);
    // The callback runs when the preset is picked, after this function has returned, so row, body
    // and params are captured by value. It also holds this controller, which must outlive the
    // list.
    presets.push_back({tm::layerDisplayName(r, body, name, sizeof name), tm::sampleCredits[credit].collection, {},
                       [this, row, body, params](ParamWidget::ValuePairs& pairs) {
                         return recordedHalfPreset(*context_, poolFullRequested, row, body, params, pairs);
                       }});
  }
}

}  // namespace tavi
