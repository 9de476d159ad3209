/*
 * Turns a fixed table of drum and percussion sounds into named audio files held in memory.
 * renderFactoryLibrary walks the table row by row: it renders the sound, brings it to the row's
 * peak level, then stores it whole or cuts it into a hit file and a body file. Tone and loudness
 * are set apart: the strength handed to a render function shapes the timbre, while the row's peak
 * constant decides the level of the finished file. The table holds functions to call and not
 * audio, so a sound is rendered only when the walk reaches its row.
 */
#include "resources/factory/factory_library.h"

#include <functional>

#include "resources/factory/instrument_models.h"

namespace tavi::factory {
namespace {

// Peak levels of the velocity layers: softer strokes are quieter files, so a
// kit of them plays dynamically without any gain set by hand.
constexpr float kGhost = 0.18f;
// In decibels 0.25 is about -12 dBFS, 0.35 about -9, 0.5 about -6 and 0.68 about -3.3, so
// neighbouring layers lie roughly 3 dB apart.
constexpr float kPp = 0.25f;
constexpr float kP = 0.35f;
constexpr float kMp = 0.5f;
constexpr float kF = 0.68f;
constexpr float kFf = 0.89f;  // -1 dBFS: loud, never clipping

// Crossfade between the hit and body layers of a pre-split sound.
constexpr double kSplitFadeSeconds = 0.004;

// The table fills these fields by position, so their order is part of its format. The two numbers
// in the middle would still compile if swapped, giving a wrong level and a wrong cut.
struct Recipe {
  // Stem of the file name. Keys must be unique: the generator truncates a file when it writes it,
  // so a second sound of the same name would replace the first.
  const char* key;
  float peak;
  double splitSeconds;  // 0: a complete sample, not split
  std::function<SoundBuffer()> render;
};

// Tunings of the kits. The studio kit is round and open, the rock kit
// tighter and punchier.
constexpr KickTuning kStudioKick{};
constexpr KickTuning kSeventiesKick{.startHz = 120.0, .endHz = 60.0, .t60 = 0.9, .click = 0.5, .overtone = 0.45};
// renderKick scales the sweep with velocity. At 1.0 it starts at the full 170 Hz, 2.9 times the
// landing pitch; at 0.3 it starts at 58 + 112 * 0.72, about 139 Hz, so soft strokes drop less.
constexpr KickTuning kRockKick{.startHz = 170.0, .endHz = 58.0, .t60 = 0.55, .click = 1.4, .overtone = 0.2};
constexpr SnareTuning kStudioSnare{};
// The wires are nearly muted and die in 0.1 s, which leaves the shell to ring. renderSnare takes
// the buffer length from the longer of the two decays, here 0.45 + 0.1 s.
constexpr SnareTuning kSnaresOff{.shellHz = 175.0, .shellT60 = 0.45, .wires = 0.08, .wireT60 = 0.1};
constexpr SnareTuning kRockSnare{.shellHz = 205.0, .shellT60 = 0.22, .wires = 1.2, .wireT60 = 0.3};

// Bend and attack noise keep the DrumTuning defaults; renderTom then scales the noise and its
// low-pass by velocity, so a stroke of 0.3 opens the 4000 Hz filter only to 2600 Hz.
DrumTuning tom(double hz, double t60) { return {.baseHz = hz, .t60 = t60}; }
// A duller attack than a stick's, with a smaller pitch drop. renderHandDrum has no velocity and
// uses the noise level and low-pass exactly as given here. A bend of 1.08 on a 470 Hz drum means a
// start near 508 Hz.
DrumTuning hand(double hz, double t60, double bend = 1.05) {
  return {.baseHz = hz, .t60 = t60, .bend = bend, .attackNoise = 0.5, .attackLowpass = 2500.0};
}

// Builds the table anew on each call. The last argument of each render call is the noise seed, and
// each row has its own, so layers of one drum sound like separate strokes; a new row should take
// an unused one.
std::vector<Recipe> recipes() {
  using H = HatKind;
  using C = CymbalKind;
  // Each row reads: key, peak, split time in seconds, render function. Louder layers may also
  // change the tuning: the high tom rings for 0.5, 0.55 and 0.6 s as its strokes get harder.
  return {
      // The studio kit: complete samples in velocity layers.
      {"ac_kick_p", kP, 0, [] { return renderKick(0.3, kStudioKick, 11); }},
      {"ac_kick_f", kF, 0, [] { return renderKick(0.7, kStudioKick, 12); }},
      {"ac_kick_ff", kFf, 0, [] { return renderKick(1.0, kStudioKick, 13); }},
      {"ac_kick2_p", kP, 0, [] { return renderKick(0.35, kSeventiesKick, 14); }},
      {"ac_kick2_f", kF, 0, [] { return renderKick(0.8, kSeventiesKick, 15); }},
      {"ac_snare_ghost", kGhost, 0, [] { return renderSnare(0.1, kStudioSnare, 21); }},
      {"ac_snare_mp", kMp, 0, [] { return renderSnare(0.45, kStudioSnare, 22); }},
      {"ac_snare_f", kF, 0, [] { return renderSnare(0.75, kStudioSnare, 23); }},
      {"ac_snare_ff", kFf, 0, [] { return renderSnare(1.0, kStudioSnare, 24); }},
      {"ac_snare_stick", kMp, 0, [] { return renderRimclick(0.6, 25); }},
      {"ac_snoff_p", kP, 0, [] { return renderSnare(0.35, kSnaresOff, 26); }},
      {"ac_snoff_f", kF, 0, [] { return renderSnare(0.8, kSnaresOff, 27); }},
      {"ac_hitom_p", kP, 0, [] { return renderTom(0.3, tom(190.0, 0.5), 31); }},
      {"ac_hitom_f", kF, 0, [] { return renderTom(0.7, tom(190.0, 0.55), 32); }},
      {"ac_hitom_ff", kFf, 0, [] { return renderTom(1.0, tom(190.0, 0.6), 33); }},
      {"ac_lotom_pp", kPp, 0, [] { return renderTom(0.15, tom(98.0, 0.7), 34); }},
      {"ac_lotom_mp", kMp, 0, [] { return renderTom(0.5, tom(98.0, 0.8), 35); }},
      {"ac_lotom_ff", kFf, 0, [] { return renderTom(1.0, tom(98.0, 0.9), 36); }},
      {"ac_hhcl_p", kP, 0, [] { return renderHat(0.3, H::Closed, 41); }},
      {"ac_hhcl_f", kF, 0, [] { return renderHat(0.8, H::Closed, 42); }},
      {"ac_hhop_p", kP, 0, [] { return renderHat(0.3, H::Open, 43); }},
      {"ac_hhop_f", kF, 0, [] { return renderHat(0.7, H::Open, 44); }},
      {"ac_hhop_ff", kFf, 0, [] { return renderHat(1.0, H::Open, 45); }},
      {"ac_hhfoot", kMp, 0, [] { return renderHat(0.5, H::Foot, 46); }},
      {"ac_ride_mp", kMp, 0, [] { return renderCymbal(0.5, C::Ride, 51); }},
      {"ac_ride_ff", kFf, 0, [] { return renderCymbal(1.0, C::Ride, 52); }},
      {"ac_ride_bell", kF, 0, [] { return renderCymbal(0.8, C::RideBell, 53); }},
      {"ac_crash_p", kP, 0, [] { return renderCymbal(0.3, C::Crash, 54); }},
      {"ac_crash_ff", kFf, 0, [] { return renderCymbal(1.0, C::Crash, 55); }},
      {"ac_crash2_ff", kFf, 0, [] { return renderCymbal(1.0, C::CrashBright, 56); }},
      {"ac_cow_p", kP, 0, [] { return renderCowbell(0.3, 61); }},
      {"ac_cow_mp", kMp, 0, [] { return renderCowbell(0.6, 62); }},
      {"ac_cow_ff", kFf, 0, [] { return renderCowbell(1.0, 63); }},
      // Timpani: three kettles, each split into its mallet stroke and its bloom.
      {"tp_low", kFf, 0.07, [] { return renderTimpani(98.0, 71); }},
      {"tp_mid", kFf, 0.07, [] { return renderTimpani(131.0, 72); }},
      {"tp_high", kFf, 0.07, [] { return renderTimpani(175.0, 73); }},
      // Hand and small percussion.
      {"wp_conga", kF, 0.03, [] { return renderHandDrum(hand(200.0, 0.55), 0.2, 81); }},
      {"wp_conga_hi", kF, 0.03, [] { return renderHandDrum(hand(265.0, 0.45), 0.3, 82); }},
      {"wp_conga_lo", kF, 0.03, [] { return renderHandDrum(hand(160.0, 0.7), 0.15, 83); }},
      {"wp_conga_mute", kF, 0.02, [] { return renderHandDrum(hand(210.0, 0.12), 0.5, 84); }},
      {"wp_bongo_hi", kF, 0.025, [] { return renderHandDrum(hand(470.0, 0.28, 1.08), 0.35, 85); }},
      {"wp_bongo_lo", kF, 0.025, [] { return renderHandDrum(hand(340.0, 0.35, 1.08), 0.3, 86); }},
      {"wp_darbuka_doom", kFf, 0.035, [] { return renderHandDrum(hand(95.0, 0.9, 1.06), 0.05, 87); }},
      {"wp_darbuka_tak", kF, 0.015, [] { return renderDarbukaTak(88); }},
      {"wp_cajon", kFf, 0.035, [] { return renderCajon(89); }},
      {"wp_claves", kF, 0.01, [] { return renderClaves(90); }},
      {"wp_castanets", kF, 0.03, [] { return renderCastanets(91); }},
      {"wp_tambourine", kF, 0.05, [] { return renderTambourine(92); }},
      {"wp_handclap", kF, 0.04, [] { return renderHandclap(93); }},
      {"wp_maracas", kF, 0.04, [] { return renderShaker(0.012, 0.14, 3500.0, 94); }},
      {"wp_shaker", kF, 0.06, [] { return renderShaker(0.035, 0.22, 4500.0, 95); }},
      // The rock kit, pre-split into hit and body.
      {"bv_kick_p", kP, 0.045, [] { return renderKick(0.3, kRockKick, 101); }},
      {"bv_kick_f", kF, 0.045, [] { return renderKick(0.7, kRockKick, 102); }},
      {"bv_kick_ff", kFf, 0.045, [] { return renderKick(1.0, kRockKick, 103); }},
      {"bv_snare_ghost", kGhost, 0.03, [] { return renderSnare(0.1, kRockSnare, 104); }},
      {"bv_snare_mp", kMp, 0.03, [] { return renderSnare(0.45, kRockSnare, 105); }},
      {"bv_snare_f", kF, 0.03, [] { return renderSnare(0.75, kRockSnare, 106); }},
      {"bv_snare_ff", kFf, 0.03, [] { return renderSnare(1.0, kRockSnare, 107); }},
      {"bv_snare_rest", kMp, 0.012, [] { return renderRimclick(0.7, 108); }},
      {"bv_hhcl_p", kP, 0.012, [] { return renderHat(0.3, H::Closed, 109); }},
      {"bv_hhcl_f", kF, 0.012, [] { return renderHat(0.8, H::Closed, 110); }},
      {"bv_hhop_p", kP, 0.02, [] { return renderHat(0.3, H::Open, 111); }},
      {"bv_hhop_f", kF, 0.02, [] { return renderHat(0.8, H::Open, 112); }},
      {"bv_tom_hi", kF, 0.04, [] { return renderTom(0.8, tom(165.0, 0.55), 113); }},
      {"bv_tom_lo", kF, 0.04, [] { return renderTom(0.8, tom(88.0, 0.85), 114); }},
      {"bv_ride", kF, 0.03, [] { return renderCymbal(0.7, C::Ride, 115); }},
      {"bv_crash", kFf, 0.05, [] { return renderCymbal(1.0, C::CrashBright, 116); }},
      {"bv_china", kFf, 0.05, [] { return renderCymbal(1.0, C::China, 117); }},
  };
}

}  // namespace

// The result follows the table's order, with a hit placed directly before its body.
std::vector<FactoryFile> renderFactoryLibrary() {
  std::vector<FactoryFile> files;
  for (const Recipe& r : recipes()) {
    SoundBuffer sound = r.render();
    // The level is set before the cut, so the peak belongs to the whole sound. Finishing the two
    // layers one by one would set each to the peak and lose the balance between them.
    finishSound(sound, r.peak);
    const std::string key = r.key;
    // ac_kick_p has a split time of 0 and gives just ac_kick_p.wav; tp_low has 0.07 and goes on to
    // give tp_low_hit.wav and tp_low_body.wav.
    if (r.splitSeconds <= 0.0) {
      // The audio is moved into the list, so sound must not be read after this; the continue sees
      // to that.
      files.push_back({key + ".wav", std::move(sound)});
      continue;
    }
    // The shortest split time in the table is 0.01 s, which leaves room for the 4 ms fade. Keep
    // new rows above the fade length as well.
    SplitLayers layers = splitSound(sound, r.splitSeconds, kSplitFadeSeconds);
    files.push_back({key + "_hit.wav", std::move(layers.hit)});
    files.push_back({key + "_body.wav", std::move(layers.body)});
  }
  return files;
}

}  // namespace tavi::factory
