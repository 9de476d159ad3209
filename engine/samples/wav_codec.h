#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavi::tm {

// Audio decoded from a RIFF/WAVE file, as 32-bit float channels. Values are
// nominally -1..1 and never clipped.
struct WavData {
  std::vector<float> left;   // left or only channel
  std::vector<float> right;  // empty for mono
  double sampleRate = 44100.0;
  std::int32_t frames = 0;
};

// What readWav would decode, told from the headers alone: nothing is decoded or allocated.
struct WavShape {
  std::size_t frames = 0;
  bool stereo = false;  // decodes to two channels
};

/// The shape of the audio readWav would give for these bytes; false where readWav would fail.
bool readWavShape(const std::uint8_t* bytes, std::size_t size, WavShape& out) noexcept;

/// Decodes a whole WAV file held in memory; on false `error` (when given) says why.
bool readWav(const std::uint8_t* bytes, std::size_t size, WavData& out,
             std::string* error = nullptr);

/// Decodes one little-endian sample; encodings without a decoder give 0.
float decodeWavSample(const std::uint8_t* bytes, int bitsPerSample, bool isFloat) noexcept;

/// Writes a 32-bit float WAV file, stereo when `right` is given.
std::vector<std::uint8_t> writeWav(const float* left, const float* right, std::int32_t frames,
                                   double sampleRate);

}  // namespace tavi::tm
