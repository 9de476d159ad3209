#pragma once

#include <array>
#include <cstdint>

#include "engine/dsp/block_inputs.h"
#include "engine/dsp/decay_factor.h"
#include "engine/dsp/drum_comb.h"
#include "engine/dsp/drum_svf.h"
#include "engine/dsp/param_layers.h"
#include "engine/dsp/pink_filter.h"
#include "engine/dsp/xorshift32.h"
#include "engine/model/sample_table.h"

namespace tavi::tm {

// One exciter layer of the drum machine: the transient (click, knock, noise
// burst, recorded hit, clap or hiss) that is heard directly and drives the
// string body. It keeps a centre (mid) half and a side half so that the noisy
// types can be widened to stereo. Parameters are read once per block by
// beginBlock; sample() then runs with what the block fixed.
struct DrumExciterLayer {
  static constexpr float silence = 0.0001f;  // -80 dB: the layer has died away

  // Exciter types, the rounded "excN_type" values.
  enum Type : int {
    typeSilent = 0,
    typeClick = 1,
    typeKnock = 2,
    typeNoiseBurst = 3,
    typeRecordedHit = 4,
    typeClap = 5,
    typeHiss = 6,
  };

  // Parameter offsets from the layer's base index.
  enum ParamOffset : int {
    offsetType = 0,
    offsetTone,
    offsetDecay,
    offsetLevel,
    offsetAux1,
    offsetAux2,
    offsetRev,
    paramsPerLayer,
  };

  // A layer's live parameter values, in ParamOffset order.
  using Values = std::array<float, paramsPerLayer>;

  // What a layer shares with the machine during a block.
  struct Shared {
    double rate = 44100.0;
    const SampleTable* table = nullptr;
    std::uint32_t* noiseA = nullptr;  // centre noise; drawn by layer 1 before layer 2
    std::uint32_t* noiseB = nullptr;  // side noise
  };

  // Values fixed for one block from the parameters.
  struct Block {
    float level = 0.0f;
    float tone = 0.0f;
    float width = 0.0f;
    float widthNorm = 1.0f;     // 1 / sqrt(1 + width^2)
    double decayCoef = 1.0;     // per-sample envelope factor
    double decaySamples = 1.0;  // decay time in samples (clap tail)
    float lowPassCoef = 0.0f;   // click and recorded hit
    float knockBaseHz = 40.0f;
    float knockSweep = 0.0f;      // aux1 x 24: semitones at the strike
    double pitchDecayCoef = 1.0;  // knock
    double radiansPerHz = 0.0;    // knock: 2 pi / rate, multiplied per sample instead of divided
    float burstGain = 1.0f;       // noise burst attack gain
    float burstAttackStep = 1.0f;
    const SampleTableEntry* entry = nullptr;  // recorded hit, or null when nothing plays
    double hitStep = 1.0;
    double hitFadeSamples = 0.0;  // 3 ms of playback in source frames
    bool reverse = false;
    double clapSpacing = 0.0;         // samples between bursts
    double clapBurstSamples = 1.0;    // burst time constant
    std::array<float, 3> clapLeft{};  // per-burst pan gains of the side signal
    std::array<float, 3> clapRight{};
    int hissColour = 0;
  };

  int type = 0;
  float envelope = 0.0f;
  float pitchEnvelope = 0.0f;
  double phase = 0.0;
  std::uint32_t done = 0;
  DrumSvf midFilter;
  float midLowPass = 0.0f;
  double playhead = 0.0;
  PinkFilter midPink;
  DrumComb midComb;
  DrumSvf sideFilter;
  float sideLowPass = 0.0f;
  PinkFilter sidePink;
  DrumComb sideComb;
  Block block;

  // Sets up both pink filters for `rate` and clears everything; envelope 0.
  void prepare(double rate) noexcept;
  // Clears the running state for a new note; envelopes start at 1.
  void trigger() noexcept;
  // Reads the layer's parameters at `base` for one block; `type` must be set.
  void beginBlock(const ParamLayers& params, int base, float width, const Shared& shared) noexcept;
  // The same from values the machine has already read; `type` must be set.
  void beginBlock(const Values& values, float width, const Shared& shared) noexcept;
  // The layer's mono sample with the level applied. With `left` and `right`
  // (a stereo block) it also writes the two sides.
  float sample(const Shared& shared, float* left, float* right) noexcept;
  // True while the layer still makes or will make sound.
  bool sounding() const noexcept;
  // True when sample() would give 0 at once and change nothing, which stays
  // so for the rest of the block: no type, no level, or a decayed type that
  // draws no more noise.
  bool inert() const noexcept {
    if (type < typeClick || type > typeHiss || block.level <= 0.0f) return true;
    return envelope < silence && type != typeNoiseBurst && type != typeClap;
  }
  // Samples the layer is certain to keep sounding for at this block's
  // settings; 0 for the types that can stop at any moment.
  int framesSurelySounding() const noexcept;

  // --- A run of frames at a time (the noisy types) ---
  //
  // The centre noise is shared by both layers and drawn layer 1 before layer
  // 2 on every frame, so a run is taken in two halves: drawFrame, called for
  // each layer frame by frame, takes the frame's draws and envelope step
  // exactly as sample() would; filterDrawn then runs the layer's filters over
  // the whole run at once. The outputs are those of sample(), to the bit.

  static constexpr int runFrames = 64;

  // One layer's draws for a run.
  struct Drawn {
    int live = 0;  // frames 0 .. live - 1 sound; the layer is silent after (a decay only falls)
    float mid[runFrames];
    float side[runFrames];
    float envelope[runFrames];  // the envelope the frame is heard at
    float gain[runFrames];      // noise burst attack gain
  };

  // True when the layer can be run in two halves: silent, a click, a noise burst or hiss.
  bool drawsInRuns() const noexcept { return inert() || type == typeClick || type == typeNoiseBurst || type == typeHiss; }
  // Frame `n` of a run: the noise the layer draws, its envelope step; `stereo`
  // as sample() with left and right. Frames come in order from 0.
  void drawFrame(const Shared& shared, Drawn& drawn, int n, bool stereo) noexcept;
  // The layer's mono output of frames 0 .. count - 1 into `mono`, and with
  // `left` and `right` its two sides, from what drawFrame drew.
  void filterDrawn(const Drawn& drawn, int count, float* mono, float* left, float* right) noexcept;

 private:
  void clearRunningState() noexcept;
  // One step of the noise burst's envelope: the attack up to 1, then the
  // decay. Returns the frame's gain (the attack's boost while it rises).
  float stepBurst() noexcept;

  BlockInputs<8> blockInputs;  // type, level, tone, decay, aux1, aux2, rev, width
  BlockInputs<1> decayInputs;  // decay
};

// Inline: the drum machine calls these for every frame of a run.

inline float DrumExciterLayer::stepBurst() noexcept {
  const Block& b = block;
  if (done != 0) {
    envelope = decayed(envelope, b.decayCoef);
    return 1.0f;
  }
  envelope += b.burstAttackStep;
  if (envelope >= 1.0f) {
    envelope = 1.0f;
    done = 1;
  }
  return b.burstGain;
}

inline bool DrumExciterLayer::sounding() const noexcept {
  if (type < typeClick || type > typeHiss) return false;
  // A muted layer freezes where it is; it must not hold the note open forever.
  if (block.level <= 0.0f) return false;
  if (envelope > silence) return true;
  return (type == typeNoiseBurst || type == typeClap) && done == 0;
}

inline void DrumExciterLayer::drawFrame(const Shared& shared, Drawn& drawn, int n, bool stereo) noexcept {
  const Block& b = block;
  if (n == 0) drawn.live = 0;
  // The same checks as sample(), in its order: a silent frame draws nothing.
  if (type < typeClick || type > typeHiss || b.level <= 0.0f) return;
  if (envelope < silence && type != typeNoiseBurst && type != typeClap) return;
  drawn.live = n + 1;
  drawn.mid[n] = whiteNoise(*shared.noiseA);
  if (stereo && b.width > 0.0f) drawn.side[n] = whiteNoise(*shared.noiseB);
  if (type == typeNoiseBurst) {
    drawn.gain[n] = stepBurst();
    drawn.envelope[n] = envelope;
  } else {
    drawn.envelope[n] = envelope;
    envelope = decayed(envelope, b.decayCoef);
  }
}

}  // namespace tavi::tm
