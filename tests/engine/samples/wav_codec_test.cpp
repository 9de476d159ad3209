/*
 * Checks the WAV reader, its header-only shape query and the writer. Most input files are put
 * together byte by byte with the small builder below, so an error shared by reader and writer
 * cannot hide itself. Tests that decode through `read` also compare the shape query with the full
 * decode, on success and on failure. The writer is then checked by its header fields and by a
 * bit-exact round trip.
 */
#include "engine/samples/wav_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace tavi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// --- A tiny WAV builder, independent of the writer under test ---------------

void putLe(Bytes& out, std::uint64_t value, int bytes) {
  // Lowest byte first, as WAV stores its numbers: 0x4000 in two bytes becomes 00 40. Higher bytes
  // of `value` are dropped, and `bytes` may be at most 8, since a larger shift is undefined for 64
  // bits.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The declared size is separate from the body so that a test can state a wrong one. `id` must have
// at least four characters. Padding follows the real body length and is not counted in the size.
Bytes chunk(const char* id, const Bytes& body, std::uint32_t declaredSize) {
  Bytes out(id, id + 4);
  putLe(out, declaredSize, 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) out.push_back(0);  // pad byte
  return out;
}

Bytes chunk(const char* id, const Bytes& body) {
  return chunk(id, body, static_cast<std::uint32_t>(body.size()));
}

// The defaults describe mono 16-bit PCM at 44100 Hz, so a case names only the fields it changes.
struct Fmt {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 44100;
  std::uint16_t bits = 16;
  std::uint16_t subFormat = 0;  // non-zero: write the extensible layout with this sub-format
};

Bytes fmtChunk(const Fmt& f) {
  Bytes body;
  // The integer division rounds down: 12 bits give 1 byte per sample and 20 bits give 2. The cases
  // with odd bit depths count their frames by this.
  const std::uint16_t blockAlign = static_cast<std::uint16_t>(f.channels * (f.bits / 8));
  // 0xFFFE is the tag of the extensible layout, in which the real encoding is given by the
  // sub-format further on.
  putLe(body, f.subFormat != 0 ? 0xFFFE : f.tag, 2);
  putLe(body, f.channels, 2);
  putLe(body, f.rate, 4);
  // Multiplied in 64 bits to avoid overflow; only the low four bytes are written.
  putLe(body, static_cast<std::uint64_t>(f.rate) * blockAlign, 4);
  putLe(body, blockAlign, 2);
  putLe(body, f.bits, 2);
  if (f.subFormat != 0) {
    // 22 bytes follow this field: 2 for valid bits, 4 for the channel mask and 16 for the
    // identifier, of which 14 are the zeros below.
    putLe(body, 22, 2);          // extension size
    putLe(body, f.bits, 2);      // valid bits
    putLe(body, 0, 4);           // channel mask
    putLe(body, f.subFormat, 2); // first two bytes of the sub-format identifier
    body.insert(body.end(), 14, 0);
  }
  return chunk("fmt ", body);
}

Bytes riff(std::initializer_list<Bytes> chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out{'R', 'I', 'F', 'F'};
  // The size covers everything after itself, "WAVE" included, which is the file length minus 8.
  putLe(out, body.size(), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes samples(std::initializer_list<std::uint64_t> codes, int bytesEach) {
  Bytes out;
  for (std::uint64_t c : codes) putLe(out, c, bytesEach);
  return out;
}

// Decodes, and checks on the way that the headers alone told the same shape: opens budget
// their audio by it before decoding anything.
bool read(const Bytes& file, tm::WavData& out, std::string& error) {
  // `readWavShape` must agree with the decoder about success as well. If it accepted a file that
  // the decoder refuses, audio would be budgeted that never arrives.
  const bool ok = tm::readWav(file.data(), file.size(), out, &error);
  tm::WavShape shape;
  EXPECT_EQ(tm::readWavShape(file.data(), file.size(), shape), ok);
  if (ok) {
    EXPECT_EQ(shape.frames, static_cast<std::size_t>(out.frames));
    EXPECT_EQ(out.left.size(), shape.frames);
    // For mono, `right` stays empty; it is not filled with a copy of `left`.
    EXPECT_EQ(out.right.size(), shape.stereo ? shape.frames : 0u);
  }
  return ok;
}

constexpr char kNotWave[] = "not a RIFF/WAVE file";
constexpr char kBadChunks[] = "missing/invalid fmt or data chunk";

// --- Encodings ---------------------------------------------------------------

struct EncodingCase {
  const char* name;
  Fmt fmt;
  Bytes data;
  std::vector<float> expected;
};

// Gives the raw bit pattern, widened to 64 bits so that it fits the list taken by `samples`.
std::uint64_t floatBits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint64_t doubleBits(double d) { return std::bit_cast<std::uint64_t>(d); }

TEST(WavCodec, EveryEncodingDecodesToTheExpectedFloats) {
  // Integers are divided by half their range, so the lowest code gives -1 and the highest falls
  // just short of 1. In u8 the middle is 0x80: 0x40 becomes (64 - 128) / 128 = -0.5. In s24,
  // 0xC00000 has its sign bit set and means -4194304 / 8388608 = -0.5.
  const EncodingCase cases[] = {
      {"u8", {.bits = 8}, samples({0x00, 0x80, 0xFF, 0x40}, 1), {-1.0f, 0.0f, 127.0f / 128, -0.5f}},
      {"s16", {.bits = 16}, samples({0x8000, 0x0000, 0x4000, 0x7FFF}, 2), {-1.0f, 0.0f, 0.5f, 32767.0f / 32768}},
      {"s24", {.bits = 24}, samples({0x800000, 0x000000, 0xC00000, 0x7FFFFF}, 3),
       {-1.0f, 0.0f, -0.5f, 8388607.0f / 8388608}},
      {"s32", {.bits = 32}, samples({0x80000000, 0x00000000, 0x40000000, 0xFFFFFFFF}, 4),
       {-1.0f, 0.0f, 0.5f, -1.0f / 2147483648.0f}},
      {"f32", {.tag = 3, .bits = 32}, samples({floatBits(-1.0f), floatBits(0.25f), floatBits(1.5f)}, 4),
       {-1.0f, 0.25f, 1.5f}},  // never clipped
      {"f64", {.tag = 3, .bits = 64}, samples({doubleBits(-0.5), doubleBits(0.125), doubleBits(3.0)}, 8),
       {-0.5f, 0.125f, 3.0f}},
      {"extensible pcm", {.bits = 16, .subFormat = 1}, samples({0xC000, 0x2000}, 2), {-0.5f, 0.25f}},
      {"extensible float", {.bits = 32, .subFormat = 3}, samples({floatBits(0.75f), floatBits(-2.0f)}, 4),
       {0.75f, -2.0f}},
      // Sub-format PCM at 32 bits reads the same bytes as integers.
      {"extensible pcm 32", {.bits = 32, .subFormat = 1}, samples({floatBits(1.0f)}, 4),
       {static_cast<float>(0x3F800000) / 2147483648.0f}},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    tm::WavData wav;
    std::string error;
    ASSERT_TRUE(read(riff({fmtChunk(c.fmt), chunk("data", c.data)}), wav, error)) << error;
    EXPECT_EQ(wav.frames, static_cast<std::int32_t>(c.expected.size()));
    EXPECT_EQ(wav.left, c.expected);
    EXPECT_TRUE(wav.right.empty());
    EXPECT_EQ(wav.sampleRate, 44100.0);
  }
}

TEST(WavCodec, DecodeWavSampleGivesZeroForEncodingsWithoutADecoder) {
  const std::uint8_t bytes[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0x12, 0x34, 0x56, 0x78};
  // The first four calls combine a width and a number type that the decoder does not handle, and
  // the bytes are non-zero, so a 0 cannot come from the data. The last one reads FF FF as -1.
  EXPECT_EQ(tm::decodeWavSample(bytes, 24, true), 0.0f);
  EXPECT_EQ(tm::decodeWavSample(bytes, 16, true), 0.0f);
  EXPECT_EQ(tm::decodeWavSample(bytes, 12, false), 0.0f);
  EXPECT_EQ(tm::decodeWavSample(bytes, 64, false), 0.0f);
  EXPECT_FLOAT_EQ(tm::decodeWavSample(bytes, 16, false), -1.0f / 32768);
}

// --- Channels ----------------------------------------------------------------

TEST(WavCodec, ChannelsFoldEvenIntoLeftAndOddIntoRight) {
  struct Case {
    std::uint16_t channels;
    std::vector<float> left;
    std::vector<float> right;
  };
  // One frame of 0.5, -0.25, 0.25, 0.75 (as 16-bit codes), using the first n.
  const Bytes frame = samples({0x4000, 0xE000, 0x2000, 0x6000}, 2);
  // Channels on the same side are averaged, not summed, which keeps the level in range. With three
  // channels, left is (0.5 + 0.25) / 2 = 0.375 and right has only the second channel. With four,
  // right becomes (-0.25 + 0.75) / 2 = 0.25.
  const Case cases[] = {
      {2, {0.5f}, {-0.25f}},
      {3, {(0.5f + 0.25f) / 2}, {-0.25f}},
      {4, {(0.5f + 0.25f) / 2}, {(-0.25f + 0.75f) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    // Two bytes per 16-bit sample, so this keeps exactly one frame of the first `channels` values.
    const Bytes data(frame.begin(), frame.begin() + 2 * c.channels);
    tm::WavData wav;
    std::string error;
    ASSERT_TRUE(read(riff({fmtChunk({.channels = c.channels}), chunk("data", data)}), wav, error));
    EXPECT_EQ(wav.left, c.left);
    EXPECT_EQ(wav.right, c.right);
  }
}

// --- Chunk layout and malformed headers --------------------------------------

TEST(WavCodec, MalformedHeadersFailWithTheirMessage) {
  const Bytes fmt = fmtChunk({});
  const Bytes data = chunk("data", samples({1, 2, 3, 4}, 2));
  const Bytes good = riff({fmt, data});

  // 12 bytes of RIFF header, 24 of fmt chunk and 8 of data header make 44, the shortest length
  // accepted; one byte less must fail.
  Bytes shortFile = riff({fmt, chunk("data", {})});
  shortFile.pop_back();  // 43 bytes
  Bytes riffTag = good;
  riffTag[3] = 'X';
  Bytes waveTag = good;
  waveTag[11] = 'X';
  // The bit depth sits at bytes 14 and 15 of the chunk, so a body of 14 bytes ends right before
  // it.
  Bytes shortFmtBody(14, 0);
  shortFmtBody[2] = 1;  // one channel, but the chunk ends before the bit depth

  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  // The size near 4 GiB tests for wraparound. The data starts at byte 44, and 44 + 0xFFFFFFF8 in
  // 32 bits is 36, which would look as if it fitted into the 52-byte file.
  const Case cases[] = {
      {"under 44 bytes", shortFile, kNotWave},
      {"empty", {}, kNotWave},
      {"no RIFF tag", riffTag, kNotWave},
      {"no WAVE tag", waveTag, kNotWave},
      {"no fmt chunk", riff({chunk("LIST", Bytes(8, 0)), data}), kBadChunks},
      {"no data chunk", riff({fmt, chunk("LIST", Bytes(8, 0))}), kBadChunks},
      {"data declares more than the file holds", riff({fmt, chunk("data", Bytes(8, 0), 9)}), kBadChunks},
      {"data size near 4 GiB", riff({fmt, chunk("data", Bytes(8, 0), 0xFFFFFFF8u)}), kBadChunks},
      {"zero channels", riff({fmtChunk({.channels = 0}), data}), kBadChunks},
      {"under 8 bits", riff({fmtChunk({.bits = 4}), data}), kBadChunks},
      {"fmt chunk too short to hold its fields", riff({chunk("fmt ", shortFmtBody), data}), kBadChunks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm::WavData wav;
    std::string error;
    EXPECT_FALSE(read(c.file, wav, error));
    EXPECT_EQ(error, c.message);
  }
  tm::WavData wav;
  // Only 10 bytes are declared of a good file, so the length alone has to cause the failure, and
  // the null message pointer must not be written to.
  EXPECT_FALSE(tm::readWav(good.data(), 10, wav, nullptr));  // the message is optional
}

TEST(WavCodec, TolerantLayoutsAreRead) {
  const Bytes data = chunk("data", samples({0x4000, 0xC000}, 2));
  Bytes shortExtensible = fmtChunk({.bits = 16});
  // Byte 4 is the low byte of the chunk size, and bytes 8 and 9 are the format tag. The sub-format
  // would start at byte 24 of the body, exactly where this chunk ends, so the reader cannot use it
  // and still decodes 16-bit integers.
  shortExtensible[4] = 24;   // declare 24 bytes: the sub-format lies beyond the chunk
  shortExtensible[8] = 0xFE;
  shortExtensible[9] = 0xFF;
  shortExtensible.insert(shortExtensible.end(), 8, 0);

  struct Case {
    const char* name;
    Bytes file;
    std::int32_t frames;
    double rate;
    float first;
  };
  // The data holds 4 bytes: 12-bit samples take 1 byte each and give 4 frames, 20-bit ones take 2
  // and give 2. For the later data chunk, the first one would decode to 0.25, so 0.5 proves which
  // was used. Three data bytes hold one whole 16-bit frame, and the third is dropped.
  const Case cases[] = {
      {"data before fmt", riff({data, fmtChunk({})}), 2, 44100, 0.5f},
      {"odd chunk with its pad byte", riff({chunk("junk", Bytes(3, 0xAA)), fmtChunk({}), data}), 2, 44100, 0.5f},
      {"later data chunk wins", riff({fmtChunk({}), chunk("data", samples({0x2000}, 2)), data}), 2, 44100, 0.5f},
      {"zero rate", riff({fmtChunk({.rate = 0}), data}), 2, 0, 0.5f},
      {"12-bit reads as silence", riff({fmtChunk({.bits = 12}), data}), 4, 44100, 0.0f},
      {"20-bit reads as silence", riff({fmtChunk({.bits = 20}), data}), 2, 44100, 0.0f},
      {"trailing partial frame ignored", riff({fmtChunk({}), chunk("data", {0x00, 0x40, 0x11})}), 1, 44100, 0.5f},
      {"extensible without room for its sub-format", riff({shortExtensible, data}), 2, 44100, 0.5f},
      {"empty data chunk", riff({fmtChunk({}), chunk("data", {})}), 0, 44100, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm::WavData wav;
    std::string error;
    ASSERT_TRUE(read(c.file, wav, error)) << error;
    EXPECT_EQ(wav.frames, c.frames);
    EXPECT_EQ(wav.left.size(), static_cast<std::size_t>(c.frames));
    EXPECT_EQ(wav.sampleRate, c.rate);
    // The empty data chunk is a valid file with no frames, so there is no first value to look at.
    if (c.frames > 0) {
      EXPECT_EQ(wav.left[0], c.first);
    }
  }
}

TEST(WavCodec, EveryTruncationFailsCleanlyWithoutReadingPastTheEnd) {
  // The data chunk comes last, so every shorter prefix lacks a usable one.
  const Bytes file = riff({chunk("junk", Bytes(5, 0x55)), fmtChunk({.channels = 2, .bits = 24}),
                           chunk("data", samples({1, 2, 3, 4, 5, 6}, 3))});
  // The file is 76 bytes long and its 18 data bytes need no padding. That matters: with a pad byte
  // at the end, dropping it would leave the data whole, and the longest prefix could be read.
  for (std::size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    // An exact-size copy on the heap, so the address sanitizer sees any overread.
    const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    tm::WavData wav;
    std::string error;
    EXPECT_FALSE(read(prefix, wav, error));
    // Below 44 bytes the length check answers; from there on, the data chunk is absent or declares
    // more than is left.
    EXPECT_EQ(error, length < 44 ? kNotWave : kBadChunks);
  }
  tm::WavData wav;
  std::string error;
  // The complete file must decode, or the failures above would prove nothing about truncation.
  EXPECT_TRUE(read(file, wav, error));
}

// --- Writer ------------------------------------------------------------------

std::uint32_t u32At(const Bytes& b, std::size_t at) {
  // The top byte is cast before its shift, because as a plain int a value of 128 or more would run
  // into the sign bit. The lower three stay below 2^24.
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(WavCodec, WriterHeaderForEmptyAudioAndRoundedRates) {
  const Bytes empty = tm::writeWav(nullptr, nullptr, 0, 44100.0);
  ASSERT_EQ(empty.size(), 44u);
  // Offset 4 holds the RIFF size, 44 - 8 = 36 for a file without audio, and offset 40 the size of
  // the data.
  EXPECT_EQ(u32At(empty, 4), 36u);
  EXPECT_EQ(u32At(empty, 40), 0u);
  // A negative frame count is treated as zero and gives the bare header.
  EXPECT_EQ(tm::writeWav(nullptr, nullptr, -5, 44100.0).size(), 44u);

  const float silence = 0.0f;
  // Rates are rounded to the nearest whole number, not cut off: 47999.5 goes up to 48000 and
  // 22050.4 down to 22050.
  const struct {
    double rate;
    std::uint32_t written;
  } rates[] = {{47999.5, 48000}, {44100.0, 44100}, {22050.4, 22050}};
  for (const auto& r : rates) {
    const Bytes file = tm::writeWav(&silence, &silence, 1, r.rate);
    EXPECT_EQ(u32At(file, 24), r.written);
    EXPECT_EQ(u32At(file, 28), r.written * 8);  // byte rate of stereo float
    EXPECT_EQ(file[32], 8);                     // block align
    EXPECT_EQ(u32At(file, 40), 8u);
  }
}

TEST(WavCodec, WrittenFilesReadBackBitExact) {
  // Values that a conversion or a clamp would change: negative zero, a denormal, infinity and a
  // level above full scale.
  const std::vector<float> left = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f /* denormal */, 3.5f,
                                   std::numeric_limits<float>::infinity(), 0.123456789f};
  // The same values in reverse order, so that swapped channels would be noticed.
  std::vector<float> right(left.rbegin(), left.rend());
  for (const bool stereo : {false, true}) {
    SCOPED_TRACE(stereo);
    const Bytes file = tm::writeWav(left.data(), stereo ? right.data() : nullptr,
                                    static_cast<std::int32_t>(left.size()), 96000.0);
    // Eight floats take 32 bytes per channel, so the file has 76 bytes in mono and 108 in stereo.
    EXPECT_EQ(file.size(), 44u + left.size() * 4 * (stereo ? 2 : 1));
    tm::WavData wav;
    std::string error;
    ASSERT_TRUE(read(file, wav, error)) << error;
    EXPECT_EQ(wav.sampleRate, 96000.0);
    ASSERT_EQ(wav.left.size(), left.size());
    // Compares bytes, because `==` treats 0.0 and -0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(wav.left.data(), left.data(), left.size() * 4), 0);
    if (stereo) {
      ASSERT_EQ(wav.right.size(), right.size());
      EXPECT_EQ(std::memcmp(wav.right.data(), right.data(), right.size() * 4), 0);
    } else {
      EXPECT_TRUE(wav.right.empty());
    }
  }
}

// --- A file that nobody here wrote -------------------------------------------

TEST(WavCodec, ReadsASystemSoundFile) {
  const std::filesystem::path path = "/usr/share/sounds/alsa/Front_Center.wav";
  // The file belongs to the system and may be absent, which skips the test instead of failing it.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "alsa-utils sounds are not installed";
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  tm::WavData wav;
  std::string error;
  ASSERT_TRUE(read(file, wav, error)) << error;
  // The frame count and the sample values below belong to one particular recording, so the file at
  // this path has to be exactly that one.
  EXPECT_EQ(wav.frames, 68545);
  EXPECT_EQ(wav.sampleRate, 48000.0);
  EXPECT_TRUE(wav.right.empty());
  // Values checked against an independent decoder.
  EXPECT_EQ(wav.left[10000], -2076.0f / 32768);
  EXPECT_EQ(wav.left[20000], 538.0f / 32768);
  EXPECT_EQ(wav.left[40000], -854.0f / 32768);
}

}  // namespace
}  // namespace tavi
