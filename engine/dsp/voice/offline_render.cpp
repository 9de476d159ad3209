#include "engine/dsp/voice/offline_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/voice/voice.h"

namespace tavi::tm {

namespace {

constexpr int renderChunk = 256;  // frames per audio block of the render
constexpr double renderTempo = 120.0;
constexpr float renderNote = 60.0f;

}  // namespace

void renderSoundOffline(const Sound& sound, const SampleTable* table, double sampleRate, int frames,
                        std::vector<float>& out, float velocity) {
  out.assign(static_cast<std::size_t>(std::max(frames, 0)), 0.0f);
  if (frames <= 0) return;

  // The voice is large (four machines, two chains, reverse buffers): keep it off the stack.
  auto voice = std::make_unique<Voice>();
  voice->prepare(sampleRate);
  if (table != nullptr) {
    voice->drum.sampleTable = table;
    voice->sample.sampleTable = table;
    voice->granular.sampleTable = table;
  }
  voice->selectMachine(static_cast<std::uint8_t>(sound.machine));
  const int count = std::min(voice->activeMachine().paramCount() + chainParamCount(), Voice::slotCount);
  std::copy(sound.params.begin(), sound.params.begin() + count, voice->params.rows[0]);

  voice->tempo = renderTempo;
  voice->chain.tempo = renderTempo;
  voice->scratchChain.tempo = renderTempo;
  voice->params.tempo = renderTempo;
  voice->syncLfoRatesToTempo();

  // A NaN velocity would poison every sample; treat it as silence like any value below 0.
  const float level = std::isnan(velocity) ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
  voice->startNote(renderNote, level);
  for (int pos = 0; pos < frames; pos += renderChunk) {
    voice->renderMono(out.data() + pos, std::min(renderChunk, frames - pos));
  }
}

}  // namespace tavi::tm
