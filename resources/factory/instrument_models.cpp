#include "resources/factory/instrument_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

#include "resources/factory/synth_parts.h"

namespace tavi::factory {
namespace {

constexpr double kRate = kFactoryRate;

// Ratios of the first circular-membrane modes (Bessel zeros over the first):
// what makes a tom or conga sound like a stretched skin and not a string.
constexpr std::array<double, 6> kMembraneRatios = {1.0, 1.594, 2.136, 2.296, 2.653, 2.918};
constexpr std::array<double, 6> kMembraneLevels = {1.0, 0.45, 0.3, 0.2, 0.14, 0.1};

// Square-wave pitches of the hat metal: inharmonic, so no note is heard.
constexpr std::array<double, 6> kHatMetalHz = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
// Partials of a struck cowbell: two strong inharmonic tones and their upper modes.
constexpr std::array<double, 6> kCowbellHz = {562.0, 846.0, 1410.0, 1690.0, 2350.0, 3420.0};
constexpr std::array<double, 6> kCowbellLevels = {1.0, 0.8, 0.35, 0.3, 0.2, 0.12};
// Kettle-drum modes: the air in the kettle pulls them close to a harmonic
// series, which is why a timpani has a clear pitch.
constexpr std::array<double, 9> kTimpaniRatios = {1.0, 1.504, 1.742, 2.0, 2.245, 2.494, 2.8, 3.33, 3.9};
constexpr std::array<double, 9> kTimpaniLevels = {1.0, 0.6, 0.25, 0.4, 0.2, 0.25, 0.1, 0.08, 0.05};
constexpr std::array<double, 9> kTimpaniT60 = {3.2, 2.4, 1.2, 1.8, 1.0, 1.2, 0.8, 0.6, 0.4};
// Bell modes of a ride cymbal's cup.
constexpr std::array<double, 5> kRideBellHz = {720.0, 1085.0, 1640.0, 2480.0, 3350.0};
constexpr std::array<double, 5> kRideBellLevels = {0.6, 0.4, 0.5, 0.35, 0.25};

void addMembrane(std::vector<float>& out, double baseHz, double t60, double bend, double brightness,
                 std::size_t modes = kMembraneRatios.size()) {
  for (std::size_t k = 0; k < modes; ++k) {
    const double level = kMembraneLevels[k] * (k == 0 ? 1.0 : brightness);
    const double decay = t60 * (k == 0 ? 1.0 : 0.55 / static_cast<double>(k));
    addMode(out, kRate, {baseHz * kMembraneRatios[k], level, decay, bend, 0.03});
  }
}

void addModes(std::vector<float>& out, std::initializer_list<Mode> modes, std::size_t start = 0) {
  for (const Mode& m : modes) addMode(out, kRate, m, start);
}

// A short hard contact (stick, nail, wood on wood).
void addClick(std::vector<float>& out, NoiseRng& rng, double amp, double highpass, std::size_t start = 0) {
  addNoise(out, kRate, rng, {.amp = amp, .attack = 0.0002, .t60 = 0.006, .highpass = highpass}, start);
}

}  // namespace

SoundBuffer renderKick(double v, const KickTuning& t, std::uint32_t seed) {
  auto s = SoundBuffer::silence(t.t60 + 0.1);
  NoiseRng rng(seed);
  const double startHz = t.endHz + (t.startHz - t.endHz) * (0.6 + 0.4 * v);
  const double bend = startHz / t.endHz;
  addMode(s.left, kRate, {t.endHz, 1.0, t.t60, bend, 0.035});
  addMode(s.left, kRate, {t.endHz * 1.6, t.overtone, t.t60 * 0.25, bend, 0.02});
  // The beater: a felt thump whose top end opens up the harder it lands.
  addNoise(s.left, kRate, rng,
           {.amp = 0.3 * t.click * (0.3 + 0.7 * v), .attack = 0.0003, .t60 = 0.012,
            .lowpass = 1200.0 + 4000.0 * v});
  return s;
}

SoundBuffer renderSnare(double v, const SnareTuning& t, std::uint32_t seed) {
  auto s = SoundBuffer::silence(std::max(t.shellT60, t.wireT60) + 0.1);
  NoiseRng rng(seed);
  addMembrane(s.left, t.shellHz, t.shellT60, 1.15, 0.6 + 0.4 * v, 4);
  // Wires: bright rattling noise, longer and brighter on harder strokes.
  addNoise(s.left, kRate, rng,
           {.amp = 0.7 * t.wires * (0.5 + 0.5 * v), .attack = 0.001, .t60 = t.wireT60 * (0.7 + 0.3 * v),
            .highpass = 1800.0, .lowpass = 4500.0 + 6000.0 * v});
  addNoise(s.left, kRate, rng,
           {.amp = 0.5 * v, .attack = 0.0002, .t60 = 0.01, .lowpass = 2000.0 + 6000.0 * v});
  return s;
}

SoundBuffer renderRimclick(double v, std::uint32_t seed) {
  auto s = SoundBuffer::silence(0.25);
  NoiseRng rng(seed);
  addModes(s.left, {{1700.0, 0.6, 0.05}, {520.0, 0.5, 0.06}, {185.0, 0.3, 0.12}});
  addNoise(s.left, kRate, rng, {.amp = 0.8 + 0.4 * v, .attack = 0.0002, .t60 = 0.006, .bandpass = 3000.0, .q = 2.0});
  return s;
}

SoundBuffer renderTom(double v, const DrumTuning& t, std::uint32_t seed) {
  auto s = SoundBuffer::silence(t.t60 + 0.1);
  NoiseRng rng(seed);
  addMembrane(s.left, t.baseHz, t.t60, t.bend, 0.5 + 0.5 * v);
  addNoise(s.left, kRate, rng,
           {.amp = t.attackNoise * (0.3 + 0.7 * v), .attack = 0.0002, .t60 = 0.02,
            .lowpass = t.attackLowpass * (0.5 + 0.5 * v)});
  return s;
}

SoundBuffer renderHat(double v, HatKind kind, std::uint32_t seed) {
  double t60 = 0.07 + 0.05 * v;
  double highpass = 7000.0;
  if (kind == HatKind::Open) t60 = 0.6 + 0.5 * v;
  if (kind == HatKind::Foot) {
    t60 = 0.06;
    highpass = 5500.0;
  }
  auto s = SoundBuffer::silence(t60 + 0.05);
  NoiseRng rng(seed);
  addMetal(s.left, kRate, {.freqs = kHatMetalHz, .amp = 1.0, .t60 = t60, .highpass = highpass, .stages = 3});
  addNoise(s.left, kRate, rng,
           {.amp = 0.25, .attack = 0.0003, .t60 = t60 * 0.8, .highpass = highpass + 1000.0,
            .lowpass = 9000.0 + 9000.0 * v, .stages = 2});
  return s;
}

SoundBuffer renderCymbal(double v, CymbalKind kind, std::uint32_t seed) {
  const bool crash = kind == CymbalKind::Crash || kind == CymbalKind::CrashBright || kind == CymbalKind::China;
  const double t60 = crash ? (kind == CymbalKind::Crash ? 2.6 : 2.1) + 0.4 * v : 2.6;
  auto s = SoundBuffer::silence(t60 + 0.6, crash);
  NoiseRng rng(seed);
  auto render = [&](std::vector<float>& ch) {
    if (crash) {
      const double highpass = kind == CymbalKind::CrashBright ? 3500.0 : 2500.0;
      addNoise(ch, kRate, rng,
               {.amp = 0.8, .attack = 0.004, .t60 = t60, .highpass = highpass,
                .lowpass = 7000.0 + 8000.0 * v, .stages = 2});
      addPartials(ch, kRate, rng, {.count = 60, .lowHz = 800.0, .highHz = 12000.0, .amp = 0.6, .t60 = t60 * 0.8});
      if (kind == CymbalKind::China) {
        addNoise(ch, kRate, rng, {.amp = 0.6, .attack = 0.003, .t60 = t60 * 0.7, .bandpass = 3500.0, .q = 1.5});
        // The upturned edge of a china rattles: fold the sound into a soft clip.
        for (float& x : ch) x = static_cast<float>(std::tanh(3.0 * x) / 3.0);
      }
    } else {
      const double bell = kind == CymbalKind::RideBell ? 1.0 : 0.2;
      for (std::size_t k = 0; k < kRideBellHz.size(); ++k)
        addMode(ch, kRate, {kRideBellHz[k], bell * kRideBellLevels[k], 2.2 - 0.25 * static_cast<double>(k)});
      addPartials(ch, kRate, rng, {.count = 50, .lowHz = 350.0, .highHz = 9000.0, .amp = 1.0 - 0.4 * bell, .t60 = 3.0});
      addNoise(ch, kRate, rng,
               {.amp = 0.2 * (0.5 + 0.5 * v), .attack = 0.002, .t60 = 2.0, .highpass = 4000.0,
                .lowpass = 12000.0, .stages = 2});
      addNoise(ch, kRate, rng, {.amp = 0.3 * v, .attack = 0.0002, .t60 = 0.02, .bandpass = 5000.0, .q = 1.0});
    }
  };
  render(s.left);
  if (s.stereo()) render(s.right);  // its own noise and partials: a wide, natural image
  return s;
}

SoundBuffer renderCowbell(double v, std::uint32_t seed) {
  auto s = SoundBuffer::silence(0.7);
  NoiseRng rng(seed);
  for (std::size_t k = 0; k < kCowbellHz.size(); ++k) {
    const double level = kCowbellLevels[k] * (k < 2 ? 1.0 : 0.4 + 0.6 * v);
    addMode(s.left, kRate, {kCowbellHz[k], level, 0.55 - 0.07 * static_cast<double>(k)});
  }
  addNoise(s.left, kRate, rng, {.amp = 0.5 * v, .attack = 0.0002, .t60 = 0.008, .bandpass = 2500.0, .q = 1.0});
  return s;
}

SoundBuffer renderTimpani(double baseHz, std::uint32_t seed) {
  auto s = SoundBuffer::silence(3.4);
  NoiseRng rng(seed);
  for (std::size_t k = 0; k < kTimpaniRatios.size(); ++k)
    addMode(s.left, kRate, {baseHz * kTimpaniRatios[k], kTimpaniLevels[k], kTimpaniT60[k], 1.03, 0.05});
  // Felt mallet: a soft low thump before the head blooms.
  addNoise(s.left, kRate, rng, {.amp = 0.5, .attack = 0.001, .t60 = 0.05, .lowpass = 1500.0});
  return s;
}

SoundBuffer renderHandDrum(const DrumTuning& t, double slap, std::uint32_t seed) {
  auto s = SoundBuffer::silence(t.t60 + 0.1);
  NoiseRng rng(seed);
  addMembrane(s.left, t.baseHz, t.t60, t.bend, 0.6, 4);
  addNoise(s.left, kRate, rng,
           {.amp = t.attackNoise, .attack = 0.0005, .t60 = 0.015, .lowpass = t.attackLowpass});
  // Slap: the fingers smack the head edge, a bright splash on top of the tone.
  addNoise(s.left, kRate, rng,
           {.amp = slap, .attack = 0.0003, .t60 = 0.04, .highpass = 1500.0, .lowpass = 6000.0});
  return s;
}

SoundBuffer renderDarbukaTak(std::uint32_t seed) {
  auto s = SoundBuffer::silence(0.3);
  NoiseRng rng(seed);
  addModes(s.left, {{950.0, 1.0, 0.12}, {1650.0, 0.6, 0.09}, {2450.0, 0.4, 0.07}, {3700.0, 0.3, 0.05}});
  addClick(s.left, rng, 1.2, 2000.0);
  return s;
}

SoundBuffer renderCajon(std::uint32_t seed) {
  auto s = SoundBuffer::silence(0.5);
  NoiseRng rng(seed);
  addModes(s.left, {{85.0, 1.0, 0.35, 1.2, 0.02}, {230.0, 0.3, 0.15}});  // the front plate, then the box
  addNoise(s.left, kRate, rng, {.amp = 0.35, .attack = 0.002, .t60 = 0.22, .bandpass = 3000.0, .q = 0.8});
  addNoise(s.left, kRate, rng, {.amp = 0.5, .attack = 0.0005, .t60 = 0.01, .lowpass = 1500.0});
  return s;
}

SoundBuffer renderClaves(std::uint32_t seed) {
  auto s = SoundBuffer::silence(0.3);
  NoiseRng rng(seed);
  addModes(s.left, {{2480.0, 1.0, 0.22}, {6700.0, 0.25, 0.07}, {4050.0, 0.1, 0.05}});
  addClick(s.left, rng, 0.3, 3000.0);
  return s;
}

SoundBuffer renderCastanets(std::uint32_t seed) {
  // Castanets close in two quick clicks: the shells never meet at once.
  constexpr double kSecondClick = 0.022;
  auto s = SoundBuffer::silence(0.15);
  NoiseRng rng(seed);
  const std::size_t onsets[2] = {0, frameAt(kSecondClick, kRate)};
  const double levels[2] = {1.0, 0.7};
  for (int c = 0; c < 2; ++c) {
    addModes(s.left, {{2150.0, levels[c], 0.045}, {3350.0, 0.6 * levels[c], 0.035}, {5200.0, 0.4 * levels[c], 0.025}},
             onsets[c]);
    addClick(s.left, rng, 0.8 * levels[c], 2500.0, onsets[c]);
  }
  return s;
}

SoundBuffer renderTambourine(std::uint32_t seed) {
  constexpr int kJingles = 14;          // pairs of zils that ring after the shake
  constexpr double kJingleSpread = 0.05;  // they hit within the first 50 ms
  auto s = SoundBuffer::silence(0.6);
  NoiseRng rng(seed);
  addMode(s.left, kRate, {280.0, 0.4, 0.12});
  addNoise(s.left, kRate, rng, {.amp = 0.3, .attack = 0.0005, .t60 = 0.01, .lowpass = 1500.0});
  for (int j = 0; j < kJingles; ++j) {
    const std::size_t at = frameAt(kJingleSpread * rng.uniform(), kRate);
    // Each zil is bent a little differently, so their partials never line up.
    addPartials(s.left, kRate, rng, {.count = 6, .lowHz = 4500.0, .highHz = 13000.0, .amp = 0.3, .t60 = 0.4, .attack = 0.0002},
                at);
    addNoise(s.left, kRate, rng, {.amp = 0.15, .attack = 0.0003, .t60 = 0.3, .highpass = 6000.0}, at);
  }
  return s;
}

SoundBuffer renderHandclap(std::uint32_t seed) {
  // Several hands never clap at once: a burst of slaps over 30 ms, the last
  // one leaving the room's tail.
  constexpr std::array<double, 4> kOnsets = {0.0, 0.008, 0.017, 0.029};
  auto s = SoundBuffer::silence(0.4);
  NoiseRng rng(seed);
  for (std::size_t k = 0; k < kOnsets.size(); ++k) {
    const bool last = k + 1 == kOnsets.size();
    const std::size_t at = frameAt(kOnsets[k], kRate);
    addNoise(s.left, kRate, rng,
             {.amp = last ? 0.8 : 1.0, .attack = 0.0003, .t60 = last ? 0.25 : 0.018, .bandpass = 1150.0, .q = 1.2}, at);
    addNoise(s.left, kRate, rng, {.amp = 0.5, .attack = 0.0003, .t60 = 0.018, .bandpass = 2400.0, .q = 1.5}, at);
  }
  return s;
}

SoundBuffer renderShaker(double attack, double t60, double lowHz, std::uint32_t seed) {
  // Seeds hitting the shell: noise with a ragged, millisecond-scale level.
  constexpr double kGrainSeconds = 0.001;
  auto s = SoundBuffer::silence(attack + t60 + 0.05);
  NoiseRng rng(seed);
  addNoise(s.left, kRate, rng,
           {.amp = 1.0, .attack = attack, .t60 = t60, .highpass = lowHz, .lowpass = 12000.0, .stages = 2});
  const std::size_t grain = frameAt(kGrainSeconds, kRate);
  double gain = 1.0;
  for (std::size_t i = 0; i < s.frames(); ++i) {
    if (i % grain == 0) gain = 0.3 + 0.7 * rng.uniform();
    s.left[i] *= static_cast<float>(gain);
  }
  return s;
}

}  // namespace tavi::factory
