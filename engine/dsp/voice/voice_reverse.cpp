// Backwards notes. A note cannot be heard backwards before it has been made,
// so at its start the voice renders it ahead (one second at most) through its
// scratch chain, borrowing and then restoring its own modulation, and plays
// the buffer from the end. The reversed note bypasses the live chain, which
// only carries the tails of earlier notes.
#include <algorithm>
#include <cstdint>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/voice/voice.h"
#include "engine/dsp/voice/voice_declick.h"

namespace tavi::tm {

namespace {

constexpr float backwardsFrom = 0.5f;       // "voice_rev" at or above this plays backwards
constexpr double cutFadeSeconds = 0.005;    // a note cut at one second fades in this fast when reversed
constexpr double onsetFadeSeconds = 0.001;  // the note's onset becomes the reversed end: fade it out
constexpr int steadyBlock = 256;            // render block while no modulation moves

// Fades the last `count` of `frames` samples out linearly; the last becomes 0.
void fadeOutEnd(float* x, int frames, int count) noexcept {
  for (int k = 1; k <= count; ++k)
    x[frames - count + k - 1] *= 1.0f - static_cast<float>(k) / static_cast<float>(count);
}

// Fades the first `count` samples in linearly; the first becomes 0.
void fadeInStart(float* x, int count) noexcept {
  for (int k = 0; k < count; ++k) x[k] *= static_cast<float>(k) / static_cast<float>(count);
}

}  // namespace

void Voice::stopReverse() noexcept {
  reverseRequested = reversePlaying = 0;
  reverseFading = 0;
  reverseFadeGain = 1.0f;
  reverseFadeStep = 0.0f;
  reverseLastLeft = reverseLastRight = 0.0f;
  reverseDeclickLeft = reverseDeclickRight = 0.0f;
}

void Voice::startReverseFade() noexcept {
  if (reversePlaying == 0 || reverseFading != 0) return;
  reverseFading = 1;
  reverseFadeGain = 1.0f;
  reverseFadeStep = fadeOver(sampleRate, fadeSeconds).step;
}

void Voice::beginNote(float noteVelocity) noexcept {
  if (reversePlaying != 0) {
    // The interrupted note fades out as an offset instead of clicking; an
    // offset still decaying from an earlier interruption is carried on in it.
    reverseDeclickLeft += reverseLastLeft;
    reverseDeclickRight += reverseLastRight;
  }
  reversePlaying = 0;
  reverseFading = 0;
  reverseFadeGain = 1.0f;
  reverseFadeStep = 0.0f;
  velocity = noteVelocity;
  const int base = activeMachine().paramCount();
  reverseRequested = params.value(base + chainVoiceRev) >= backwardsFrom ? 1 : 0;
}

void Voice::renderReversed(bool stereo) noexcept {
  reverseRequested = 0;
  const int size = static_cast<int>(std::min(reverseLeft.size(), reverseRight.size()));
  if (size == 0) return;

  savedParams = params;
  savedLfos = lfos;
  savedModEnvs = modEnvs;
  savedGlideTarget = glideTarget;
  savedLiveRef = liveRef;
  const std::int32_t keptGlideRemaining = glideRemaining;
  const std::uint8_t keptGlideActive = glideActive;
  const std::uint8_t keptSmoothingActive = smoothingActive;

  scratchChain.reset();
  scratchChain.levelCurrent = scratchChain.levelTarget = std::max(velocity, minimumNoteLevel);
  Machine& machine = activeMachine();
  const int base = machine.paramCount();
  float* left = reverseLeft.data();
  float* right = reverseRight.data();

  int pos = 0;
  while (pos < size) {
    const bool lfoMoves = std::any_of(lfos.begin(), lfos.end(),
                                      [](const VoiceLfo& l) { return l.on != 0 && l.running != 0 && l.trigMode != 2; });
    const bool moving = smoothingActive != 0 || glideActive != 0 || hasActiveModEnv() || lfoMoves;
    const int n = std::min(moving ? static_cast<int>(controlBlock) : steadyBlock, size - pos);
    decaySmoothing(n);
    ++blockCounter;
    params.stamp = blockCounter;
    params.rampLength = static_cast<std::uint32_t>(n);
    std::fill(left + pos, left + pos + n, 0.0f);
    if (stereo) std::fill(right + pos, right + pos + n, 0.0f);
    if (machine.isActive()) {
      if (stereo) {
        machine.renderStereo(left + pos, right + pos, n, params);
      } else {
        machine.render(left + pos, n, params);
      }
    }
    if (stereo) {
      scratchChain.processStereo(left + pos, right + pos, n, params, base);
    } else {
      scratchChain.processMono(left + pos, n, params, base);
    }
    scratchChain.updateTail();
    advanceModulation(n);
    pos += n;
    if (!machine.isActive() && scratchChain.ringing == 0) break;
  }

  ++blockCounter;
  params = savedParams;
  lfos = savedLfos;
  modEnvs = savedModEnvs;
  glideTarget = savedGlideTarget;
  liveRef = savedLiveRef;
  glideRemaining = keptGlideRemaining;
  glideActive = keptGlideActive;
  smoothingActive = keptSmoothingActive;

  if (machine.isActive() || scratchChain.ringing != 0) {
    // Cut at the buffer's end: close it so the reversed start does not click in.
    const int cut = std::min(static_cast<int>(sampleRate * cutFadeSeconds), pos);
    fadeOutEnd(left, pos, cut);
    if (stereo) fadeOutEnd(right, pos, cut);
  }
  const int onset = std::min(static_cast<int>(sampleRate * onsetFadeSeconds), pos);
  fadeInStart(left, onset);
  if (stereo) fadeInStart(right, onset);

  reverseLength = static_cast<std::uint32_t>(pos);
  machineDone = 1;
  reversePlaying = pos > 0 ? 1 : 0;
  reversePos = 0;
  reverseStereo = stereo ? 1 : 0;
}

void Voice::mixReversed(float* left, float* right, int frames) noexcept {
  if (reversePlaying != 0) {
    const std::uint32_t remaining = reverseLength - std::min(reversePos, reverseLength);
    const int k = static_cast<int>(std::min<std::uint32_t>(remaining, static_cast<std::uint32_t>(std::max(frames, 0))));
    const float* srcLeft = reverseLeft.data();
    const float* srcRight = reverseStereo != 0 ? reverseRight.data() : srcLeft;
    for (int i = 0; i < k; ++i) {
      const std::uint32_t idx = remaining - 1 - static_cast<std::uint32_t>(i);
      float g = 1.0f;
      if (reverseFading != 0) {
        g = std::max(reverseFadeGain, 0.0f);
        reverseFadeGain -= reverseFadeStep;
      }
      const float l = g * srcLeft[idx];
      const float r = g * srcRight[idx];
      left[i] += l;
      if (right != nullptr) right[i] += r;
      reverseLastLeft = l;
      reverseLastRight = r;
    }
    reversePos += static_cast<std::uint32_t>(k);
    if (reversePos >= reverseLength || (reverseFading != 0 && reverseFadeGain <= 0.0f)) {
      reverseFading = 0;
      reverseFadeGain = 1.0f;
      reverseFadeStep = 0.0f;
      reversePlaying = 0;
      reverseLastLeft = reverseLastRight = 0.0f;
    }
  }
  if (reverseDeclickLeft != 0.0f || reverseDeclickRight != 0.0f) {
    addDeclick(left, frames, reverseDeclickLeft, reverseDeclickCoef);
    addDeclick(right, frames, reverseDeclickRight, reverseDeclickCoef);
  }
}

}  // namespace tavi::tm
