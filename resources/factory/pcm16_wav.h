#pragma once

#include <cstdint>
#include <vector>

#include "resources/factory/sound_buffer.h"

namespace tavi::factory {

/// Encodes a sound as a canonical 16-bit integer PCM WAV file, mono or stereo.
std::vector<std::uint8_t> encodePcm16Wav(const SoundBuffer& sound);

}  // namespace tavi::factory
