#pragma once

#include <string>
#include <vector>

#include "resources/factory/sound_buffer.h"

namespace tavi::factory {

// One file of the factory library: its name in the embedded asset table
// ("ac_kick_p.wav", "tp_low_hit.wav") and its audio.
struct FactoryFile {
  std::string name;
  SoundBuffer sound;
};

/// Renders every factory sound: complete samples as "<key>.wav", pre-split
/// sounds as "<key>_hit.wav" and "<key>_body.wav".
std::vector<FactoryFile> renderFactoryLibrary();

}  // namespace tavi::factory
