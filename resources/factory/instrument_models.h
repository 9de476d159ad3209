#pragma once

#include <cstdint>

#include "resources/factory/sound_buffer.h"

namespace tavi::factory {

// Physical and spectral models of the factory instruments. `velocity` runs
// from 0 (a whisper) to 1 (as hard as it gets) and sets brightness and attack
// strength; the final level is set when the sound is finished. `seed` picks the
// noise, so two takes of one instrument differ like two real strokes.

// Shape of a kick drum: where its pitch sweep starts and lands, how long it
// rings, and how much of the beater it lets through.
struct KickTuning {
  double startHz = 140.0;
  double endHz = 52.0;
  double t60 = 0.7;
  double click = 1.0;
  double overtone = 0.25;
};

// Shape of a snare: shell pitch and ring, and how loud the wires are.
struct SnareTuning {
  double shellHz = 185.0;
  double shellT60 = 0.25;
  double wires = 1.0;
  double wireT60 = 0.35;
};

// Shape of a membrane drum struck by a stick, mallet or hand.
struct DrumTuning {
  double baseHz = 150.0;
  double t60 = 0.6;
  double bend = 1.12;
  double attackNoise = 0.4;
  double attackLowpass = 4000.0;
};

enum class HatKind { Closed, Open, Foot };
enum class CymbalKind { Ride, RideBell, Crash, CrashBright, China };

SoundBuffer renderKick(double velocity, const KickTuning& tuning, std::uint32_t seed);
SoundBuffer renderSnare(double velocity, const SnareTuning& tuning, std::uint32_t seed);
SoundBuffer renderRimclick(double velocity, std::uint32_t seed);
SoundBuffer renderTom(double velocity, const DrumTuning& tuning, std::uint32_t seed);
SoundBuffer renderHat(double velocity, HatKind kind, std::uint32_t seed);
SoundBuffer renderCymbal(double velocity, CymbalKind kind, std::uint32_t seed);
SoundBuffer renderCowbell(double velocity, std::uint32_t seed);
SoundBuffer renderTimpani(double baseHz, std::uint32_t seed);
SoundBuffer renderHandDrum(const DrumTuning& tuning, double slap, std::uint32_t seed);
SoundBuffer renderDarbukaTak(std::uint32_t seed);
SoundBuffer renderCajon(std::uint32_t seed);
SoundBuffer renderClaves(std::uint32_t seed);
SoundBuffer renderCastanets(std::uint32_t seed);
SoundBuffer renderTambourine(std::uint32_t seed);
SoundBuffer renderHandclap(std::uint32_t seed);
SoundBuffer renderShaker(double attack, double t60, double lowHz, std::uint32_t seed);

}  // namespace tavi::factory
