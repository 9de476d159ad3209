/*
 * Turns a float sound buffer into a whole WAV file in memory: a 44-byte header, then the samples,
 * left before right within each frame when stereo. The header can go first because its sizes
 * follow from the frame and channel counts alone. The put helpers write the low byte first
 * whatever the host's byte order.
 */
#include "resources/factory/pcm16_wav.h"

#include <algorithm>
#include <cmath>

namespace tavi::factory {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Clamping comes first so that a value past full scale saturates instead of overflowing the cast;
// -1 maps to -32767 and 0.5 to 16384.
std::int16_t toPcm16(float x) {
  const float scaled = std::round(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
  return static_cast<std::int16_t>(scaled);
}

}  // namespace

std::vector<std::uint8_t> encodePcm16Wav(const SoundBuffer& sound) {
  const std::uint32_t channels = sound.stereo() ? 2 : 1;
  const auto frames = static_cast<std::uint32_t>(sound.frames());
  const std::uint32_t dataBytes = frames * channels * 2;
  const auto rate = static_cast<std::uint32_t>(sound.rate + 0.5);

  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36.
  put32(out, 36 + dataBytes);
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // integer PCM
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * channels * 2);
  put16(out, channels * 2);
  put16(out, 16);
  putTag(out, "data");
  put32(out, dataBytes);
  for (std::uint32_t i = 0; i < frames; ++i) {
    put16(out, static_cast<std::uint16_t>(toPcm16(sound.left[i])));
    if (channels == 2) put16(out, static_cast<std::uint16_t>(toPcm16(sound.right[i])));
  }
  return out;
}

}  // namespace tavi::factory
