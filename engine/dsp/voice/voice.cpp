#include "engine/dsp/voice/voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/core/param_info.h"
#include "engine/dsp/voice/voice_declick.h"

namespace tavi::tm {

namespace {

constexpr double fallbackRate = 44100.0;
constexpr double dezipperSeconds = 0.020;    // base and macro jumps glide in with this time constant
constexpr double endlessTailSeconds = 10.0;  // a tail still ringing this long after its note is cut
constexpr float dezipperFloor = 1e-6f;       // relative to the value: below this the offset is 0
constexpr float unshiftedNote = 60.0f;       // every machine plays note 60 at its own pitch

constexpr FadeRamp restingRamp{};

}  // namespace

void Voice::prepare(double rate) {
  sampleRate = rate > 0.0 ? rate : fallbackRate;
  drum.prepare(sampleRate);
  sample.prepare(sampleRate);
  va.prepare(sampleRate);
  granular.prepare(sampleRate);
  chain.prepare(sampleRate);
  declickCoef = declickCoefficient(sampleRate);
  lastOutLeft = lastOutRight = 0.0f;
  declickLeft = declickRight = 0.0f;
  scratchChain.prepare(sampleRate);
  const auto reverseFrames = static_cast<std::size_t>(sampleRate + 0.5);
  reverseLeft.assign(reverseFrames, 0.0f);
  reverseRight.assign(reverseFrames, 0.0f);
  reverseDeclickCoef = declickCoef;
  reverseLastLeft = reverseLastRight = 0.0f;
  reverseDeclickLeft = reverseDeclickRight = 0.0f;
  reverseRequested = reversePlaying = 0;
  reverseFading = 0;
  reverseFadeGain = 1.0f;
  reverseFadeStep = 0.0f;
  resetLiveParams();
}

Machine& Voice::activeMachine() noexcept {
  switch (kind) {
    case static_cast<std::uint8_t>(MachineKind::Sample):
      return sample;
    case static_cast<std::uint8_t>(MachineKind::Va):
      return va;
    case static_cast<std::uint8_t>(MachineKind::Granular):
      return granular;
    default:
      return drum;
  }
}

const Machine& Voice::activeMachine() const noexcept { return const_cast<Voice*>(this)->activeMachine(); }

const ParamInfo* Voice::slotInfo(std::uint32_t p) const noexcept {
  const Machine& machine = activeMachine();
  const auto base = static_cast<std::uint32_t>(machine.paramCount());
  if (p < base) return machine.paramInfo(static_cast<int>(p));
  if (p - base < static_cast<std::uint32_t>(chainParamCount())) return chainParamInfo(static_cast<int>(p - base));
  return nullptr;
}

void Voice::selectMachine(std::uint8_t newKind) noexcept {
  kind = newKind;
  std::fill(std::begin(params.rows[1]), std::end(params.rows[1]), 0.0f);
  std::fill(std::begin(params.rows[2]), std::end(params.rows[2]), 0.0f);
  lfoSlots = 0;
  std::fill(std::begin(params.rows[0]), std::end(params.rows[0]), 0.0f);
  smoothable.fill(0);
  for (int p = 0; p < slotCount; ++p) {
    const ParamInfo* info = slotInfo(static_cast<std::uint32_t>(p));
    if (info == nullptr) break;
    params.rows[0][p] = info->defaultValue;
    // Switches and whole-number slot indices must land at once: a value between
    // two samples or slices means nothing.
    const bool wholeNumber = std::strcmp(info->id, "slot") == 0 || std::strcmp(info->id, "slice") == 0;
    smoothable[p] = info->kind != paramChoice && !wholeNumber ? 1 : 0;
  }
  resetLiveParams();
  chain.reset();
  stopReverse();
  for (VoiceLfo& lfo : lfos) lfo.on = 0;
  modEnvs.fill(VoiceModEnv{});
  std::fill(std::begin(params.rows[5]), std::end(params.rows[5]), 0.0f);
}

void Voice::startNote(float note, float noteVelocity) noexcept {
  flushPendingModulation();
  chain.resetLevels();
  chain.levelCurrent = chain.levelTarget = std::max(minimumNoteLevel, noteVelocity);
  Machine& machine = activeMachine();
  if (machineDone == 0 && machine.isActive()) {
    // The last output already carries any offset still decaying, so the new
    // note continues exactly where the old one was.
    declickLeft = lastOutLeft;
    declickRight = lastOutRight;
  } else {
    // The machine has nothing to continue from; an offset still decaying (the
    // live path stays quiet while a reversed note plays) runs out as it was
    // rather than vanishing in one step.
    lastOutLeft = lastOutRight = 0.0f;
  }
  chokeFading = machineDone = 0;
  chokeFade = silenceFade = restingRamp;
  idleSamples = 0;
  resetLiveParams();
  machine.trigger(chromatic != 0 ? note : unshiftedNote, noteVelocity);
  retriggerLfos();
  retriggerModEnvs();
  beginNote(noteVelocity);
  idle = silent = 0;
  active = 1;
  handshakeBusy = 0;
}

void Voice::startChoke() noexcept {
  startReverseFade();
  if (chokeFading == 0 && machineDone == 0 && activeMachine().isActive()) {
    chokeFading = 1;
    chokeFade = fadeOver(sampleRate, fadeSeconds);
  }
}

void Voice::stop() noexcept {
  chokeFading = 0;
  machineDone = 1;
  lastOutLeft = lastOutRight = 0.0f;
  declickLeft = declickRight = 0.0f;
  resetLiveParams();
  chokeFade = silenceFade = restingRamp;
  idleSamples = 0;
  chain.reset();
  stopReverse();
  idle = silent = 1;
  active = 0;
  handshakeBusy = 0;
}

void Voice::updateLiveParams() noexcept {
  for (int p = 0; p < slotCount; ++p) {
    if (smoothable[p] == 0) continue;
    const float v = params.rows[0][p] + params.rows[3][p];
    if (v != liveRef[p]) {
      params.rows[7][p] += liveRef[p] - v;
      liveRef[p] = v;
      smoothingActive = 1;
    }
  }
}

void Voice::decaySmoothing(int samples) noexcept {
  if (smoothingActive == 0) return;
  const auto f = static_cast<float>(std::exp(-samples / (sampleRate * dezipperSeconds)));
  bool still = false;
  for (int p = 0; p < slotCount; ++p) {
    float& offset = params.rows[7][p];
    if (offset == 0.0f) continue;
    offset *= f;
    if ((std::fabs(liveRef[p]) + 1.0f) * dezipperFloor >= std::fabs(offset)) {
      offset = 0.0f;
    } else {
      still = true;
    }
  }
  smoothingActive = still ? 1 : 0;
}

void Voice::resetLiveParams() noexcept {
  for (int p = 0; p < slotCount; ++p) liveRef[p] = params.rows[0][p] + params.rows[3][p];
  std::fill(std::begin(params.rows[7]), std::end(params.rows[7]), 0.0f);
  smoothingActive = 0;
}

template <bool Stereo>
void Voice::renderSubBlock(float* left, float* right, int frames) noexcept {
  if (silent != 0 || frames < 1) return;
  const bool quiet = idle != 0 || machineDone != 0;
  Machine& machine = activeMachine();
  if (quiet) {
    std::fill(left, left + frames, 0.0f);
    if constexpr (Stereo) std::fill(right, right + frames, 0.0f);
  } else if constexpr (Stereo) {
    machine.renderStereo(left, right, frames, params);
  } else {
    machine.render(left, frames, params);
  }
  shapeSubBlock<Stereo>(left, right, frames, quiet);
}

template <bool Stereo>
void Voice::shapeSubBlock(float* left, float* right, int frames, bool quiet) noexcept {
  if (declickLeft != 0.0f || declickRight != 0.0f) {
    addDeclick(left, frames, declickLeft, declickCoef);
    addDeclick(Stereo ? right : nullptr, frames, declickRight, declickCoef);
  }
  if (!quiet) {
    if (chokeFading != 0) rampGain(chokeFade, left, Stereo ? right : nullptr, frames);
    lastOutLeft = left[frames - 1];
    lastOutRight = Stereo ? right[frames - 1] : lastOutLeft;
  }
  const int base = activeMachine().paramCount();
  if constexpr (Stereo) {
    chain.processStereo(left, right, frames, params, base);
  } else {
    chain.processMono(left, frames, params, base);
  }
  idleSamples = quiet ? idleSamples + static_cast<std::uint32_t>(frames) : 0;
  if (silenceFade.active != 0) rampGain(silenceFade, left, Stereo ? right : nullptr, frames);
}

bool Voice::unfaded() const noexcept {
  if (idle != 0 || machineDone != 0 || silent != 0) return false;
  if (chokeFading != 0 || silenceFade.active != 0 || smoothingActive != 0 || glideActive != 0) return false;
  return reverseRequested == 0 && reversePlaying == 0 && reverseDeclickLeft == 0.0f && reverseDeclickRight == 0.0f;
}

bool Voice::steady() const noexcept { return unfaded() && !hasActiveLfo() && !hasActiveModEnv(); }

bool Voice::onlyMachineModulated() const noexcept {
  if (!unfaded()) return false;
  // Destinations past every row are ignored, so they move nothing either.
  const auto base = static_cast<std::uint32_t>(activeMachine().paramCount());
  const auto reachesChain = [&](std::uint32_t dest) {
    return dest >= base && dest < static_cast<std::uint32_t>(slotCount);
  };
  for (const VoiceLfo& lfo : lfos) {
    if (lfo.on != 0 && reachesChain(lfo.dest)) return false;
  }
  for (const VoiceModEnv& env : modEnvs) {
    if (env.on != 0 && env.running != 0 && reachesChain(env.dest)) return false;
  }
  return true;
}

template <bool Stereo>
int Voice::renderSpan(float* left, float* right, int blocks, bool modulated) noexcept {
  const int block = static_cast<int>(controlBlock);
  Machine& machine = activeMachine();
  int rendered = blocks;
  if (!modulated) {
    if constexpr (Stereo) {
      machine.renderStereo(left, right, blocks * block, params);
    } else {
      machine.render(left, blocks * block, params);
    }
  } else if constexpr (Stereo) {
    // Each block as the block protocol renders it: its own change stamp, and
    // the modulation moved on at its end, as finishBlock would.
    struct Steps final : SpanSteps {
      Voice& voice;
      explicit Steps(Voice& v) noexcept : voice(v) {}
      void afterBlock() noexcept override {
        voice.advanceModulation(static_cast<int>(voice.pendingSamples + voice.controlBlock));
        voice.pendingSamples = 0;
      }
    } steps{*this};
    for (const VoiceLfo& lfo : lfos) {
      if (lfo.on != 0 && lfo.dest < 64) steps.rows |= std::uint64_t{1} << lfo.dest;
    }
    for (const VoiceModEnv& env : modEnvs) {
      if (env.on != 0 && env.running != 0 && env.dest < 64) steps.rows |= std::uint64_t{1} << env.dest;
    }
    rendered = machine.renderModulatedStereo(left, right, blocks, block, params, steps);
  } else {
    const std::uint32_t stamp = params.stamp;
    for (rendered = 0; rendered < blocks;) {
      params.stamp = stamp + static_cast<std::uint32_t>(rendered);
      float* l = left + rendered * block;
      if constexpr (Stereo) {
        machine.renderStereo(l, right + rendered * block, block, params);
      } else {
        machine.render(l, block, params);
      }
      ++rendered;
      advanceModulation(static_cast<int>(pendingSamples + controlBlock));
      pendingSamples = 0;
      if (!machine.isActive()) break;
    }
    params.stamp = stamp;
  }
  // The note sounds up to the span's last block, and the chain's values
  // stand still: every control block in it would have seen the same, so
  // the chain runs over the span at once, and only the tail detector still
  // looks at each control block on its own.
  const int frames = rendered * block;
  const float peak = chain.blockPeak;
  const std::uint32_t measured = chain.blockSamples;
  shapeSubBlock<Stereo>(left, right, frames, false);
  chain.blockPeak = peak;
  chain.blockSamples = measured;
  // Inside the span the note sounds on past every block's end, with no
  // fade, de-zipper or glide, and the modulation already moved on: of all
  // that finishBlock looks at, only the stamp and the tail detector move.
  // The span's last block may see the note end and is finished in full.
  if (chain.hasTail == 0 && rendered > 1) {
    // Without a tail each block's look only counts its frames and starts
    // afresh: the last one's leaves what all of them would.
    chain.measureTail(nullptr, nullptr, block);
    chain.updateTail();
    pendingSamples = 0;
    blockCounter += static_cast<std::uint32_t>(rendered - 1);
  } else {
    for (int b = 0; b + 1 < rendered; ++b) {
      chain.measureTail(left + b * block, Stereo ? right + b * block : nullptr, block);
      pendingSamples = 0;
      ++blockCounter;
      chain.updateTail();
    }
  }
  const int last = rendered - 1;
  chain.measureTail(left + last * block, Stereo ? right + last * block : nullptr, block);
  if (!modulated) pendingSamples += controlBlock;
  finishBlock();
  return rendered;
}

void Voice::renderMonoBlock(float* buffer, int frames) noexcept { renderSubBlock<false>(buffer, nullptr, frames); }

void Voice::renderStereoBlock(float* left, float* right, int frames) noexcept {
  renderSubBlock<true>(left, right, frames);
}

void Voice::finishBlock() noexcept {
  advanceModulation(static_cast<int>(pendingSamples));
  pendingSamples = 0;
  decaySmoothing(static_cast<int>(controlBlock));
  ++blockCounter;
  if (chokeFading != 0 && (chokeFade.done != 0 || !activeMachine().isActive())) {
    chokeFading = 0;
    machineDone = 1;
    chokeFade = restingRamp;
  }
  if (silenceFade.done != 0) {
    silenceFade = restingRamp;
    chain.reset();
  }
  chain.updateTail();
  if (machineDone == 0 && activeMachine().isActive()) {
    idle = 0;
  } else {
    idle = 1;
    if (reversePlaying == 0) {
      lastOutLeft = lastOutRight = 0.0f;
      declickLeft = declickRight = 0.0f;
    }
    if (silenceFade.active == 0) {
      const auto endless = static_cast<std::uint32_t>(sampleRate * endlessTailSeconds);
      if (chain.ringing != 0 && idleSamples >= endless) {
        silenceFade = fadeOver(sampleRate, fadeSeconds);
      } else if (chain.ringing == 0) {
        chain.clearTails();
      }
    }
  }
  silent =
      idle != 0 && chain.ringing == 0 && declickLeft == 0.0f && declickRight == 0.0f && silenceFade.active == 0 ? 1 : 0;
  if (chokeFading != 0 || reverseRequested != 0 || reversePlaying != 0 || reverseDeclickLeft != 0.0f ||
      reverseDeclickRight != 0.0f) {
    active = 1;
  } else if (idle == 0) {
    active = 1;
  } else {
    active = chain.ringing;
    if (active == 0) handshakeBusy = 0;
  }
}

template <bool Stereo>
void Voice::renderBlock(float* left, float* right, int frames) noexcept {
  updateLiveParams();
  // True once a sub-block has set the machine up from the parameters that
  // hold for the rest of this block: its word on how long the note will
  // still sound is then worth something.
  bool primed = false;
  int done = 0;
  while (done < frames) {
    params.stamp = blockCounter;
    params.rampLength = controlPos < controlBlock ? controlBlock - controlPos : 1;
    float* l = left + done;
    float* r = Stereo ? right + done : nullptr;
    const bool still = steady();
    // A run of control blocks in which nothing moves, and which the note is
    // sure to outlast, is rendered in one go: the same audio, without setting
    // the machine and the chain up again for every eight frames. One in
    // which only the machine's rows are modulated still sets the machine up
    // block by block, but the chain and the voice's own work go over the
    // run at once.
    const int block = static_cast<int>(controlBlock);
    if (controlPos == 0 && frames - done >= 2 * block) {
      if (primed && still) {
        const int blocks = std::min(frames - done, activeMachine().framesSurelySounding()) / block;
        if (blocks > 1) {
          done += renderSpan<Stereo>(l, r, blocks, false) * block;
          continue;
        }
      } else if (!still && onlyMachineModulated()) {
        done += renderSpan<Stereo>(l, r, (frames - done) / block, true) * block;
        continue;
      }
    }
    const int sub = std::min(frames - done, static_cast<int>(params.rampLength));
    if (reverseRequested != 0) renderReversed(Stereo);
    renderSubBlock<Stereo>(l, r, sub);
    mixReversed(l, r, sub);
    controlPos += static_cast<std::uint32_t>(sub);
    pendingSamples += static_cast<std::uint32_t>(sub);
    if (controlPos >= controlBlock) {
      controlPos = 0;
      finishBlock();
    }
    primed = still;
    done += sub;
  }
}

void Voice::renderMono(float* out, int frames) noexcept { renderBlock<false>(out, nullptr, frames); }

void Voice::renderStereo(float* left, float* right, int frames) noexcept { renderBlock<true>(left, right, frames); }

}  // namespace tavi::tm
