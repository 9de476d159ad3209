// Named settings of the drum halves for the half browsers: the hits' exciter
// presets and the body's, resolved against the current sound each refresh,
// with the recorded halves of the factory samples after them.
#include "editor/bench/controller/panel_presets.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/controller/recorded_halves.h"
#include "engine/param_catalogue.h"

namespace tavi {
namespace {

// Turns fixed tables of named settings into the preset lists of the drum page's half browsers.
// buildPanelPresets runs a refresh: resolvePresets maps a table's parameter ids to the sound's
// indices, finds the preset the sound is on and groups the list by type, then the recorded halves
// are appended. One exciter table serves both hits, because retargetExciterId rewrites its ids for
// the second one. The active index has to follow a preset through sorting and appending, so it is
// translated at each stage.
constexpr float kMatchTolerance = 0.0001f;  // a sound this close to every value is on the preset
constexpr const char* kFirstHitPrefix = "exc1_";

// clang-format off
constexpr PresetDef kExciterPresets[] = {
    {"Silent", {{{"exc1_type", 0}, {"exc1_level", 0}}}},
    {"Deep thud", {{{"exc1_type", 2}, {"exc1_tone", 0.09f}, {"exc1_decay", 0.05f}, {"exc1_level", 0.6f},
                    {"exc1_aux1", 0.75f}, {"exc1_aux2", 0.333f}}}},
    {"Knock", {{{"exc1_type", 2}, {"exc1_tone", 0.174f}, {"exc1_decay", 0.03f}, {"exc1_level", 0.6f},
                {"exc1_aux1", 0.5f}, {"exc1_aux2", 0.333f}}}},
    {"Rod", {{{"exc1_type", 2}, {"exc1_tone", 0.6f}, {"exc1_decay", 0.012f}, {"exc1_level", 0.5f},
              {"exc1_aux1", 0.3f}, {"exc1_aux2", 0.667f}}}},
    {"Soft mallet", {{{"exc1_type", 1}, {"exc1_tone", 0.15f}, {"exc1_decay", 0.012f}, {"exc1_level", 0.5f}}}},
    {"Beater", {{{"exc1_type", 1}, {"exc1_tone", 0.5f}, {"exc1_decay", 0.003f}, {"exc1_level", 0.5f}}}},
    {"909 tick", {{{"exc1_type", 1}, {"exc1_tone", 0.9f}, {"exc1_decay", 0.002f}, {"exc1_level", 0.6f}}}},
    {"Big clap", {{{"exc1_type", 5}, {"exc1_tone", 0.18f}, {"exc1_decay", 0.45f}, {"exc1_level", 0.6f},
                   {"exc1_aux1", 0.6f}}}},
    {"Clap", {{{"exc1_type", 5}, {"exc1_tone", 0.2f}, {"exc1_decay", 0.3f}, {"exc1_level", 0.6f},
               {"exc1_aux1", 0.171f}}}},
    {"Wires", {{{"exc1_type", 3}, {"exc1_tone", 0.153f}, {"exc1_decay", 0.12f}, {"exc1_level", 0.5f},
                {"exc1_aux1", 0.2f}, {"exc1_aux2", 0.5f}}}},
    {"Shaker", {{{"exc1_type", 3}, {"exc1_tone", 0.407f}, {"exc1_decay", 0.06f}, {"exc1_level", 0.5f},
                 {"exc1_aux1", 0.1f}, {"exc1_aux2", 0.2f}}}},
    {"Crack", {{{"exc1_type", 3}, {"exc1_tone", 0.576f}, {"exc1_decay", 0.02f}, {"exc1_level", 0.5f},
                {"exc1_aux1", 0.35f}, {"exc1_aux2", 0.8f}}}},
    {"Open hat", {{{"exc1_type", 3}, {"exc1_tone", 0.62f}, {"exc1_decay", 0.28f}, {"exc1_level", 0.55f},
                   {"exc1_aux1", 0.2f}, {"exc1_aux2", 0.25f}}}},
    {"Hat noise", {{{"exc1_type", 3}, {"exc1_tone", 0.661f}, {"exc1_decay", 0.04f}, {"exc1_level", 0.6f},
                    {"exc1_aux1", 0.15f}, {"exc1_aux2", 0.3f}}}},
    {"Air", {{{"exc1_type", 6}, {"exc1_tone", 0.35f}, {"exc1_decay", 0.12f}, {"exc1_level", 0.45f},
              {"exc1_aux1", 0.5f}, {"exc1_aux2", 0.2f}}}},
    {"808 open", {{{"exc1_type", 6}, {"exc1_tone", 0.5f}, {"exc1_decay", 0.3f}, {"exc1_level", 0.5f},
                   {"exc1_aux1", 1}, {"exc1_aux2", 0}}}},
    {"808 hat", {{{"exc1_type", 6}, {"exc1_tone", 0.55f}, {"exc1_decay", 0.04f}, {"exc1_level", 0.55f},
                  {"exc1_aux1", 1}, {"exc1_aux2", 0}}}},
};

// Tune is in Hz, unlike the fractions around it. A parameter a preset leaves out, such as res_aux2
// in "Rim", is neither set nor compared. The order here matters only within a type, since the list
// is sorted by type later: "FM tom" of type 7 is listed after "808 metal" of type 5.
constexpr PresetDef kBodyPresets[] = {
    {"No body", {{{"res_type", 0}, {"res_level", 0}}}},
    {"Sub body", {{{"res_type", 1}, {"res_tune", 55}, {"res_decay", 0.35f}, {"res_tone", 0}, {"res_level", 0.9f},
                   {"res_aux1", 0.583f}, {"res_aux2", 0.114f}}}},
    {"Tom body", {{{"res_type", 1}, {"res_tune", 110}, {"res_decay", 0.5f}, {"res_tone", 0}, {"res_level", 0.9f},
                   {"res_aux1", 0.25f}, {"res_aux2", 0.1f}}}},
    {"808 sub", {{{"res_type", 1}, {"res_tune", 45}, {"res_decay", 1.6f}, {"res_tone", 0.2f}, {"res_level", 0.9f},
                  {"res_aux1", 0.4f}, {"res_aux2", 0.15f}}}},
    {"Snare shell", {{{"res_type", 2}, {"res_tune", 180}, {"res_decay", 0.25f}, {"res_tone", 0.5f},
                      {"res_level", 0.7f}, {"res_aux1", 0.583f}, {"res_aux2", 0.2f}}}},
    {"Tom shell", {{{"res_type", 2}, {"res_tune", 120}, {"res_decay", 0.6f}, {"res_tone", 0.35f},
                    {"res_level", 0.8f}, {"res_aux1", 0.4f}, {"res_aux2", 0.3f}}}},
    {"Rim", {{{"res_type", 3}, {"res_tune", 400}, {"res_decay", 0.06f}, {"res_tone", 0.6f}, {"res_level", 0.8f},
              {"res_aux1", 0.3f}}}},
    {"Mallet", {{{"res_type", 3}, {"res_tune", 220}, {"res_decay", 0.3f}, {"res_tone", 0.4f}, {"res_level", 0.8f},
                 {"res_aux1", 0.1f}}}},
    {"Tom", {{{"res_type", 3}, {"res_tune", 110}, {"res_decay", 0.4f}, {"res_tone", 0.5f}, {"res_level", 0.8f},
              {"res_aux1", 0.15f}}}},
    {"Gong", {{{"res_type", 3}, {"res_tune", 60}, {"res_decay", 2.5f}, {"res_tone", 0.8f}, {"res_level", 0.7f},
               {"res_aux1", 0.7f}}}},
    {"FM tom", {{{"res_type", 7}, {"res_tune", 120}, {"res_decay", 0.45f}, {"res_tone", 0.55f}, {"res_level", 0.85f},
                 {"res_aux1", 0.14f}, {"res_aux2", 0.05f}}}},
    {"FM bell", {{{"res_type", 7}, {"res_tune", 320}, {"res_decay", 1.8f}, {"res_tone", 0.75f}, {"res_level", 0.7f},
                  {"res_aux1", 0.62f}, {"res_aux2", 0.8f}}}},
    {"Wave body", {{{"res_type", 8}, {"res_tune", 90}, {"res_decay", 0.4f}, {"res_tone", 0.33f}, {"res_level", 0.85f},
                    {"res_aux1", 0}}}},
    {"Wave buzz", {{{"res_type", 8}, {"res_tune", 70}, {"res_decay", 0.55f}, {"res_tone", 0.9f}, {"res_level", 0.8f},
                    {"res_aux1", 1}}}},
    {"808 metal", {{{"res_type", 5}, {"res_tune", 320}, {"res_decay", 0.35f}, {"res_tone", 0.55f}, {"res_level", 0.5f},
                    {"res_aux1", 0}}}},
    {"Cymbal", {{{"res_type", 5}, {"res_tune", 400}, {"res_decay", 1.6f}, {"res_tone", 0.4f}, {"res_level", 0.5f},
                 {"res_aux1", 0.4f}}}},
    {"Dark string", {{{"res_type", 6}, {"res_tune", 110}, {"res_decay", 0.6f}, {"res_tone", 0.25f},
                      {"res_level", 0.9f}}}},
    {"Pluck", {{{"res_type", 6}, {"res_tune", 220}, {"res_decay", 1.5f}, {"res_tone", 0.7f}, {"res_level", 0.9f}}}},
};
// clang-format on

// The heading a preset of this type is listed under: the type's choice label.
std::string typeGroup(const tm::ParamInfo& type, long value) {
  // A parameter that isn't a choice, or has no labels, gives an empty heading.
  if (type.kind != tm::paramChoice || type.labels == nullptr) return {};
  // The extra half guards the truncation against float error: a range of 0 to 8 gives 9.5, so 9
  // choices. A type outside them gets an empty heading and never indexes past the labels.
  const auto choices = static_cast<long>(type.maxValue - type.minValue + 1.5f);
  return value >= 0 && value < choices ? type.labels[value] : std::string();
}

}  // namespace

// The spans refer to constant tables that last as long as the program, so they may be kept. An
// unknown group gives an empty span.
std::span<const PresetDef> presetTable(int group) {
  if (group == kPanelGroupHits) return kExciterPresets;
  if (group == kPanelGroupBody) return kBodyPresets;
  return {};
}

// With the prefix "exc2_", "exc1_tone" becomes "exc2_tone"; an id such as "res_tune" comes back
// unchanged.
std::string retargetExciterId(const char* id, const char* prefix) {
  const std::size_t n = std::strlen(kFirstHitPrefix);
  if (std::strncmp(id, kFirstHitPrefix, n) != 0) return id;
  return std::string(prefix) + (id + n);
}

// Makes one pass over the table to resolve and compare, then sorts. active receives the position
// in the returned list of the preset the sound is on, or -1 when there is none. Machines other
// than the drum get an empty list.
std::vector<ParamWidget::ResolvedPreset> resolvePresets(const tm::Sound& sound, int typeParam, int group,
                                                        const char* prefix, int& active) {
  // The type is kept beside the preset because it is the sort key, and the preset itself carries
  // only its heading.
  struct Candidate {
    long type;
    ParamWidget::ResolvedPreset preset;
  };
  std::vector<Candidate> kept;
  int activeInTable = -1;
  const std::span<const PresetDef> table =
      sound.machine == tm::MachineKind::Drum ? presetTable(group) : std::span<const PresetDef>();
  const tm::ParamInfo typeInfo = tm::paramInfoAt(sound.machine, typeParam);
  for (const PresetDef& def : table) {
    ParamWidget::ValuePairs pairs;
    long type = 0;
    bool matches = true;
    for (const PresetPair& pair : def.pairs) {
      // A null id marks the end of a preset's pairs, as the array has room for more than most
      // presets use.
      if (pair.id == nullptr) break;
      const int index = tm::paramIndexById(sound.machine, retargetExciterId(pair.id, prefix).c_str());
      // A parameter this machine lacks is left out of the preset and can't stop it from matching.
      if (index < 0) continue;
      pairs.emplace_back(index, pair.value);
      if (index == typeParam) type = std::lround(pair.value);
      // One value off by more than the tolerance rules the preset out: 0.0902 against 0.09 is too
      // far. The loop still runs on, because the remaining pairs are needed when the preset is
      // chosen.
      if (std::fabs(sound.params[static_cast<std::size_t>(index)] - pair.value) > kMatchTolerance) matches = false;
    }
    // With no pairs nothing was compared and matches would still be true, so such a preset must be
    // dropped before the next line.
    if (pairs.empty()) continue;
    // The first match in table order wins. The index is taken before the push, when the size of
    // kept is the place this preset is about to get.
    if (activeInTable < 0 && matches) activeInTable = static_cast<int>(kept.size());
    kept.push_back({type, {def.name, typeGroup(typeInfo, type), std::move(pairs), {}}});
  }
  std::vector<int> order(kept.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // Sorts indices so that activeInTable stays valid for kept. The stable sort keeps the table's
  // order within a type, which puts the three type 1 hits between "Silent" and "Deep thud".
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return kept[static_cast<std::size_t>(a)].type < kept[static_cast<std::size_t>(b)].type;
  });
  std::vector<ParamWidget::ResolvedPreset> out;
  out.reserve(kept.size());
  active = -1;
  for (int k : order) {
    // Translates the match to its sorted place: "Deep thud" is at 1 in the exciter table and comes
    // out at 4. Each index occurs once in order, so moving the presets out is sound.
    if (k == activeInTable) active = static_cast<int>(out.size());
    out.push_back(std::move(kept[static_cast<std::size_t>(k)].preset));
  }
  return out;
}

// Refreshes one browser. typeId names the parameter that selects the half's type, and prefix says
// which hit the exciter ids are meant for.
void BenchController::buildPanelPresets(HalfBrowser& browser, const tm::Sound& sound, const char* typeId, int group,
                                        const char* prefix) {
  const int type = tm::paramIndexById(sound.machine, typeId);
  if (type < 0) return;  // the browser keeps what it showed
  bindWidgetParams(browser, sound, {typeId});
  int active = -1;
  std::vector<ParamWidget::ResolvedPreset> presets = resolvePresets(sound, type, group, prefix, active);
  // Must be counted before the recorded halves are appended, as it marks where they begin.
  const int named = static_cast<int>(presets.size());
  appendRecordedHalves(presets, sound, group, prefix);
  // A recorded half has no values to match; it is the one whose layer the half plays.
  if (active < 0 && static_cast<int>(presets.size()) > named) {
    // Reached only when no named preset matches and at least one recorded half was appended. The
    // result counts from the first recorded half, so with 17 named presets a result of 2 becomes
    // 19; a negative one leaves nothing active.
    const int played = playedRecordedHalf(context_->project(), sound, group == kPanelGroupBody, prefix);
    if (played >= 0) active = named + played;
  }
  browser.setPresets(std::move(presets));
  // Indexes the list just handed over; -1 means that no preset is current.
  browser.currentPreset = active;
}

}  // namespace tavi
