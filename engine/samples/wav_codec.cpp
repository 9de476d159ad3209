#include "engine/samples/wav_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace tavi::tm {
namespace {

constexpr char kNotRiffWave[] = "not a RIFF/WAVE file";
constexpr char kBadChunks[] = "missing/invalid fmt or data chunk";

// A RIFF/WAVE file cannot be shorter than its canonical 44-byte header.
constexpr std::size_t kMinWavBytes = 44;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kFmtBytes = 16;            // the plain PCM fmt body
constexpr std::size_t kExtensibleFmtBytes = 26;  // up to the sub-format's first two bytes
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Full-scale factors of the integer encodings: the most negative code maps to -1.
constexpr float kScale8 = 1.0f / 128.0f;
constexpr float kScale16 = 1.0f / 32768.0f;
constexpr float kScale24 = 1.0f / 8388608.0f;
constexpr float kScale32 = 1.0f / 2147483648.0f;

std::uint16_t readU16(const std::uint8_t* p) noexcept {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readU32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void appendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void appendTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

bool wavFailed(std::string* error, const char* message) {
  if (error != nullptr) *error = message;
  return false;
}

struct Format {
  bool found = false;
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t bits = 0;
  bool isFloat = false;
};

// Reads a fmt chunk body of `size` bytes. A body too short to hold the plain
// fields counts as no fmt chunk; an extensible one too short to hold its
// sub-format is read as integer PCM.
Format parseFmt(const std::uint8_t* body, std::size_t size) noexcept {
  Format fmt;
  if (size < kFmtBytes) return fmt;
  const std::uint16_t tag = readU16(body);
  fmt.found = true;
  fmt.channels = readU16(body + 2);
  fmt.sampleRate = readU32(body + 4);
  fmt.bits = readU16(body + 14);
  if (tag == kFormatFloat) {
    fmt.isFloat = true;
  } else if (tag == kFormatExtensible && size >= kExtensibleFmtBytes) {
    fmt.isFloat = readU16(body + 24) == kFormatFloat;
  }
  return fmt;
}

// Per-encoding decoders, kept inline so the frame loops below vectorise.
struct DecodeU8 {
  float operator()(const std::uint8_t* p) const noexcept {
    return static_cast<float>(static_cast<int>(p[0]) - 128) * kScale8;
  }
};
struct DecodeS16 {
  float operator()(const std::uint8_t* p) const noexcept {
    return static_cast<float>(static_cast<std::int16_t>(readU16(p))) * kScale16;
  }
};
struct DecodeS24 {
  float operator()(const std::uint8_t* p) const noexcept {
    // Put the 24 bits at the top of a 32-bit word, then shift back to extend the sign.
    const std::uint32_t raw = (static_cast<std::uint32_t>(p[0]) << 8) |
                              (static_cast<std::uint32_t>(p[1]) << 16) |
                              (static_cast<std::uint32_t>(p[2]) << 24);
    return static_cast<float>(static_cast<std::int32_t>(raw) >> 8) * kScale24;
  }
};
struct DecodeS32 {
  float operator()(const std::uint8_t* p) const noexcept {
    return static_cast<float>(static_cast<std::int32_t>(readU32(p))) * kScale32;
  }
};
struct DecodeF32 {
  float operator()(const std::uint8_t* p) const noexcept { return std::bit_cast<float>(readU32(p)); }
};
struct DecodeF64 {
  float operator()(const std::uint8_t* p) const noexcept {
    std::uint64_t raw = 0;
    for (int i = 7; i >= 0; --i) raw = (raw << 8) | p[i];
    return static_cast<float>(std::bit_cast<double>(raw));
  }
};

// Calls `use` with the decoder of the encoding. Encodings without one (12-
// or 20-bit, 24-bit float, ...) call nothing: they read as silence.
template <typename Use>
void withDecoder(int bits, bool isFloat, Use&& use) {
  if (isFloat) {
    if (bits == 32) use(DecodeF32{});
    if (bits == 64) use(DecodeF64{});
    return;
  }
  switch (bits) {
    case 8: use(DecodeU8{}); break;
    case 16: use(DecodeS16{}); break;
    case 24: use(DecodeS24{}); break;
    case 32: use(DecodeS32{}); break;
    default: break;
  }
}

// Fills the channels from interleaved frames: even channels are averaged
// into the left, odd channels into the right.
template <typename Decode>
void decodeFrames(const std::uint8_t* data, std::size_t frameBytes, std::size_t sampleBytes,
                  std::size_t channels, std::size_t frames, WavData& out) {
  const Decode decode;
  float* left = out.left.data();
  if (channels == 1) {
    for (std::size_t i = 0; i < frames; ++i) left[i] = decode(data + i * frameBytes);
    return;
  }
  float* right = out.right.data();
  if (channels == 2) {
    for (std::size_t i = 0; i < frames; ++i) {
      const std::uint8_t* frame = data + i * frameBytes;
      left[i] = decode(frame);
      right[i] = decode(frame + sampleBytes);
    }
    return;
  }
  const float leftDiv = static_cast<float>((channels + 1) / 2);
  const float rightDiv = static_cast<float>(channels / 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* frame = data + i * frameBytes;
    float l = 0.0f;
    float r = 0.0f;
    for (std::size_t c = 0; c < channels; ++c) {
      const float v = decode(frame + c * sampleBytes);
      if (c % 2 == 0) {
        l += v;
      } else {
        r += v;
      }
    }
    left[i] = l / leftDiv;
    right[i] = r / rightDiv;
  }
}

// Where a file's audio lies and how it is laid out.
struct Layout {
  Format fmt;
  const std::uint8_t* data = nullptr;
  std::size_t frameBytes = 0;
  std::size_t sampleBytes = 0;
  std::size_t frames = 0;
};

// Walks the chunks; null with `layout` filled, or the reason the file cannot be read.
const char* locateAudio(const std::uint8_t* bytes, std::size_t size, Layout& layout) noexcept {
  if (bytes == nullptr || size < kMinWavBytes || std::memcmp(bytes, "RIFF", 4) != 0 ||
      std::memcmp(bytes + 8, "WAVE", 4) != 0) {
    return kNotRiffWave;
  }

  Format fmt;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  // Positions are 64-bit so that a chunk size near 4 GiB cannot wrap around.
  std::uint64_t pos = 12;
  while (pos + kChunkHeaderBytes <= size) {
    const std::uint64_t chunkSize = readU32(bytes + pos + 4);
    const std::uint64_t bodyPos = pos + kChunkHeaderBytes;
    if (bodyPos + chunkSize > size) break;  // a chunk that lies about its size is never used
    const std::uint8_t* id = bytes + pos;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      fmt = parseFmt(bytes + bodyPos, static_cast<std::size_t>(chunkSize));
    } else if (std::memcmp(id, "data", 4) == 0) {
      data = bytes + bodyPos;
      dataSize = static_cast<std::size_t>(chunkSize);
    }
    pos = bodyPos + chunkSize + (chunkSize & 1u);  // odd chunks carry a pad byte
  }

  if (data == nullptr || !fmt.found || fmt.channels < 1 || fmt.bits < 8) return kBadChunks;

  layout.fmt = fmt;
  layout.data = data;
  layout.sampleBytes = fmt.bits / 8u;
  layout.frameBytes = layout.sampleBytes * fmt.channels;
  layout.frames = std::min<std::size_t>(
      dataSize / layout.frameBytes, static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()));
  return nullptr;
}

}  // namespace

float decodeWavSample(const std::uint8_t* bytes, int bitsPerSample, bool isFloat) noexcept {
  float value = 0.0f;
  withDecoder(bitsPerSample, isFloat, [&](auto decode) { value = decode(bytes); });
  return value;
}

bool readWavShape(const std::uint8_t* bytes, std::size_t size, WavShape& out) noexcept {
  Layout layout;
  if (locateAudio(bytes, size, layout) != nullptr) return false;
  out.frames = layout.frames;
  out.stereo = layout.fmt.channels != 1;
  return true;
}

bool readWav(const std::uint8_t* bytes, std::size_t size, WavData& out, std::string* error) {
  Layout layout;
  if (const char* message = locateAudio(bytes, size, layout)) return wavFailed(error, message);

  const Format& fmt = layout.fmt;
  const std::size_t channels = fmt.channels;
  const std::size_t frames = layout.frames;
  out.sampleRate = static_cast<double>(fmt.sampleRate);
  out.frames = static_cast<std::int32_t>(frames);
  out.left.assign(frames, 0.0f);
  if (channels == 1) {
    out.right.clear();
  } else {
    out.right.assign(frames, 0.0f);
  }

  withDecoder(fmt.bits, fmt.isFloat, [&]<typename Decode>(Decode) {
    decodeFrames<Decode>(layout.data, layout.frameBytes, layout.sampleBytes, channels, frames, out);
  });
  return true;
}

std::vector<std::uint8_t> writeWav(const float* left, const float* right, std::int32_t frames,
                                   double sampleRate) {
  const std::uint32_t channels = right != nullptr ? 2u : 1u;
  const std::uint32_t frameCount = (frames > 0 && left != nullptr) ? static_cast<std::uint32_t>(frames) : 0u;
  const std::uint32_t dataBytes = frameCount * 4u * channels;
  // Round to the nearest whole rate; a rate that is not a number or negative writes 0.
  const double rounded = sampleRate + 0.5;
  const std::uint32_t rate =
      rounded >= 1.0 ? static_cast<std::uint32_t>(std::min(rounded, 4294967295.0)) : 0u;

  std::vector<std::uint8_t> out;
  out.reserve(kMinWavBytes + dataBytes);
  appendTag(out, "RIFF");
  appendU32(out, 36u + dataBytes);
  appendTag(out, "WAVE");
  appendTag(out, "fmt ");
  appendU32(out, static_cast<std::uint32_t>(kFmtBytes));
  appendU16(out, kFormatFloat);
  appendU16(out, static_cast<std::uint16_t>(channels));
  appendU32(out, rate);
  appendU32(out, rate * 4u * channels);
  appendU16(out, static_cast<std::uint16_t>(4u * channels));
  appendU16(out, 32);
  appendTag(out, "data");
  appendU32(out, dataBytes);
  for (std::uint32_t i = 0; i < frameCount; ++i) {
    appendU32(out, std::bit_cast<std::uint32_t>(left[i]));
    if (right != nullptr) appendU32(out, std::bit_cast<std::uint32_t>(right[i]));
  }
  return out;
}

}  // namespace tavi::tm
