#pragma once

#include <cstdint>

#include "engine/dsp/core/machine.h"
#include "engine/dsp/core/machine_params.h"
#include "engine/dsp/core/param_ramp.h"
#include "engine/dsp/maths/drum_svf.h"

namespace tavi::tm {

// Two-oscillator virtual-analog voice: band-limited saw, pulse or triangle
// (the second detuned up to an octave) into a multimode filter whose cutoff
// follows the amplitude envelope, with a short pitch sweep at the note start.
// Mono; the stereo render puts the same signal on both sides.
class VaMachine final : public Machine {
 public:
  // Rows of the VA parameter table.
  enum Param : int {
    paramTune = 0,
    paramWave1,
    paramWave2,
    paramDetune,
    paramCutoff,
    paramReso,
    paramMode,
    paramEnvAmt,
    paramPitchEnv,
    paramAttack,
    paramDecay,
    paramLevel,
  };

  // Stores the rate (44100 when not positive) and stops the note.
  void prepare(double sampleRate) override;
  // 12 rows.
  int paramCount() const noexcept override { return vaParamCount; }
  // Row `index` of the VA table.
  const ParamInfo* paramInfo(int index) const noexcept override { return &vaParams[index]; }
  // Restarts both oscillators and the envelopes; the filter keeps its tuning.
  void trigger(float note, float velocity) noexcept override;
  // Adds the note into `out`.
  void render(float* out, int frames, const ParamLayers& params) noexcept override;
  // True until the envelope has fallen below silence after the attack.
  bool isActive() const noexcept override { return active != 0; }
  // Adds the same mono signal into both channels.
  void renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept override;
  // As long as the envelope is certain to stay above silence.
  int framesSurelySounding() const noexcept override;

  double sampleRate = 44100.0;
  double phase1 = 0.0;  // cycles, 0..1
  double phase2 = 0.0;
  DrumSvf filter;
  float envelope = 0.0f;
  float pitchEnvelope = 0.0f;
  std::uint32_t attackDone = 0;
  float decayPerSample = 1.0f;  // the envelope's decay factor in the last render
  ParamRamp levelRamp;
  float velocity = 1.0f;
  float note = 60.0f;
  std::uint8_t active = 0;
};

}  // namespace tavi::tm
