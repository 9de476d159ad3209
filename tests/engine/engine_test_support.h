#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/host/engine.h"
#include "engine/model/project.h"
#include "engine/param_catalogue.h"
#include "tests/engine/groove_test_support.h"

namespace tavi::testing {

inline constexpr double kTestRate = 48000.0;
inline constexpr int kTestBlock = 512;
inline constexpr int kFramesPerStep = 6000;  // a 16th at 120 bpm and 48 kHz

// An engine prepared for 48 kHz in 512-frame blocks (it is too large for the stack).
inline std::unique_ptr<tm::Engine> preparedEngine() {
  auto engine = std::make_unique<tm::Engine>();
  engine->prepare(kTestRate, kTestBlock);
  return engine;
}

// A groove of `tracks` tracks whose sounds are VA sounds at their defaults
// (they need no samples) with no step on.
inline tm::Project vaProject(int tracks) {
  tm::Project project = grooveProject(tracks);
  for (int t = 0; t < tracks; ++t) tm::resetSound(project.part.sounds[t], tm::MachineKind::Va);
  return project;
}

// Output of one engine block.
struct Block {
  std::vector<float> left = std::vector<float>(kTestBlock);
  std::vector<float> right = std::vector<float>(kTestBlock);
};

// Runs `blocks` full blocks and returns the left channel of all of them.
inline std::vector<float> renderBlocks(tm::Engine& engine, int blocks, const tm::ProcessContext& context = {}) {
  std::vector<float> out;
  Block b;
  for (int i = 0; i < blocks; ++i) {
    engine.process(b.left.data(), b.right.data(), kTestBlock, context);
    out.insert(out.end(), b.left.begin(), b.left.end());
  }
  return out;
}

}  // namespace tavi::testing
