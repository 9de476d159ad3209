#pragma once

#include <cstdint>
#include <vector>

namespace tavi::tm {

// Frames per analysis block: about 3 ms at the usual rates, fine enough to
// see where an attack ends and coarse enough to ignore single cycles.
inline constexpr std::int32_t kEnvelopeBlockFrames = 128;

// Loudness of a sound block by block, overall and above 1 kHz, where the
// click of an attack lives. One value per whole block; a trailing partial
// block is left out.
struct BlockEnvelopes {
  std::vector<float> rms;      // root mean square of the signal
  std::vector<float> highRms;  // root mean square of the signal above 1 kHz
  std::vector<float> highDb;   // highRms in decibels, -180 for silence
};

/// The block envelopes of a mono signal; empty when it holds no whole block.
BlockEnvelopes blockEnvelopes(const float* signal, std::int32_t frames, double sampleRate);

}  // namespace tavi::tm
