// Facts about the factory library as the program carries it: every embedded
// file read back through the asset table and the WAV reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "engine/factory/embedded_assets.h"
#include "engine/factory/factory_samples.h"
#include "engine/samples/wav_codec.h"
#include "resources/factory/factory_library.h"
#include "resources/factory/pcm16_wav.h"

namespace tavi::tm {
namespace {

// Reads a little-endian number by starting at its highest byte: 44 AC 00 00 in hex becomes 0xAC44,
// which is 44100. The caller must make sure that `at + bytes` lies within the vector, and `bytes`
// may be 4 at most.
std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

// Goes on after a failed read, because gtest's ASSERT macros cannot be used in a function that
// returns a value. A missing name therefore shows up as a failure here and perhaps as more
// failures in the caller.
WavData decode(const std::string& name) {
  const std::vector<std::uint8_t> bytes = findEmbeddedAsset(name.c_str());
  WavData wav;
  std::string error;
  EXPECT_TRUE(readWav(bytes.data(), bytes.size(), wav, &error)) << name << ": " << error;
  return wav;
}

// The right channel is empty for mono, so its loop then adds nothing.
float peak(const WavData& w) {
  float p = 0.0f;
  for (float v : w.left) p = std::max(p, std::fabs(v));
  for (float v : w.right) p = std::max(p, std::fabs(v));
  return p;
}

double seconds(const WavData& w) { return w.frames / w.sampleRate; }

// Power spectrum of the mono mix, zero-padded to a power of two.
struct Spectrum {
  // Bins 0 to n / 2 only: the input is real, so the upper half of the transform would mirror them.
  std::vector<double> power;
  double binHz = 0.0;

  explicit Spectrum(const WavData& w) {
    // Smallest power of two that holds the sound, as the radix-2 transform below needs: 3000
    // frames give 4096.
    std::size_t n = 1;
    while (n < w.left.size()) n <<= 1;
    std::vector<std::complex<double>> x(n);
    for (std::size_t i = 0; i < w.left.size(); ++i)
      x[i] = w.right.empty() ? w.left[i] : 0.5 * (w.left[i] + w.right[i]);
    // `j` counts along with `i` but with its bits reversed. For n = 8, i = 1 meets j = 4 and i = 3
    // meets j = 6; the test i < j swaps each pair once, where a second swap would undo the first.
    for (std::size_t i = 1, j = 0; i < n; ++i) {  // bit-reversal permutation
      std::size_t bit = n >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(x[i], x[j]);
    }
    // Joins transforms of half the length into ones of `len`, doubling until one spans the whole
    // input. This works in place only because the permutation has already put the samples in
    // order.
    for (std::size_t len = 2; len <= n; len <<= 1) {
      const std::complex<double> w1 = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
      for (std::size_t i = 0; i < n; i += len) {
        std::complex<double> wk = 1.0;
        for (std::size_t k = 0; k < len / 2; ++k, wk *= w1) {
          const auto u = x[i + k], v = x[i + k + len / 2] * wk;
          x[i + k] = u + v;
          x[i + k + len / 2] = u - v;
        }
      }
    }
    for (std::size_t k = 0; k <= n / 2; ++k) power.push_back(std::norm(x[k]));
    binHz = w.sampleRate / static_cast<double>(n);
  }

  // Share of the power from `loHz` up to but not including `hiHz`, so neighbouring bands never
  // count a bin twice. Pure silence gives 0 / 0, a NaN, which fails any EXPECT_GT.
  double fractionBetween(double loHz, double hiHz) const {
    double part = 0.0, total = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k) {
      const double hz = static_cast<double>(k) * binHz;
      total += power[k];
      if (hz >= loHz && hz < hiHz) part += power[k];
    }
    return part / total;
  }

  // Mean frequency weighted by power, used as a measure of brightness: equal power at 100 Hz and
  // 300 Hz gives 200 Hz.
  double centroid() const {
    double weighted = 0.0, total = 0.0;
    for (std::size_t k = 0; k < power.size(); ++k) {
      weighted += power[k] * static_cast<double>(k) * binHz;
      total += power[k];
    }
    return weighted / total;
  }
};

// Names of the files that make up factory row `row`.
std::vector<std::string> filesOf(std::uint32_t row) {
  const FactorySample& s = factorySamples[row];
  if (!s.layered) return {s.file};
  // The hit comes first and the body second; callers rely on that order when they index the
  // result.
  return {layerFileName(s.file, false), layerFileName(s.file, true)};
}

TEST(FactoryLibrary, EveryWavIsSixteenBitPcmAndReadsBackAudible) {
  int wavs = 0;
  for (const EmbeddedAsset& asset : embeddedAssets()) {
    const std::string name = asset.name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".wav") != 0) continue;
    SCOPED_TRACE(name);
    ++wavs;
    const std::vector<std::uint8_t> bytes(asset.data, asset.data + asset.size);
    // Has to stop the test here, since the header reads below go as far as byte 35 without a
    // bounds check.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(le(bytes, 20, 2), 1u);   // integer PCM
    EXPECT_EQ(le(bytes, 34, 2), 16u);  // bits
    const std::uint32_t channels = le(bytes, 22, 2);
    EXPECT_TRUE(channels == 1 || channels == 2);
    const std::uint32_t rate = le(bytes, 24, 4);
    EXPECT_TRUE(rate == 44100 || rate == 48000) << rate;

    const WavData wav = decode(name);
    EXPECT_GT(wav.frames, 0);
    // The limits are about -26 dBFS and -0.4 dBFS.
    EXPECT_GT(peak(wav), 0.05f) << "silent";
    EXPECT_LT(peak(wav), 0.95f) << "at full scale";
  }
  // Fails if the loop above found nothing to check, and has to be changed along with the number of
  // embedded WAV files.
  EXPECT_EQ(wavs, 103);
}

TEST(FactoryLibrary, EveryRowHasItsFilesAndHitsAreShortAttacks) {
  for (std::uint32_t row = 0; row < kFactoryRowCount; ++row) {
    SCOPED_TRACE(factorySamples[row].file);
    for (const std::string& file : filesOf(row)) EXPECT_FALSE(findEmbeddedAsset(file.c_str()).empty()) << file;
    if (!factorySamples[row].layered) {
      // A row that is not layered must not embed a hit layer either, or it would be unclear which
      // sound belongs to it.
      EXPECT_FALSE(findEmbeddedAsset(layerFileName(factorySamples[row].file, false).c_str()).size());
      continue;
    }
    EXPECT_TRUE(findEmbeddedAsset(factorySamples[row].file).empty()) << "a layered row embeds only its layers";
    const WavData hit = decode(filesOf(row)[0]);
    const WavData body = decode(filesOf(row)[1]);
    EXPECT_LE(seconds(hit), 0.1);
    // Comparing frames compares durations only if both layers share a rate, which the next check
    // confirms.
    EXPECT_LT(hit.frames, body.frames);
    EXPECT_EQ(hit.sampleRate, body.sampleRate);
    EXPECT_EQ(hit.right.empty(), body.right.empty());
  }
}

TEST(FactoryLibrary, EachInstrumentHasTheLengthOfItsKind) {
  // First match wins, so the specific kinds stand before the general ones.
  struct DurationClass {
    const char* keyPart;
    double minSeconds, maxSeconds;
  };
  // Keys are matched by substring: a key with "snare_stick" also contains "snare", and with the
  // general entry first it would be held to at least 0.15 s instead of 0.03 s.
  const DurationClass classes[] = {
      {"hhcl", 0.03, 0.3},        {"hhfoot", 0.03, 0.3},      {"hhop", 0.4, 2.0},
      {"crash", 1.5, 6.0},        {"china", 1.5, 6.0},        {"ride", 1.5, 6.0},
      {"tp_", 1.5, 6.0},          {"kick", 0.3, 1.5},         {"tom", 0.3, 1.5},
      {"snare_stick", 0.03, 0.35}, {"snare_rest", 0.03, 0.35}, {"snare", 0.15, 1.0},
      {"snoff", 0.15, 1.0},       {"cow", 0.2, 1.0},          {"claves", 0.05, 0.4},
      {"castanets", 0.03, 0.3},   {"darbuka_tak", 0.03, 0.4}, {"darbuka_doom", 0.4, 1.5},
      {"conga_mute", 0.05, 0.4},  {"conga", 0.3, 1.2},        {"bongo", 0.15, 0.6},
      {"cajon", 0.15, 0.8},       {"tambourine", 0.2, 1.0},   {"handclap", 0.15, 0.6},
      {"maracas", 0.08, 0.4},     {"shaker", 0.1, 0.5},
  };
  for (std::uint32_t row = 0; row < kFactoryRowCount; ++row) {
    const std::string key = factoryKeyOf(row, kFactoryLayerWhole);
    SCOPED_TRACE(key);
    const auto* kind = std::find_if(std::begin(classes), std::end(classes),
                                    [&](const DurationClass& c) { return key.find(c.keyPart) != std::string::npos; });
    // Stops before `kind` is dereferenced when no entry matches; a new kind of instrument needs an
    // entry of its own.
    ASSERT_NE(kind, std::end(classes)) << "no duration class";
    double length = 0.0;
    // A layered row adds up hit and body, so any stretch the two share counts twice.
    for (const std::string& file : filesOf(row)) length += seconds(decode(file));
    EXPECT_GE(length, kind->minSeconds);
    EXPECT_LE(length, kind->maxSeconds);
  }
}

TEST(FactoryLibrary, KicksSitLowAndHatsSitHigh) {
  const char* kicks[] = {"ac_kick_p.wav", "ac_kick_ff.wav", "ac_kick2_f.wav", "bv_kick_f_body.wav"};
  for (const char* name : kicks) EXPECT_GT(Spectrum(decode(name)).fractionBetween(0.0, 200.0), 0.6) << name;
  const char* hats[] = {"ac_hhcl_p.wav", "ac_hhcl_f.wav", "ac_hhop_ff.wav", "ac_hhfoot.wav",
                        "bv_hhcl_f_hit.wav", "bv_hhop_p_body.wav"};
  // 1e9 lies above any bin, so the band runs from 5 kHz to the top of the spectrum.
  for (const char* name : hats) EXPECT_GT(Spectrum(decode(name)).fractionBetween(5000.0, 1e9), 0.6) << name;
}

TEST(FactoryLibrary, HarderVelocityLayersAreLouderAndBrighter) {
  // Each family runs from soft to hard. Comparing neighbours is enough, since strict growth from
  // one to the next orders the whole family.
  const std::vector<std::vector<const char*>> families = {
      {"ac_kick_p.wav", "ac_kick_f.wav", "ac_kick_ff.wav"},
      {"ac_snare_ghost.wav", "ac_snare_mp.wav", "ac_snare_f.wav", "ac_snare_ff.wav"},
      {"ac_hitom_p.wav", "ac_hitom_f.wav", "ac_hitom_ff.wav"},
      {"ac_cow_p.wav", "ac_cow_mp.wav", "ac_cow_ff.wav"},
  };
  for (const auto& family : families) {
    for (std::size_t i = 1; i < family.size(); ++i) {
      SCOPED_TRACE(family[i]);
      const WavData soft = decode(family[i - 1]), hard = decode(family[i]);
      EXPECT_GT(peak(hard), peak(soft));
      EXPECT_GT(Spectrum(hard).centroid(), Spectrum(soft).centroid());
    }
  }
}

TEST(FactoryLibrary, EmbeddedFilesAreExactlyWhatTheGeneratorRenders) {
  // Also proves the render is deterministic: the build ran it once, this test again.
  std::size_t wavs = 0;
  for (const auto& file : tavi::factory::renderFactoryLibrary()) {
    SCOPED_TRACE(file.name);
    // Compares whole files byte for byte, header included. A rendered file that is not embedded
    // fails too, because the lookup then gives an empty vector.
    EXPECT_EQ(findEmbeddedAsset(file.name.c_str()), tavi::factory::encodePcm16Wav(file.sound));
    ++wavs;
  }
  // Covers the other direction: an embedded file the generator does not render leaves the counts
  // unequal.
  EXPECT_EQ(wavs, embeddedAssets().size() - 1);  // all but the symbol
}

}  // namespace
}  // namespace tavi::tm
