#pragma once

// Node graph layouts of a drum sound for tests and benchmarks, built from the
// graph's handle tables the way the bench builds them: one handle per row
// that has a kind, on the half's own parameters, with the catalogue's ranges.
#include <string>
#include <vector>

#include "editor/bench/anatomy/node_graph.h"
#include "engine/model/sound.h"
#include "engine/param_catalogue.h"

namespace tavi::testing {

// A drum sound at the machine's defaults.
inline tm::Sound drumSound() {
  tm::Sound sound;
  tm::resetSound(sound, tm::MachineKind::Drum);
  return sound;
}

inline int drumParam(const std::string& id) { return tm::paramIndexById(tm::MachineKind::Drum, id.c_str()); }

inline float& drumValue(tm::Sound& sound, const std::string& id) {
  return sound.params[static_cast<std::size_t>(drumParam(id))];
}

// What a layout needs besides the sound: the pool's slot names for a
// recorded half and the length of its chosen sample.
struct LayoutExtras {
  const char* const* slotNames = nullptr;
  std::uint32_t slotCount = 0;
  float sampleSeconds = 0.0f;
};

inline NodeGraph::Handle handleFor(const tm::Sound& sound, int param, const NodeGraph::HandleDef& def) {
  const tm::ParamInfo info = tm::paramInfoAt(tm::MachineKind::Drum, param);
  NodeGraph::Handle h;
  h.param = param;
  h.kind = def.kind;
  h.value = sound.params[static_cast<std::size_t>(param)];
  h.paramMin = info.minValue;
  h.paramMax = info.maxValue;
  h.displayLo = def.displayLo;
  h.displayHi = def.displayHi;
  h.label = def.label;
  h.unit = def.unit;
  h.choices = def.choices;
  h.choiceCount = def.choiceCount;
  return h;
}

// The layout of one half: the hit ("exc1_"), the second hit ("exc2_") or the body.
inline NodeGraph::Layout drumLayout(const tm::Sound& sound, bool body, bool secondHit = false,
                                    const LayoutExtras& extras = {}) {
  const std::string prefix = body ? "res_" : secondHit ? "exc2_" : "exc1_";
  auto value = [&](const char* name) { return sound.params[static_cast<std::size_t>(drumParam(prefix + name))]; };
  NodeGraph::Layout layout;
  layout.body = body;
  layout.type = static_cast<std::uint32_t>(tm::choiceIndex(value("type")));
  layout.model =
      NodeGraph::Model{body ? value("tune") : 0.0f, value("tone"), value("aux1"), value("aux2"), value("decay")};
  const NodeGraph::HandleDef* defs = body ? NodeGraph::kBodyDefs[layout.type] : NodeGraph::kHitDefs[layout.type];
  const char* const* rows = body ? NodeGraph::kBodyRowNames : NodeGraph::kHitRowNames;
  for (int i = 0; i < NodeGraph::kDefRows; ++i) {
    if (defs[i].kind == NodeGraph::HandleKind::None || rows[i] == nullptr) continue;
    const std::string id = body ? std::string(rows[i]) : prefix + rows[i];
    NodeGraph::Handle h = handleFor(sound, drumParam(id), defs[i]);
    if (h.kind == NodeGraph::HandleKind::SampleSlot) {
      h.choices = extras.slotNames;
      h.choiceCount = extras.slotCount;
    }
    if (h.kind == NodeGraph::HandleKind::Rate) h.sampleSeconds = extras.sampleSeconds;
    // The knock's pitch row is the one pitch handle of a hit.
    if (!body && layout.type == NodeGraph::Knock && h.kind == NodeGraph::HandleKind::Frequency) h.isPitch = 1;
    layout.handles.push_back(h);
  }
  if (body && layout.type != NodeGraph::RecordedBody) {
    const int tune = drumParam("res_tune");
    const tm::ParamInfo info = tm::paramInfoAt(tm::MachineKind::Drum, tune);
    NodeGraph::Handle h = handleFor(
        sound, tune, {"tune", "Hz", NodeGraph::HandleKind::Frequency, info.minValue, info.maxValue, nullptr, 0});
    h.isPitch = 1;
    layout.handles.push_back(h);
  }
  return layout;
}

// The index of the first handle of a kind in a layout, or -1.
inline int handleOfKind(const std::vector<NodeGraph::Handle>& handles, NodeGraph::HandleKind kind) {
  for (std::size_t i = 0; i < handles.size(); ++i)
    if (handles[i].kind == kind) return static_cast<int>(i);
  return -1;
}

}  // namespace tavi::testing
