#pragma once

// The anatomy view as the bench shows a drum with a second hit: a knock over
// a noise burst on a sine body, each graph with an LFO chip on its length and
// the ghosts of eight varied hits, the halves and the whole drum rendered.
// For the window pictures and the drawing benchmark.
#include <algorithm>
#include <array>
#include <vector>

#include "editor/bench/anatomy/anatomy_view.h"
#include "engine/dsp/voice/offline_render.h"
#include "tests/editor/bench/anatomy/drum_layouts.h"

namespace tavi::testing {

inline constexpr double kPreviewRate = 22050.0;

// The sound with one half at a type and the other half quiet, rendered alone.
inline std::vector<float> renderHalf(tm::Sound sound, bool body) {
  if (body)
    drumValue(sound, "bleed") = 0.0f;
  else
    drumValue(sound, "res_type") = 0.0f;
  std::vector<float> out;
  tm::renderSoundOffline(sound, nullptr, kPreviewRate, static_cast<int>(0.4 * kPreviewRate), out, 1.0f);
  return out;
}

// Eight hits as per-step randomness would play them.
inline std::vector<NodeGraph::Variation> ghosts(const NodeGraph::Model& m) {
  std::vector<NodeGraph::Variation> out;
  for (int i = 0; i < 8; ++i) {
    const float k = static_cast<float>(i) / 7.0f - 0.5f;
    out.push_back({m.pitch * (1.0f + 0.15f * k), std::clamp(m.tone + 0.2f * k, 0.0f, 1.0f),
                   std::clamp(m.aux1 - 0.3f * k, 0.0f, 1.0f), std::clamp(m.aux2 + 0.2f * k, 0.0f, 1.0f),
                   m.decay * (1.0f + 0.5f * k)});
  }
  return out;
}

// Dresses a view, which points into the scene's buffers from then on: the
// scene must live as long as the view draws.
struct AnatomyScene {
  explicit AnatomyScene(AnatomyView& view, std::uint32_t bodyType = NodeGraph::SineBody) : view(view) {
    sound = drumSound();
    drumValue(sound, "exc1_type") = NodeGraph::Knock;
    drumValue(sound, "exc1_aux1") = 0.5f;
    drumValue(sound, "exc1_decay") = 0.12f;
    drumValue(sound, "exc2_type") = NodeGraph::NoiseBurst;
    drumValue(sound, "exc2_level") = 0.6f;
    drumValue(sound, "exc2_tone") = 0.1f;
    drumValue(sound, "exc2_decay") = 0.05f;
    drumValue(sound, "res_type") = static_cast<float>(bodyType);
    drumValue(sound, "res_tone") = 0.3f;
    drumValue(sound, "dist_amt") = 0.45f;
    drumValue(sound, "bleed") = 0.55f;
    view.hasSecondHit = true;
    view.browsers[0].title = "HIT 1";
    view.browsers[1].title = "HIT 2";
    view.bleed = 0.55f;
    view.bodyLevel = 0.9f;
    view.drive.drive = 0.45f;
    view.onReverseChanged = [](bool) {};
    view.onBleedChanged = [](float) {};
    view.onBodyLevelChanged = [](float) {};
    tm::renderSoundOffline(sound, nullptr, kPreviewRate, static_cast<int>(0.6 * kPreviewRate), drum, 1.0f);
    view.setDrumWave(drum.data(), static_cast<int>(drum.size()));

    const char* typeIds[3] = {"exc1_type", "exc2_type", "res_type"};
    for (int half = 0; half < 3; ++half) {
      const bool body = half == 2;
      NodeGraph::Layout layout = drumLayout(sound, body, half == 1);
      for (NodeGraph::Handle& h : layout.handles) {
        if (h.kind == NodeGraph::HandleKind::Length) {
          h.lfoIndex = half == 1 ? 1 : 0;
          h.hasLfo = 1;
          h.lfoSpan = 0.4f;
          h.lfoShape = static_cast<std::uint32_t>(half * 2);
          h.lfoTrigger = half;
          h.lfoSync = half == 0;
        }
        if (h.kind == NodeGraph::HandleKind::Drop) {
          h.hasEnvelope = 1;
          h.envelopeExcursion = 0.3f;
          h.hasMacro = 1;
        }
      }
      const NodeGraph::Model model = layout.model;
      NodeGraph& g = view.graphs[static_cast<std::size_t>(half)];
      g.setLayout(std::move(layout));
      g.setVariations(ghosts(model));
      g.breatheEnabled = half != 1;
      halves[static_cast<std::size_t>(half)] = renderHalf(sound, body);
      const std::vector<float>& a = halves[static_cast<std::size_t>(half)];
      g.setSample(a.data(), static_cast<int>(a.size()), static_cast<float>(a.size() / kPreviewRate));

      HalfBrowser& b = view.browsers[static_cast<std::size_t>(half)];
      ParamWidget::ParamRecord r;
      r.paramIndex = drumParam(typeIds[half]);
      r.info = tm::paramInfoAt(tm::MachineKind::Drum, r.paramIndex);
      r.value = sound.params[static_cast<std::size_t>(r.paramIndex)];
      b.setParams({r});
      b.overlays[0].hasLock = half == 0;
      b.overlays[0].lock = 3.0f;
      b.setPreview(a.data(), static_cast<int>(a.size()));
    }
  }
  tm::Sound sound;
  AnatomyView& view;
  std::vector<float> drum;
  std::array<std::vector<float>, 3> halves;
};

}  // namespace tavi::testing
