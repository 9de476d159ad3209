#pragma once

#include <array>
#include <cstdint>

#include "engine/dsp/core/block_inputs.h"
#include "engine/dsp/core/machine_params.h"
#include "engine/dsp/core/param_layers.h"
#include "engine/dsp/core/run_carry.h"
#include "engine/dsp/drum/drum_distortion.h"
#include "engine/dsp/drum/drum_string.h"
#include "engine/dsp/drum/mix_tail.h"
#include "engine/dsp/drum/wavetable_bank.h"
#include "engine/dsp/maths/drum_svf.h"
#include "engine/model/sample_table.h"

namespace tavi::tm {

class LoneBurstRider;

// What rides in a body's run, done when the run returns: the `tail` of the
// mix of the run before, and a lone `burst` stepped after each frame with
// whether the body still sounds after it.
struct RunRiders {
  MixTail* tail = nullptr;
  LoneBurstRider* burst = nullptr;
};

// The tonal part of a drum note, chosen by "res_type": a swept sine, a
// two-partial shell, five modes, a recorded sample, a metallic cluster, a
// plucked string, a two-operator FM pair or a morphing wavetable. Only the
// string listens to the exciters; the others are started by the trigger.
// beginBlock reads the parameters once per block, sample() runs per sample.
struct DrumBody {
  // Body types, the rounded "res_type" values.
  enum Type : int {
    typeNone = 0,
    typeSine = 1,
    typeShell = 2,
    typeModal = 3,
    typeRecorded = 4,
    typeMetal = 5,
    typeString = 6,
    typeFm = 7,
    typeWavetable = 8,
  };

  static constexpr int modes = 5;
  static constexpr float silence = 0.0001f;  // -80 dB: the body has died away
  static constexpr int metalPartials = 6;

  // What the body shares with the machine during a block.
  struct Shared {
    double rate = 44100.0;
    float note = 60.0f;
    const SampleTable* table = nullptr;
    std::uint32_t* noiseA = nullptr;  // the metal body's noise
    const DrumDistortion* distortion = nullptr;
    bool inBodyDistortion = false;
  };

  // Values fixed for one block from the parameters.
  struct Block {
    float hz = 0.0f;
    float tone = 0.0f;
    float aux1 = 0.0f;
    float aux2 = 0.0f;
    double decayCoef = 1.0;
    double pitchDecayCoef = 1.0;
    float sweepSemitones = 0.0f;                     // sine body: aux1 x 48
    double radiansPerHz = 0.0;                       // 2 pi / rate: a per-sample multiply, not a divide
    std::array<double, metalPartials> increments{};  // radians per sample
    std::array<double, modes> modeDecay{};
    std::array<double, modes> modeSin{};  // modal: sin and cos of each mode's phase, rotated
    std::array<double, modes> modeCos{};  // per sample instead of calling sin five times
    std::array<double, modes> rotateSin{};
    std::array<double, modes> rotateCos{};
    std::array<float, modes> modeWeight{};
    const SampleTableEntry* entry = nullptr;
    double recordedStep = 1.0;
    double recordedFadeSamples = 0.0;
    bool reverse = false;
    float damping = 0.0f;           // string
    float decaySeconds = 0.0f;      // string
    const float* table0 = nullptr;  // wavetable: the two tables morphed
    const float* table1 = nullptr;
    float morph = 0.0f;
    bool detuned = false;
    double cycles0 = 0.0;  // wavetable phase increments, cycles per sample
    double cycles1 = 0.0;
  };

  int type = 0;
  std::array<double, metalPartials> phases{};
  std::array<float, modes> modeEnvelopes{};
  std::array<DrumSvf, 2> metalFilters{};
  DrumString string;
  std::uint8_t stringReady = 0;
  float envelope = 0.0f;
  float pitchEnvelope = 0.0f;
  std::int32_t holdCount = -1;
  double recordedPlayhead = 0.0;
  float recordedLowPass = 0.0f;
  Block block;

  // Sizes the string for `rate` (allocates) and clears every state.
  void prepare(double rate);
  // Starts a note: phases at 0, envelopes at their strike values.
  void trigger() noexcept;
  // Reads the body's parameters for one block; `type` must be set.
  void beginBlock(const ParamLayers& params, const Shared& shared) noexcept;
  // The same from the drum machine's live values (indexed by the drum rows).
  void beginBlock(const std::array<float, drumParamCount>& values, const Shared& shared) noexcept;
  // One body sample (before "res_level"); `input` is the exciter sum.
  float sample(float input, const Shared& shared) noexcept;
  // The same for a body known to be of type `Type` (drum_body_sample.h).
  // With `DeferShape` it returns the value before the in-body waveshaper and
  // writes to `scale` what the shaped value is to be multiplied by, so that
  // a run of samples can be shaped in one pass.
  template <int Type, bool DeferShape = false>
  float sampleAs(float input, const Shared& shared, float* scale = nullptr) noexcept;
  // The FM body over `count` frames (at most 64), as sampleAs<typeFm, true>
  // frame by frame: values before the shaper into `raw`, their levels into
  // `scale`, and whether the body still sounds after each frame into
  // `soundingAfter`. The two sines go over the run in vector lanes.
  void fmRun(float* raw, float* scale, bool* soundingAfter, int count) noexcept;
  // The same for the sine, shell and modal bodies (drum_body_runs.cpp): the
  // recurrences go frame by frame, the sines (and the sweep's 2^x) over the
  // run in vector lanes; the modal body's five modes go side by side in
  // lanes. `shaped`: the in-body shaper follows, so the modal body hands its
  // sum over normalised to the first mode's level, as sampleAs does.
  // `riders` go through their frames in these runs' own frame-by-frame loops.
  void sineRun(float* raw, float* scale, bool* soundingAfter, int count, RunRiders riders = {}) noexcept;
  void shellRun(float* raw, float* scale, bool* soundingAfter, int count, RunRiders riders = {}) noexcept;
  void modalRun(float* raw, float* scale, bool* soundingAfter, int count, bool shaped, RunRiders riders = {}) noexcept;
  // modalRun over `first` frames, then `blockFrames` more each time
  // `carry` sets up the next block, while the body sounded through the last
  // one and the frames stay within `most` (at most 64). The new blocks may
  // retune the modes and change their weights, not their decays. Returns
  // the frames rendered.
  int modalRunOn(float* raw, float* scale, bool* soundingAfter, int first, int blockFrames, int most, bool shaped,
                 const RunCarry& carry, RunRiders riders = {}) noexcept;
  // The body types that render a run of their own.
  template <int Type>
  static constexpr bool runsWhole = Type == typeSine || Type == typeShell || Type == typeModal || Type == typeFm;
  // The run of a body known to be of type `Type`, one of runsWhole; the FM
  // body finishes a `tail` before its run and takes no burst.
  template <int Type>
  void runAs(float* raw, float* scale, bool* soundingAfter, int count, bool shaped, RunRiders riders = {}) noexcept {
    if constexpr (Type == typeSine) {
      sineRun(raw, scale, soundingAfter, count, riders);
    } else if constexpr (Type == typeShell) {
      shellRun(raw, scale, soundingAfter, count, riders);
    } else if constexpr (Type == typeModal) {
      modalRun(raw, scale, soundingAfter, count, shaped, riders);
    } else {
      static_assert(Type == typeFm);
      MixTailSteps(riders.tail).finish(0);
      fmRun(raw, scale, soundingAfter, count);
    }
  }
  // The body types whose runs take a burst.
  template <int Type>
  static constexpr bool carriesBurst = Type == typeSine || Type == typeShell || Type == typeModal;
  // True while the body is still audible. Inline: the drum loops ask every sample.
  bool sounding() const noexcept {
    if (type < typeSine || type > typeWavetable) return false;
    return (type == typeModal ? modeEnvelopes[0] : envelope) > silence;
  }
  // Samples the body is certain to stay audible for at this block's settings;
  // 0 for the bodies that can stop at any moment.
  int framesSurelySounding() const noexcept;

 private:
  // The part of a block's set-up that follows the running state, not the parameters.
  void startBlock(double rate) noexcept;
  // The modal body's rotation steps from this block's tuning and spread.
  void tuneModes() noexcept;
  // The modal body's phases, read back from its rotating sines and cosines:
  // while it plays, only those turn.
  void phasesFromRotation() noexcept;

  BlockInputs<8> blockInputs;  // type, tune, tone, aux1, aux2, decay, rev, note
  BlockInputs<2> decayInputs;  // type, decay
  float transposedNote = 60.0f;  // the note `transpose` was worked out for
  float transpose = 1.0f;        // frequency ratio of that note to note 60
  std::uint8_t rotationSeeded = 0;  // modal: the rotation holds the phases, `phases` does not
};

}  // namespace tavi::tm
