#pragma once

#include <cstdint>

#include "engine/dsp/chain/space_room.h"
#include "engine/dsp/chain/svf.h"
#include "engine/dsp/core/param_layers.h"
#include "engine/dsp/core/param_ramp.h"

namespace tavi::tm {

// The processing every sound passes through after its machine: transient
// shaper, attack-hold-decay envelope (free or tempo-synced), drive, bit crush,
// rate reduction, two multimode filters and the space room. Parameters are the
// 22 chain rows read from the voice's layers at `base`. Idle stages are
// skipped, so a chain at its defaults passes audio through untouched.
struct VoiceChain {
  // Derives the rate-dependent coefficients, sets up the room and resets.
  void prepare(double rate) noexcept;
  // Note-start reset plus cleared filters, room and tail tracking.
  void reset() noexcept;
  // Note-start reset; filter ring and room tail of the previous note go on.
  void resetLevels() noexcept;
  // Processes a mono block in place.
  void processMono(float* buffer, int frames, const ParamLayers& params, int base) noexcept;
  // Processes a stereo block in place.
  void processStereo(float* left, float* right, int frames, const ParamLayers& params, int base) noexcept;
  // Once per control block: decides from the peaks seen whether the chain still rings.
  void updateTail() noexcept;
  // Counts `frames` of output (right null for mono) towards the control
  // block's peak, when a filter or the room can ring.
  void measureTail(const float* left, const float* right, int frames) noexcept;
  // Silences filter states and room lines, keeping every flag.
  void clearTails() noexcept;

  double sampleRate = 44100.0;
  double tempo = 120.0;  // bpm for the synced envelope; written by the voice
  float fastEnvelope = 0.0f;
  float slowEnvelope = 0.0f;
  float fastAttack = 0.0f;
  float fastRelease = 0.0f;
  float slowAttack = 0.0f;
  float slowRelease = 0.0f;
  std::int32_t ampCounter = 0;
  float ampLevel = 1.0f;
  std::uint8_t attackLatched = 0;
  float latchedAttack = 0.0f;
  float heldLeft = 0.0f;
  float heldRight = 0.0f;
  float holdCounter = 0.0f;
  double roomRate = 44100.0;
  SpaceRoom room;
  Svf filter1Left;
  Svf filter1Right;
  Svf filter2Left;
  Svf filter2Right;
  std::uint8_t filter1On = 0;
  std::uint8_t filter2On = 0;
  float lastIn1Left = 0.0f;
  float lastIn1Right = 0.0f;
  float lastIn2Left = 0.0f;
  float lastIn2Right = 0.0f;
  float driveBlend = 0.0f;
  float blendCoef = 0.0f;
  std::uint8_t firstBlock = 1;
  ParamRamp driveRamp;
  float levelCurrent = 1.0f;  // note level; drive and crush see the signal divided by it
  float levelTarget = 1.0f;
  float levelCoef = 0.0f;
  std::uint8_t ringing = 0;
  std::uint8_t hasTail = 0;
  float blockPeak = 0.0f;
  std::uint32_t blockSamples = 0;
  std::int32_t silenceCounter = 0;
  std::int32_t holdoff = 1;

 private:
  // The envelope's decay factor for the decay time it was last worked out for.
  float decayCoefTime = -1.0f;
  double decayCoefRate = 0.0;
  float decayCoefValue = 1.0f;
  // tanh of the drive as last worked out, kept across blocks: a held drive
  // would otherwise cost a tanh on every control block.
  float tanhDrive = -1.0f;
  float tanhOfDrive = 0.0f;

  template <int Channels>
  void process(float* const* channels, int frames, const ParamLayers& params, int base) noexcept;
};

}  // namespace tavi::tm
