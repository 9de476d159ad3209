#pragma once

#include <array>
#include <cstdint>

#include "engine/dsp/core/machine.h"
#include "engine/dsp/core/machine_params.h"
#include "engine/dsp/machines/grain.h"
#include "engine/model/sample_table.h"

namespace tavi::tm {

// Turns one slot of the sample pool into a cloud of short windowed grains:
// started at a steady rate around a read position, scattered by "spray",
// transposed by the note and "tune" and detuned at random by "spread", under
// an attack/decay envelope. Up to 24 grains sound at once; a start that finds
// them all busy is skipped.
class GranularMachine final : public Machine {
 public:
  static constexpr int maxGrains = 24;
  static constexpr std::uint32_t defaultRandomState = 0x9e3779b9u;

  // Rows of the granular table.
  enum Param : int {
    paramSlot = 0,
    paramSize,
    paramDensity,
    paramPosition,
    paramSpray,
    paramTune,
    paramAttack,
    paramDecay,
    paramLevel,
    paramSpread,
    paramNormalize,
    paramGain,
  };

  // Stores the rate, stops the note and makes sure the grain window exists.
  void prepare(double sampleRate) override;
  // 12 rows.
  int paramCount() const noexcept override { return granularParamCount; }
  // Row `index` of the granular table.
  const ParamInfo* paramInfo(int index) const noexcept override { return &granularParams[index]; }
  // Starts a note; the slot is looked up at the next render.
  void trigger(float note, float velocity) noexcept override;
  // Adds the cloud from the left (or only) channel into `out`.
  void render(float* out, int frames, const ParamLayers& params) noexcept override;
  // True until the envelope has died away after its attack.
  bool isActive() const noexcept override { return active != 0; }
  // Adds both channels; a mono sample plays on both sides.
  void renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept override;

  const SampleTable* sampleTable = nullptr;  // written by the engine every block
  double sampleRate = 44100.0;
  std::uint8_t active = 0;
  std::uint8_t needsSetUp = 0;
  SampleTableEntry entry{};
  float velocity = 1.0f;
  float note = 60.0f;
  float envelope = 0.0f;
  std::uint8_t attackDone = 0;
  float gain = 1.0f;
  double spawnCountdown = 0.0;
  std::array<Grain, maxGrains> grains{};
  std::uint32_t randomState = defaultRandomState;  // per voice, written by the engine

 private:
  void setUp(const ParamLayers& params) noexcept;
  void renderCore(float* out, float* right, int frames, const ParamLayers& params) noexcept;
  // Next random value, uniform on 0 to 2.
  float draw() noexcept;
};

}  // namespace tavi::tm
