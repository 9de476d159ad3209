#pragma once

#include <array>
#include <cstdint>

#include "engine/dsp/core/block_inputs.h"
#include "engine/dsp/core/param_layers.h"
#include "engine/dsp/core/run_carry.h"
#include "engine/dsp/drum/drum_comb.h"
#include "engine/dsp/drum/pink_filter.h"
#include "engine/dsp/maths/decay_factor.h"
#include "engine/dsp/maths/drum_svf.h"
#include "engine/dsp/maths/xorshift32.h"
#include "engine/model/sample_table.h"

namespace tavi::tm {

class LoneBurstRider;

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
  // 2 on every frame, so a run is taken in two halves: drawBoth takes both
  // layers' draws and envelope steps frame by frame exactly as sample()
  // would; filterDrawn then runs each layer's filters over the whole run at
  // once. The outputs are those of sample(), to the bit.

  static constexpr int runFrames = 64;

  // One layer's draws for a run.
  struct Drawn {
    int live = 0;  // frames 0 .. live - 1 sound; the layer is silent after (a decay only falls)
    float mid[runFrames];
    float side[runFrames];
    float envelope[runFrames];  // the envelope the frame is heard at
    float gain[runFrames];      // noise burst attack gain
    std::uint32_t midDraws[runFrames];  // the generators' raw draws, made noise in one pass
    std::uint32_t sideDraws[runFrames];
  };

  // True when the layer can be run in two halves: silent, a click, a noise burst or hiss.
  bool drawsInRuns() const noexcept { return inert() || type == typeClick || type == typeNoiseBurst || type == typeHiss; }
  // The draws and envelope steps of both layers (both drawsInRuns()) for
  // frames 0 .. count - 1 of a run, `stereo` as sample() with left and
  // right. Stops after the first frame at which neither layer sounds any
  // more and `bodySounding` is false, and says so in `ends`. Returns the
  // frames taken.
  static int drawBoth(DrumExciterLayer* const* layers, const Shared& shared, Drawn* drawn, int count, bool stereo,
                      const bool* bodySounding, bool& ends) noexcept;
  // Both layers' mono outputs of frames 0 .. count - 1 into `mono`, and with
  // `left` and `right` (null for mono, else one row per layer) their two
  // sides, from what drawBoth drew. Where both are bursts or hiss, their
  // filters share one pass over the frames both sound.
  static void filterBoth(DrumExciterLayer* const* layers, const Drawn* drawn, int count, float* const* mono,
                         float* const* left, float* const* right) noexcept;

  // True when this layer is a noise burst that plays: it draws on every
  // frame, whatever its envelope.
  bool playsBurst() const noexcept { return type == typeNoiseBurst && !(block.level <= 0.0f); }
  // The whole of a run for a playing burst heard in the centre alone, the
  // other layer inert: draws, envelope, band filter and level frame by frame,
  // each frame handed to `frame(i, value)` at once, so that what the machine
  // does with it runs beside the filter instead of after it. The values, the
  // states and the end are those of drawBoth, filterBoth and the mix, to the
  // bit. `frame` is copied into the run's locals, so that its own state (the
  // mix's DC blocker) need not go through memory on every frame, and is
  // assigned back at the end. Returns the frames taken.
  template <class Frame>
  int burstRun(const Shared& shared, int count, const bool* bodySounding, bool& ends, Frame& frame) noexcept {
    return burstRunOn(shared, count, count, count, RunCarry{}, bodySounding, ends, frame);
  }
  // burstRun over `first` frames, then `blockFrames` more each time `carry`
  // sets up the next block, while the burst goes on and the frames stay
  // within `most` (at most 64). The new blocks may retune the band filter
  // and change the levels, not the decay.
  template <class Frame>
  int burstRunOn(const Shared& shared, int first, int blockFrames, int most, const RunCarry& carry,
                 const bool* bodySounding, bool& ends, Frame& frame) noexcept;

  // burstRun's frames, without the frame callback, taken in another run's
  // frame-by-frame loop (the body's), whose frames may number up to `most`:
  // the rider writes each frame's value to `out`. takeBack() ends the ride.
  LoneBurstRider rider(const Shared& shared, int most, float* out) noexcept;
  void takeBack(const LoneBurstRider& rider, const Shared& shared) noexcept;

  // A layer's centre and side after its filters, before level and width.
  struct Filtered {
    float centre[runFrames];
    float side[runFrames];
  };

 private:
  // The filters over frames from .. to - 1 of a run into `f`.
  void filterRange(const Drawn& drawn, int from, int to, bool stereo, Filtered& f) noexcept;
  // The hiss colouring of frames from .. to - 1 of `in` into `out`.
  void colourRange(const float* in, float* out, int from, int to, PinkFilter& pink, DrumComb& comb) const noexcept;
  // Level and width over frames 0 .. count - 1, zeros where the layer is silent.
  void mixFiltered(const Drawn& drawn, const Filtered& f, int count, float* mono, float* left,
                   float* right) const noexcept;
  void clearRunningState() noexcept;
  // A noise burst's centre filter from this block's tone and `aux1` (the Q).
  void tuneBurst(float aux1, double rate) noexcept;
  // The side filter takes the centre's tuning.
  void tuneSide() noexcept;
  // One step of the noise burst's `envelope`: the attack up to 1 (then
  // `done`), then the decay. Returns the frame's gain (the attack's boost
  // while it rises). Settle false leaves the decay's settling out (see
  // decayedIf).
  template <bool Settle = true>
  static float stepBurst(float& envelope, std::uint32_t& done, const Block& b) noexcept;
  // One frame of a playing burst heard in the centre alone: the draw, the
  // envelope's step, the band filter and the level.
  template <bool Settle>
  static float burstFrame(float& envelope, std::uint32_t& done, std::uint32_t& noise, DrumSvf& filter,
                          const Block& b) noexcept {
    const float x = noiseFromDraw(xorshift32(noise));
    const float gain = stepBurst<Settle>(envelope, done, b);
    const float band = filter.tickDriven(x).bp;
    return envelope * band * gain * b.level;
  }
  // True when the note ends at a burst frame: the body silent after it and the burst spent.
  static bool burstEnds(float envelope, std::uint32_t done, bool bodySounding) noexcept {
    return !bodySounding && !(envelope > silence || done == 0);
  }

  BlockInputs<8> blockInputs;  // type, level, tone, decay, aux1, aux2, rev, width
  BlockInputs<1> decayInputs;  // decay

  friend class LoneBurstRider;
};

// A lone burst's frames riding in another loop: what burstRun does frame by
// frame, the same values and states to the bit, for a loop that already
// waits on its own frame before (the body's run), so that the two waits
// overlap. A copy in the loop's locals takes the steps; the layer takes the
// state back at the end.
class LoneBurstRider {
 public:
  bool ends = false;  // the note ended at frame taken - 1
  int taken = 0;      // frames stepped; set by finish() when the note goes on

  // Frame `i` (0, 1, 2 ... in order) into out[i], `bodySounding` whether
  // the body still sounds after it. Nothing once the note has ended.
  [[gnu::always_inline]] void step(int i, bool bodySounding) noexcept {
    if (ends) return;
    const DrumExciterLayer::Block& b = *block_;
    out_[i] = settles_ ? DrumExciterLayer::burstFrame<true>(level_, attackDone_, noise_, filter_, b)
                       : DrumExciterLayer::burstFrame<false>(level_, attackDone_, noise_, filter_, b);
    if (DrumExciterLayer::burstEnds(level_, attackDone_, bodySounding)) {
      ends = true;
      taken = i + 1;
    }
  }

  // After the loop's `count` frames.
  void finish(int count) noexcept {
    if (!ends) taken = count;
  }

 private:
  friend struct DrumExciterLayer;
  const DrumExciterLayer::Block* block_ = nullptr;
  float* out_ = nullptr;
  float level_ = 0.0f;
  std::uint32_t attackDone_ = 0;
  std::uint32_t noise_ = 0;
  DrumSvf filter_;
  bool settles_ = true;
};

inline LoneBurstRider DrumExciterLayer::rider(const Shared& shared, int most, float* out) noexcept {
  LoneBurstRider r;
  r.block_ = &block;
  r.out_ = out;
  r.level_ = envelope;
  r.attackDone_ = done;
  r.noise_ = *shared.noiseA;
  r.filter_ = midFilter;
  // As burstRun: without the settling where no decay step of the frames can reach it.
  r.settles_ = !neverSettles(done == 0 ? 1.0f : envelope, block.decayCoef, most);
  return r;
}

inline void DrumExciterLayer::takeBack(const LoneBurstRider& rider, const Shared& shared) noexcept {
  envelope = rider.level_;
  done = rider.attackDone_;
  *shared.noiseA = rider.noise_;
  midFilter.ic1 = rider.filter_.ic1;
  midFilter.ic2 = rider.filter_.ic2;
}

template <bool Settle>
inline float DrumExciterLayer::stepBurst(float& envelope, std::uint32_t& done, const Block& b) noexcept {
  if (done != 0) {
    envelope = decayedIf<Settle>(envelope, b.decayCoef);
    return 1.0f;
  }
  envelope += b.burstAttackStep;
  if (envelope >= 1.0f) {
    envelope = 1.0f;
    done = 1;
  }
  return b.burstGain;
}

template <class Frame>
inline int DrumExciterLayer::burstRunOn(const Shared& shared, int first, int blockFrames, int most,
                                        const RunCarry& carry, const bool* bodySounding, bool& ends,
                                        Frame& frame) noexcept {
  const Block& b = block;
  Frame each = frame;
  // The running state in locals over the run, as drawBoth keeps it.
  float level = envelope;
  std::uint32_t attackDone = done;
  std::uint32_t noise = *shared.noiseA;
  DrumSvf filter = midFilter;
  int from = 0;
  int to = first;
  ends = false;
  const auto frames = [&]<bool Settle>() noexcept {
    for (int i = from; i < to; ++i) {
      each(i, burstFrame<Settle>(level, attackDone, noise, filter, b));
      if (burstEnds(level, attackDone, bodySounding[i])) {
        to = i + 1;
        ends = true;
        break;
      }
    }
  };
  // As drawBoth: without the settling where no decay step of the frames the
  // call may reach can reach it (the decay stays as it is).
  const bool settles = !neverSettles(attackDone == 0 ? 1.0f : level, b.decayCoef, most);
  for (;;) {
    withSettling(settles, frames);
    if (ends || carry.next == nullptr || to + blockFrames > most || !carry.next(carry.context)) break;
    // The new block's tuning; the filter's state runs on.
    filter.g = midFilter.g;
    filter.k = midFilter.k;
    filter.a1 = midFilter.a1;
    filter.a2 = midFilter.a2;
    filter.a3 = midFilter.a3;
    from = to;
    to += blockFrames;
  }
  envelope = level;
  done = attackDone;
  *shared.noiseA = noise;
  midFilter.ic1 = filter.ic1;
  midFilter.ic2 = filter.ic2;
  frame = each;
  return to;
}

inline bool DrumExciterLayer::sounding() const noexcept {
  if (type < typeClick || type > typeHiss) return false;
  // A muted layer freezes where it is; it must not hold the note open forever.
  if (block.level <= 0.0f) return false;
  if (envelope > silence) return true;
  return (type == typeNoiseBurst || type == typeClap) && done == 0;
}

}  // namespace tavi::tm
