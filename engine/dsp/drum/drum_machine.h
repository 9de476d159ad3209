#pragma once

#include <array>
#include <cstdint>

#include "engine/dsp/core/machine.h"
#include "engine/dsp/core/machine_params.h"
#include "engine/dsp/core/param_ramp.h"
#include "engine/dsp/drum/dc_blocker.h"
#include "engine/dsp/drum/drum_body.h"
#include "engine/dsp/drum/drum_distortion.h"
#include "engine/dsp/drum/drum_exciter_layer.h"
#include "engine/model/sample_table.h"

namespace tavi::tm {

// The drum synthesiser: each note strikes a body and plays two exciter layers
// that are partly heard directly ("bleed"); a waveshaper sits in the body or
// after the mix, and a DC blocker, the level and the velocity close the chain.
// The exciters can be widened to stereo; the body is always mono.
class DrumMachine final : public Machine {
 public:
  static constexpr std::uint32_t defaultSeed = 0x9e3779b9u;

  // Stores the rate, seeds the noise, sizes the string and stops the note.
  void prepare(double sampleRate) override;
  // 30 rows.
  int paramCount() const noexcept override { return drumParamCount; }
  // Row `index` of the drum table.
  const ParamInfo* paramInfo(int index) const noexcept override { return &drumParams[index]; }
  // Strikes a note; a retrigger of a sounding note keeps the DC blockers running.
  void trigger(float note, float velocity) noexcept override;
  // Adds the note into `out` (widths ignored).
  void render(float* out, int frames, const ParamLayers& params) noexcept override;
  // True until body and exciters have all died away.
  bool isActive() const noexcept override { return active != 0; }
  // As long as the body or an exciter is certain to sound.
  int framesSurelySounding() const noexcept override;
  // Adds the note into both channels, the exciters widened by their width.
  void renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept override;
  // Carries a block's set-up on over the following blocks while only the
  // exciters' and the body's own rows move and the ramps stand still: the
  // runs go on from block to block, each block reading its moved rows and
  // retuning what they reach, instead of setting up the whole machine again.
  int renderModulatedStereo(float* left, float* right, int blocks, int block, ParamLayers& params,
                            SpanSteps& steps) noexcept override;

  double sampleRate = 44100.0;
  std::uint8_t active = 0;
  ParamRamp levelRamp;
  ParamRamp bodyLevelRamp;
  ParamRamp driveRamp;
  ParamRamp biasRamp;
  ParamRamp foldRamp;
  float drive = 0.0f;
  float bias = 0.0f;
  float fold = 0.0f;
  float velocity = 1.0f;
  float note = 60.0f;
  std::uint32_t seed = defaultSeed;  // per voice, written by the engine
  std::uint32_t noiseA = defaultSeed;
  std::uint32_t noiseB = 0x6c8e9cf5u;
  std::array<DrumExciterLayer, 2> layers{};
  DrumBody body;
  const SampleTable* sampleTable = nullptr;  // written by the engine every block
  DcBlocker dcLeft;
  DcBlocker dcRight;

 private:
  enum class Channels { mono, narrow, wide };  // narrow: the mono note added to both sides

  template <Channels Mode>
  void renderBlock(float* left, float* right, int frames, float w1, float w2) noexcept;
  // The sample loop of one block, its set-up done.
  template <Channels Mode, int BodyType, bool Excited>
  void runBlock(float* __restrict left, float* __restrict right, int frames,
                const DrumExciterLayer::Shared& layerShared, const DrumBody::Shared& bodyShared) noexcept;
  // The same while the ramps stand still and the exciters are spent or
  // noisy: the body's shaper and the exciters' filters go a run of frames
  // at a time; within a modulated span they may go on into the blocks after
  // it. Returns the frames rendered in the last of its blocks (fewer than a
  // block when the note ends).
  template <Channels Mode, int BodyType, bool Excited>
  int runInRuns(float* __restrict left, float* __restrict right, int frames,
                const DrumExciterLayer::Shared& layerShared, const DrumBody::Shared& bodyShared) noexcept;
  // Per-block set-up shared by both render paths; reads every row into `live`.
  void beginBlock(const ParamLayers& params) noexcept;
  // The five ramps, in the order of the rows they follow (rampRows).
  template <class Self>
  static auto rampsOf(Self& self) noexcept {
    return std::array{&self.levelRamp, &self.bodyLevelRamp, &self.driveRamp, &self.biasRamp, &self.foldRamp};
  }
  // The exciters' and the body's part of a block's set-up.
  void beginSources(float w1, float w2, const DrumExciterLayer::Shared& layerShared,
                    const DrumBody::Shared& bodyShared) noexcept;
  // True while a ramp is on its way to a new value.
  bool rampsMoving() const noexcept;
  // The shaper takes the ramps' drive, bias and fold.
  void followRamps() noexcept;
  // At the end of a block of a modulated span: moves the modulation on and,
  // when the next block can go on in the same runs (same loop, nothing but
  // the exciters' and the body's rows moved), sets it up and says so.
  template <Channels Mode, bool Excited>
  bool carryOn(const DrumExciterLayer::Shared& layerShared, const DrumBody::Shared& bodyShared) noexcept;
  // True when a modal body sounding alone, with a run of `count` frames (a
  // whole block of a modulated span), may carry on into the next blocks
  // inside its own run: its decay is not modulated.
  bool modalMayCarry(int count) const noexcept;
  // That run: the modes go on from block to block, each new block set up by
  // carryOn between two of them. Returns the frames rendered.
  template <Channels Mode>
  int modalAcross(float* raw, float* scale, bool* soundingAfter, int count, const DrumExciterLayer::Shared& layerShared,
                  const DrumBody::Shared& bodyShared, MixTail* tail) noexcept;
  // Exciter layer `base`'s rows of `live`.
  DrumExciterLayer::Values layerValues(int base) const noexcept;
  bool sounding() const noexcept;
  // The layer that is a playing noise burst while the other is inert, or -1.
  int loneBurst() const noexcept;

  // The modulated span being rendered, if any: the blocks still to come
  // after the current one, how many of them the runs went on into, and how
  // often the modulation was moved on from inside.
  struct Span {
    ParamLayers* params = nullptr;
    SpanSteps* steps = nullptr;
    int block = 0;
    int ahead = 0;
    int carried = 0;
    int stepped = 0;
    bool rampsHold = false;  // checked once: every ramp stands at its row's value
  };

  DrumDistortion shaper;
  Span span;
  std::array<float, drumParamCount> live{};  // this block's parameter values
  float bleed = 0.0f;
  int distortionPosition = 0;
};

}  // namespace tavi::tm
