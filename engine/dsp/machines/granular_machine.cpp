/*
 * Renders a note as overlapping windowed reads of one pooled sample. A trigger only resets state
 * and raises a flag; the first render after it looks up the sample, since parameters arrive only
 * with a render. Each output sample then counts down to the next grain start, fills free slots in
 * the grain array, sums the active grains and steps the envelope. Mono and stereo output share
 * this path, so both advance the same countdown, envelope and random state.
 */
#include "engine/dsp/machines/granular_machine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/dsp/core/param_info.h"
#include "engine/dsp/machines/grain_window.h"
#include "engine/dsp/machines/slot_playback.h"
#include "engine/dsp/maths/decay_factor.h"
#include "engine/dsp/maths/unit_clamp.h"
#include "engine/dsp/maths/xorshift32.h"

namespace tavi::tm {

namespace {

constexpr float cloudOverLevel = 0.0001f;  // -80 dB: the cloud is over
constexpr float spreadSemitones = 7.0f;    // spread 1 detunes each grain up to a fifth either way
constexpr double shortestGrain = 2.0;      // samples
// The largest std::int32_t, because a grain's length and age are held in that type.
constexpr double longestGrain = 2147483647.0;

}  // namespace

void GranularMachine::prepare(double rate) {
  sampleRate = rate;
  active = needsSetUp = 0;
  envelope = 0.0f;
  attackDone = 0;
  spawnCountdown = 0.0;
  grains.fill(Grain{});
  // The result is dropped: the call builds the shared table now, so that no render has to.
  grainWindow();
}

void GranularMachine::trigger(float newNote, float newVelocity) noexcept {
  velocity = newVelocity;
  note = newNote;
  envelope = 0.0f;
  attackDone = 0;
  spawnCountdown = 0.0;
  active = 1;
  needsSetUp = 1;
  for (Grain& g : grains) g.active = 0;
}

// The top 24 bits scaled by 2^-23 give 0 to just under 2, so callers subtract 1 to get an offset
// from -1 to just under 1.
float GranularMachine::draw() noexcept {
  constexpr float unit = 1.0f / 8388608.0f;  // 2^-23
  return static_cast<float>(xorshift32(randomState) >> 8) * unit;
}

// Fixes the sample and gain for the whole note; later changes to those parameters wait for the
// next trigger. Without a playable entry it ends the note, so the caller must test active again.
void GranularMachine::setUp(const ParamLayers& params) noexcept {
  needsSetUp = 0;
  // Grains interpolate between two neighbouring frames, so one frame is not enough.
  const SampleTableEntry* playable = playableEntry(sampleTable, params.value(paramSlot), 2);
  if (playable == nullptr) {
    active = 0;
    return;
  }
  entry = *playable;
  gain = noteGain(params.value(paramGain), params.value(paramNormalize), entry.peak);
}

void GranularMachine::renderCore(float* out, float* right, int frames, const ParamLayers& params) noexcept {
  if (active == 0) return;
  if (needsSetUp != 0) {
    setUp(params);
    if (active == 0) return;
  }

  const double rate = sampleRate;
  const std::int32_t sampleFrames = entry.frames;
  const double framesD = sampleFrames;
  const float* dataLeft = entry.left;
  const float* dataRight = entry.right != nullptr ? entry.right : entry.left;
  const float position = clamp01(params.value(paramPosition));
  const float spray = clamp01(params.value(paramSpray));
  const float spread = clamp01(params.value(paramSpread));
  const double grainSamples =
      std::clamp(std::trunc(static_cast<double>(params.value(paramSize)) * 0.001 * rate), shortestGrain, longestGrain);
  // Source frames per output sample: note 72 with tune 0 on a 22050 Hz sample at a 44100 Hz rate
  // gives 2 x 0.5 = 1.
  const double baseStep =
      std::exp2((static_cast<double>(params.value(paramTune)) + note - 60.0) / 12.0) * entry.sampleRate / rate;
  const float attackStep = attackIncrement(params.value(paramAttack), rate);
  const float decayCoef = static_cast<float>(decayFactor(params.value(paramDecay), rate));
  const float level = params.value(paramLevel);
  const double interval = rate / std::max(params.value(paramDensity), 1.0f);
  const float* window = grainWindow();

  for (int n = 0; n < frames; ++n) {
    spawnCountdown -= 1.0;
    // A loop, because an interval below one sample makes several grains due at once.
    while (spawnCountdown <= 0.0) {
      Grain* slot = nullptr;
      for (Grain& g : grains) {
        if (g.active == 0) {
          slot = &g;
          break;
        }
      }
      if (slot == nullptr) {
        // Every grain is busy: the starts due are skipped in one go, however many there are.
        spawnCountdown += interval * (std::floor(-spawnCountdown / interval) + 1.0);
        if (spawnCountdown <= 0.0) spawnCountdown = interval;
        break;
      }
      spawnCountdown += interval;
      const float a = draw() - 1.0f;
      const double start =
          std::clamp(static_cast<double>(a * spray * sampleFrames + position * sampleFrames), 0.0, framesD - 1.0);
      const float b = draw() - 1.0f;
      const double step = std::exp2(static_cast<double>(spread * spreadSemitones * b) / 12.0) * baseStep;
      // Output samples left before the last frame. From frame 900 of 1000 at step 2 that is 99 / 2
      // = 49.5, so the grain lasts at most 49 samples and its window still closes within the data.
      const double room = (framesD - 1.0 - start) / std::max(step, 1e-9);
      // A non-finite tune or size leaves no length to speak of: the grain is one sample long.
      const double length = std::min(room, grainSamples);
      slot->length = length >= 1.0 ? static_cast<std::int32_t>(std::min(std::trunc(length), longestGrain)) : 1;
      slot->position = start;
      slot->step = step;
      slot->age = 0;
      slot->active = 1;
    }

    float sumLeft = 0.0f;
    float sumRight = 0.0f;
    for (Grain& g : grains) {
      if (g.active == 0) continue;
      // Keeps frame i + 1 inside the sample; written as a negation so that a NaN position also
      // retires the grain.
      if (!(g.position >= 0.0 && g.position < framesD - 1.0)) {
        g.active = 0;
        continue;
      }
      const auto i = static_cast<std::int32_t>(g.position);
      const float r = static_cast<float>(g.position - i);
      const float v = static_cast<float>(g.age) / static_cast<float>(g.length) * grainWindowPoints;
      // For very long grains the float division can round up to 1, which would put j at 2048 and j
      // + 1 past the table.
      const int j = std::min(static_cast<int>(v), grainWindowPoints - 1);
      const float weight = window[j] + (window[j + 1] - window[j]) * (v - static_cast<float>(j));
      sumLeft += (dataLeft[i] + (dataLeft[i + 1] - dataLeft[i]) * r) * weight;
      if (right != nullptr) sumRight += (dataRight[i] + (dataRight[i + 1] - dataRight[i]) * r) * weight;
      g.position += g.step;
      if (++g.age >= g.length) g.active = 0;
    }

    const float a = level * envelope * velocity * gain;
    out[n] += a * sumLeft;
    if (right != nullptr) right[n] += a * sumRight;

    // Taken before the step, so the envelope's low values during the attack cannot end the note.
    const bool decaying = attackDone != 0;
    stepEnvelope(envelope, attackDone, attackStep, decayCoef);
    if (decaying && envelope < cloudOverLevel) {  // grains still sounding are cut
      active = 0;
      return;
    }
  }
}

void GranularMachine::render(float* out, int frames, const ParamLayers& params) noexcept {
  renderCore(out, nullptr, frames, params);
}

void GranularMachine::renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept {
  renderCore(left, right, frames, params);
}

}  // namespace tavi::tm
