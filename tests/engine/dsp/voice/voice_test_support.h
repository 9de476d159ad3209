#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/core/machine_params.h"
#include "engine/dsp/machines/va_machine.h"
#include "engine/dsp/voice/voice.h"
#include "engine/model/sample_table.h"
#include "engine/model/sound.h"

// Voices set up and played the way the engine drives them, for the voice tests.
namespace tavi::tm::test {

inline constexpr double voiceRate = 48000.0;

// A prepared voice on `kind` with the kind's and the chain's defaults in row 0.
inline std::unique_ptr<Voice> makeVoice(MachineKind kind) {
  auto v = std::make_unique<Voice>();
  v->prepare(voiceRate);
  v->selectMachine(static_cast<std::uint8_t>(kind));
  return v;
}

// Combined slot of chain parameter `j` on the voice's current machine.
inline int chainSlot(const Voice& v, ChainParam j) { return v.activeMachine().paramCount() + j; }

// A VA voice playing a steady triangle at 110 Hz for seconds: smooth enough
// that any jump the voice itself makes stands out against the wave's own steps.
inline std::unique_ptr<Voice> makeSteadyVa() {
  auto v = makeVoice(MachineKind::Va);
  v->params.rows[0][VaMachine::paramWave1] = 2.0f;
  v->params.rows[0][VaMachine::paramWave2] = 2.0f;
  v->params.rows[0][VaMachine::paramDetune] = 0.0f;
  v->params.rows[0][VaMachine::paramEnvAmt] = 0.0f;
  v->params.rows[0][VaMachine::paramCutoff] = 18000.0f;
  v->params.rows[0][VaMachine::paramDecay] = 4.0f;
  v->resetLiveParams();
  return v;
}

// Renders `frames` mono samples in audio blocks of `block` frames.
inline std::vector<float> renderVoice(Voice& v, int frames, int block = 256) {
  std::vector<float> out(static_cast<std::size_t>(frames), 0.0f);
  for (int pos = 0; pos < frames; pos += block) v.renderMono(out.data() + pos, std::min(block, frames - pos));
  return out;
}

// Appends `frames` rendered samples to `out`.
inline void appendVoice(Voice& v, std::vector<float>& out, int frames) {
  const std::vector<float> more = renderVoice(v, frames);
  out.insert(out.end(), more.begin(), more.end());
}

// Largest |x[n] - x[n-1]| for n in [from, to).
inline float largestJump(const std::vector<float>& x, std::size_t from, std::size_t to) {
  float jump = 0.0f;
  for (std::size_t n = std::max<std::size_t>(from, 1); n < std::min(to, x.size()); ++n)
    jump = std::max(jump, std::fabs(x[n] - x[n - 1]));
  return jump;
}

// A default sound of `kind`: the machine's and the chain's defaults.
inline Sound defaultSound(MachineKind kind) {
  auto v = std::make_unique<Voice>();
  v->selectMachine(static_cast<std::uint8_t>(kind));
  Sound s;
  s.machine = kind;
  std::copy(std::begin(v->params.rows[0]), std::end(v->params.rows[0]), s.params.begin());
  return s;
}

// A sample table whose slot 0 holds one second of a 220 Hz tone at 48 kHz.
struct ToneTable {
  std::vector<float> tone;
  SampleTable table;
  ToneTable() : tone(48000) {
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = 0.5f * static_cast<float>(std::sin(2.0 * 3.141592653589793 * 220.0 * i / 48000.0));
    table[0].left = tone.data();
    table[0].frames = static_cast<std::int32_t>(tone.size());
    table[0].sampleRate = 48000.0;
  }
};

}  // namespace tavi::tm::test
