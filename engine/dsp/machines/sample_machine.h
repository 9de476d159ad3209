#pragma once

#include <cstdint>

#include "engine/dsp/core/machine.h"
#include "engine/dsp/core/machine_params.h"
#include "engine/model/sample_table.h"

namespace tavi::tm {

// Plays one slot of the sample pool: the whole sample, a start/end window or
// one slice, forwards or backwards, once or looped, transposed, with an
// attack/decay envelope, fades, normalisation, bit crush, rate reduction and a
// one-pole low-pass. The region, direction, gain and fades are fixed at the
// first render of a note; the rest follows the parameters block by block.
class SampleMachine final : public Machine {
 public:
  // Rows of the sample table.
  enum Param : int {
    paramSlot = 0,
    paramTune,
    paramStart,
    paramEnd,
    paramLoop,
    paramReverse,
    paramAttack,
    paramDecay,
    paramLevel,
    paramCrush,
    paramSrr,
    paramNormalize,
    paramGain,
    paramFadeIn,
    paramFadeOut,
    paramLp,
    paramSlice,
    paramWindowMode,
  };

  // Stores the rate and stops the note.
  void prepare(double sampleRate) override;
  // 18 rows.
  int paramCount() const noexcept override { return sampleParamCount; }
  // Row `index` of the sample table.
  const ParamInfo* paramInfo(int index) const noexcept override { return &sampleParams[index]; }
  // Starts a note; the slot is looked up at the next render.
  void trigger(float note, float velocity) noexcept override;
  // Adds the note's left (or only) channel into `out`.
  void render(float* out, int frames, const ParamLayers& params) noexcept override;
  // True until the region has played out or the envelope has died away.
  bool isActive() const noexcept override { return active != 0; }
  // Adds both channels; a mono sample plays on both sides.
  void renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept override;

  const SampleTable* sampleTable = nullptr;  // written by the engine every block
  double sampleRate = 44100.0;
  std::uint8_t active = 0;
  std::uint8_t needsSetUp = 0;
  SampleTableEntry entry{};
  double playhead = 0.0;
  std::int32_t startFrame = 0;
  std::int32_t endFrame = 0;
  std::uint8_t reverse = 0;
  float gain = 1.0f;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  float declickCoef = 0.0f;
  std::uint8_t wrapped = 0;
  float previousLeft = 0.0f;
  float previousRight = 0.0f;
  float offsetLeft = 0.0f;
  float offsetRight = 0.0f;
  float velocity = 1.0f;
  float note = 60.0f;
  float envelope = 0.0f;
  std::uint8_t attackDone = 0;
  float heldLeft = 0.0f;
  float heldRight = 0.0f;
  float holdCounter = 0.0f;
  float lowPassLeft = 0.0f;
  float lowPassRight = 0.0f;

 private:
  // What the sample loop moves on frame by frame.
  struct Running {
    double playhead;
    float previousLeft, previousRight, offsetLeft, offsetRight, envelope;
    float heldLeft, heldRight, holdCounter, lowPassLeft, lowPassRight;
    std::uint8_t wrapped, attackDone;
  };
  Running running() const noexcept;
  void keep(const Running& run) noexcept;
  void setUp(const ParamLayers& params) noexcept;
  void renderCore(float* out, float* right, int frames, const ParamLayers& params) noexcept;
};

}  // namespace tavi::tm
