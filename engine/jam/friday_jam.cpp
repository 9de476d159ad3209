#include "engine/jam/friday_jam.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/model/machine_kind.h"

namespace tavi::tm {

namespace {

constexpr int leadA = 0;
constexpr int leadB = 1;
constexpr int bass = 2;
constexpr int arpeggio = 3;

constexpr int stepsPerBar = 16;
constexpr int barsPerLoop = 4;
constexpr double fallbackSampleRate = 44100.0;
constexpr double fallbackTempo = 120.0;  // below the slowest tempo the jam can sound, it plays at this
constexpr double slowestTempo = 20.0;

// Note lengths, in steps, for the decay of each part, and the shortest and longest decays that keep very fast or very
// slow tempos musical.
constexpr double bassDecaySteps = 6.0;
constexpr double arpeggioDecaySteps = 4.0;
constexpr double leadDecaySteps = 1.6;
constexpr double bassShortest = 0.02;
constexpr double arpeggioShortest = 0.05;
constexpr double leadShortest = 0.02;
constexpr double longestDecay = 3.0;

constexpr float bassVelocity = 1.0f;
constexpr float arpeggioVelocity = 0.55f;
constexpr float leadVelocity = 0.9f;

// The two lead voices sit 0.6 % either side of the note: a chip-style chorus.
constexpr double leadDetuneDown = 0.994;
constexpr double leadDetuneUp = 1.006;

// Vibrato of the lead: 6.5 Hz, 32 cents deep, fading in over the first 50 ms.
constexpr double vibratoHz = 6.5;
constexpr double vibratoCents = 32.0;
constexpr double vibratoFadeInSeconds = 0.05;

// Chunks bound how often the vibrato moves: about 1 ms at 48 kHz.
constexpr int chunkFrames = 48;

// Mix gains, in voice order; the jam sits under the groove.
constexpr std::array<float, FridayJam::voiceCount> voiceGain = {0.13f, 0.13f, 0.28f, 0.16f};
// The lead first, then the arpeggio, then the bass.
constexpr std::array<int, FridayJam::voiceCount> mixOrder = {leadA, leadB, arpeggio, bass};

struct Preset {
  float wave1;
  float wave2;
  float cutoff;
  float reso;
  float envAmt;  // negative: keep the table's default
  float level;
};
constexpr float keepDefault = -1.0f;
constexpr std::array<Preset, FridayJam::voiceCount> presets = {{
    {1.0f, 1.0f, 9000.0f, 0.15f, 0.2f, 0.6f},        // lead A: pulse
    {1.0f, 1.0f, 9000.0f, 0.15f, 0.2f, 0.6f},        // lead B: pulse
    {0.0f, 0.0f, 1400.0f, 0.25f, 0.4f, 0.8f},        // bass: saw
    {2.0f, 2.0f, 4000.0f, 0.1f, keepDefault, 0.6f},  // arpeggio: triangle
}};

// A minor, F major, C major, G major: one chord per bar.
struct Bar {
  std::int32_t bassNote;
  std::array<std::int32_t, 3> arpeggio;
  std::array<std::int32_t, 3> chordTones;  // pitch classes
};
constexpr std::array<Bar, barsPerLoop> bars = {{
    {45, {69, 72, 76}, {9, 0, 4}},
    {41, {65, 69, 72}, {5, 9, 0}},
    {48, {60, 64, 67}, {0, 4, 7}},
    {43, {67, 71, 74}, {7, 11, 2}},
}};

constexpr std::array<std::uint8_t, stepsPerBar> leadRhythm = {1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1};

// A natural minor, over the lead's range.
constexpr std::array<std::int32_t, 7> scalePitchClasses = {9, 11, 0, 2, 4, 5, 7};
constexpr std::int32_t lowestLeadNote = 74;
constexpr std::int32_t highestLeadNote = 89;
constexpr std::int32_t fallbackLeadNote = 81;
// The lead names its notes an octave above where it plays them: 81 sounds at 440 Hz.
constexpr std::int32_t leadReferenceNote = 81;
constexpr std::size_t maxLeadCandidates = 32;

constexpr double concertA = 440.0;
constexpr std::int32_t concertANote = 69;

double noteFrequency(std::int32_t note, std::int32_t reference) noexcept {
  return concertA * std::exp2(static_cast<double>(note - reference) / 12.0);
}

void setParam(Voice& voice, int param, double value) noexcept {
  voice.params.rows[0][param] = static_cast<float>(value);
}

bool isChordTone(std::int32_t note, const Bar& bar) noexcept {
  const std::int32_t pc = note % 12;
  return std::find(bar.chordTones.begin(), bar.chordTones.end(), pc) != bar.chordTones.end();
}

// Whether rendering `voice` can add anything: a note, a fade, a reversed note or a ringing tail.
bool isSounding(const Voice& voice) noexcept {
  return voice.chokeFading != 0 || voice.reverseRequested != 0 || voice.reversePlaying != 0 ||
         voice.reverseDeclickLeft != 0.0f || voice.reverseDeclickRight != 0.0f || voice.chain.ringing != 0 ||
         (voice.machineDone == 0 && voice.activeMachine().isActive());
}

}  // namespace

void FridayJam::prepare(double rate, int blockSize) {
  sampleRate = rate > 0.0 ? rate : fallbackSampleRate;
  scratch.assign(static_cast<std::size_t>(std::max(blockSize, 1)), 0.0f);
  for (int v = 0; v < voiceCount; ++v) {
    Voice& voice = voices[static_cast<std::size_t>(v)];
    const Preset& p = presets[static_cast<std::size_t>(v)];
    voice.prepare(sampleRate);
    voice.selectMachine(static_cast<std::uint8_t>(MachineKind::Va));
    setParam(voice, VaMachine::paramWave1, p.wave1);
    setParam(voice, VaMachine::paramWave2, p.wave2);
    setParam(voice, VaMachine::paramCutoff, p.cutoff);
    setParam(voice, VaMachine::paramReso, p.reso);
    if (p.envAmt != keepDefault) setParam(voice, VaMachine::paramEnvAmt, p.envAmt);
    setParam(voice, VaMachine::paramLevel, p.level);
  }
  leadScale.clear();
  for (std::int32_t n = lowestLeadNote; n <= highestLeadNote; ++n) {
    if (std::find(scalePitchClasses.begin(), scalePitchClasses.end(), n % 12) != scalePitchClasses.end()) {
      leadScale.push_back(n);
    }
  }
}

void FridayJam::render(float* left, float* right, int frames, double bpm, bool gate) noexcept {
  if (!gate) {
    // The voices are left as they are, so a tail resumes when the gate opens again.
    running = 0;
    return;
  }
  // Unprepared, there is no scratch to render into and the voices play no VA.
  if (scratch.empty()) return;
  if (running == 0) {
    stepIndex = 0;
    stepCountdown = 0.0;
    rngState = rngSeed;
    running = 1;
  }
  // A tempo that is not a number would stall the pattern; play it at the fallback.
  const double beatsPerMinute = std::isfinite(bpm) && bpm >= slowestTempo ? bpm : fallbackTempo;
  samplesPerStep = sampleRate * 60.0 / beatsPerMinute * 0.25;

  int pos = 0;
  while (pos < frames) {
    if (stepCountdown < 1.0) {
      chooseStepNotes(stepIndex);
      ++stepIndex;
      stepCountdown += samplesPerStep;
    }
    // Never 0, so every pass moves on even when the countdown falls short of a frame.
    const int n = std::max(1, static_cast<int>(std::min(static_cast<double>(frames - pos), stepCountdown)));
    mixVoices(left + pos, right + pos, n);
    pos += n;
    stepCountdown -= n;
  }
}

void FridayJam::chooseStepNotes(std::uint32_t step) noexcept {
  const int i = static_cast<int>(step % stepsPerBar);
  const int b = static_cast<int>((step / stepsPerBar) % barsPerLoop);
  const Bar& bar = bars[static_cast<std::size_t>(b)];
  const double stepSeconds = samplesPerStep / sampleRate;

  if (i == 0 || i == 8) {
    Voice& v = voices[bass];
    setParam(v, VaMachine::paramTune, noteFrequency(bar.bassNote, concertANote));
    setParam(v, VaMachine::paramDecay, std::clamp(bassDecaySteps * stepSeconds, bassShortest, longestDecay));
    v.startNote(0.0f, bassVelocity);
  }
  if (i % 2 == 0) {
    Voice& v = voices[arpeggio];
    const std::int32_t note = bar.arpeggio[static_cast<std::size_t>((i / 2) % 3)];
    setParam(v, VaMachine::paramTune, noteFrequency(note, concertANote));
    setParam(v, VaMachine::paramDecay, std::clamp(arpeggioDecaySteps * stepSeconds, arpeggioShortest, longestDecay));
    v.startNote(0.0f, arpeggioVelocity);
  }
  if (leadRhythm[static_cast<std::size_t>(i)] != 0) {
    const std::int32_t note = pickLeadNote(i, b);
    leadFrequency = noteFrequency(note, leadReferenceNote);
    leadAge = 0;
    const double decay = std::clamp(leadDecaySteps * stepSeconds, leadShortest, longestDecay);
    setParam(voices[leadA], VaMachine::paramDecay, decay);
    setParam(voices[leadB], VaMachine::paramDecay, decay);
    setParam(voices[leadA], VaMachine::paramTune, leadFrequency * leadDetuneDown);
    setParam(voices[leadB], VaMachine::paramTune, leadFrequency * leadDetuneUp);
    voices[leadA].startNote(0.0f, leadVelocity);
    voices[leadB].startNote(0.0f, leadVelocity);
  }
}

std::int32_t FridayJam::pickLeadNote(int patternStep, int bar) noexcept {
  if (leadScale.empty()) return fallbackLeadNote;
  // On the beats the lead lands on a tone of the bar's chord; between them it may use the whole scale.
  const bool onBeat = patternStep % 4 == 0;
  std::array<std::int32_t, maxLeadCandidates> candidates{};
  std::size_t count = 0;
  for (const std::int32_t note : leadScale) {
    if (count == maxLeadCandidates) break;
    if (onBeat && !isChordTone(note, bars[static_cast<std::size_t>(bar)])) continue;
    candidates[count++] = note;
  }
  if (count == 0) return leadScale.front();
  std::uint32_t x = rngState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rngState = x;
  return candidates[x % count];
}

void FridayJam::applyVibrato() noexcept {
  const double t = leadAge / sampleRate;
  const double depth = std::clamp(t / vibratoFadeInSeconds, 0.0, 1.0);
  const double cents = std::sin(2.0 * std::numbers::pi * vibratoHz * t) * depth * vibratoCents;
  const double factor = std::exp2(cents / 1200.0);
  setParam(voices[leadA], VaMachine::paramTune, leadFrequency * leadDetuneDown * factor);
  setParam(voices[leadB], VaMachine::paramTune, leadFrequency * leadDetuneUp * factor);
}

void FridayJam::mixVoices(float* left, float* right, int frames) noexcept {
  // A scratch smaller than a chunk (a tiny prepared block) only makes the chunks smaller.
  const int chunkLimit = std::min(chunkFrames, static_cast<int>(scratch.size()));
  if (chunkLimit < 1) return;
  float* buffer = scratch.data();
  for (int start = 0; start < frames;) {
    const int chunk = std::min(chunkLimit, frames - start);
    if (leadFrequency > 0.0) applyVibrato();
    for (const int v : mixOrder) {
      Voice& voice = voices[static_cast<std::size_t>(v)];
      if (!isSounding(voice)) continue;
      std::fill(buffer, buffer + chunk, 0.0f);
      voice.renderMono(buffer, chunk);
      const float gain = voiceGain[static_cast<std::size_t>(v)];
      for (int n = 0; n < chunk; ++n) {
        const float x = buffer[n] * gain;
        left[start + n] += x;
        right[start + n] += x;
      }
    }
    leadAge += chunk;
    start += chunk;
  }
}

}  // namespace tavi::tm
