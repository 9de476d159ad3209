// The sine, shell and modal bodies over a run of frames (at most 64), each
// sample exactly as DrumBody::sampleAs<Type, true> gives it: the values before
// the in-body shaper into `raw`, their levels into `scale`, and whether the
// body still sounds after each frame into `soundingAfter`. Out of line: one
// call per run costs nothing, and the drum machine's own loops keep the
// compiler's inlining for themselves.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/dsp/drum/drum_body.h"
#include "engine/dsp/drum/drum_body_sample.h"
#include "engine/dsp/drum/drum_exciter_layer.h"
#include "engine/dsp/maths/decay_factor.h"
#include "engine/dsp/maths/float_lanes.h"
#include "engine/dsp/maths/sweep_exp2.h"

namespace tavi::tm {

namespace {

constexpr int longestRun = 64;

// Two doubles (or two floats) side by side: the modal body's modes in lanes.
using DoublePair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));

// Both lanes rounded to float, as __builtin_convertvector does it, but in the
// two-lane instruction: the compiler's own choice for the wider build is the
// four-lane one, twice the work on processors that split it.
[[gnu::always_inline]] inline FloatPair toFloats(DoublePair d) noexcept {
#if defined(__SSE2__)
  const __m128 f = _mm_cvtpd_ps(reinterpret_cast<__m128d>(d));
  const FloatLanes lanes = reinterpret_cast<FloatLanes>(f);
  return __builtin_shufflevector(lanes, lanes, 0, 1);
#else
  return __builtin_convertvector(d, FloatPair);
#endif
}

// Steps a lone burst riding in a run with its state in the run's locals;
// without one every step does nothing.
class BurstSteps {
 public:
  explicit BurstSteps(LoneBurstRider* rider) noexcept
      : rider_(rider), steps_(rider != nullptr ? *rider : LoneBurstRider{}) {}

  [[gnu::always_inline]] void step(int n, bool bodySounding) noexcept {
    if (rider_ != nullptr) steps_.step(n, bodySounding);
  }

  void finish(int count) noexcept {
    if (rider_ == nullptr) return;
    steps_.finish(count);
    *rider_ = steps_;
  }

 private:
  LoneBurstRider* rider_;
  LoneBurstRider steps_;
};

}  // namespace

TAVI_WIDE_LOOPS void DrumBody::sineRun(float* raw, float* scale, bool* soundingAfter, int count,
                                       RunRiders riders) noexcept {
  using namespace drum_body_detail;
  const Block& b = block;
  double ratio[longestRun];
  double phase[longestRun];
  float pitches[longestRun];
  // The envelopes first: the pitch envelope of each frame, its level and
  // whether the body still sounds after it (in locals: the stores to the
  // outputs could otherwise land on them).
  float level = envelope;
  float pitch = pitchEnvelope;
  std::int32_t hold = holdCount;
  MixTailSteps mix(riders.tail);
  BurstSteps burst(riders.burst);
  const auto envelopes = [&]<bool Settle>() noexcept {
    for (int n = 0; n < count; ++n) {
      mix.step(n);
      pitches[n] = pitch;
      scale[n] = level;
      level = decayedIf<Settle>(level, b.decayCoef);
      if (hold > 0) {
        --hold;
      } else {
        pitch = decayedIf<Settle>(pitch, b.pitchDecayCoef);
      }
      soundingAfter[n] = level > silence;
      burst.step(n, soundingAfter[n]);
    }
  };
  withSettling(!neverSettles(level, b.decayCoef, count) || !neverSettles(pitch, b.pitchDecayCoef, count), envelopes);
  mix.finish(count);
  burst.finish(count);
  envelope = level;
  pitchEnvelope = pitch;
  holdCount = hold;
  // No sweep plays the tune itself, as 2^0 would. The sweep's exponents
  // in a pass of their own, off the envelopes' step-by-step path.
  if (b.sweepSemitones != 0.0f) {
    for (int n = 0; n < count; ++n) ratio[n] = static_cast<double>(b.sweepSemitones * pitches[n] / 12.0f);
    sweepExp2Run(ratio, count);
  } else {
    std::fill(ratio, ratio + count, 1.0);
  }
  double at = phases[0];
  for (int n = 0; n < count; ++n) {
    phase[n] = at;
    advance(at, b.hz * ratio[n] * b.radiansPerHz);
  }
  phases[0] = at;
  fastSineRun(phase, count);
  for (int n = 0; n < count; ++n) raw[n] = static_cast<float>(phase[n]);
}

TAVI_WIDE_LOOPS void DrumBody::shellRun(float* raw, float* scale, bool* soundingAfter, int count,
                                        RunRiders riders) noexcept {
  using namespace drum_body_detail;
  const Block& b = block;
  double lower[longestRun];
  double upper[longestRun];
  const float stretch = (b.tone * shellRatioStretch + 1.0f) * shellPartialRatio;
  float level = envelope;  // in locals, as in sineRun
  float pitch = pitchEnvelope;
  double lowerAt = phases[0];
  double upperAt = phases[1];
  MixTailSteps mix(riders.tail);
  BurstSteps burst(riders.burst);
  const auto steps = [&]<bool Settle>() noexcept {
    for (int n = 0; n < count; ++n) {
      mix.step(n);
      const float hz = b.hz * (1.0f + b.aux1 * pitch);
      lower[n] = lowerAt;
      upper[n] = upperAt;
      scale[n] = level;
      advance(lowerAt, static_cast<double>(hz) * b.radiansPerHz);
      advance(upperAt, static_cast<double>(stretch * hz) * b.radiansPerHz);
      level = decayedIf<Settle>(level, b.decayCoef);
      pitch = decayedIf<Settle>(pitch, b.pitchDecayCoef);
      soundingAfter[n] = level > silence;
      burst.step(n, soundingAfter[n]);
    }
  };
  // As in sineRun: without the settling where it cannot fire.
  withSettling(!neverSettles(level, b.decayCoef, count) || !neverSettles(pitch, b.pitchDecayCoef, count), steps);
  mix.finish(count);
  burst.finish(count);
  envelope = level;
  pitchEnvelope = pitch;
  phases[0] = lowerAt;
  phases[1] = upperAt;
  fastSineRun(lower, count);
  fastSineRun(upper, count);
  const float upperWeight = b.tone * 0.7f + 0.3f;
  for (int n = 0; n < count; ++n) {
    raw[n] = 0.5f * (static_cast<float>(lower[n]) + static_cast<float>(upper[n]) * upperWeight);
  }
}

void DrumBody::modalRun(float* raw, float* scale, bool* soundingAfter, int count, bool shaped,
                        RunRiders riders) noexcept {
  modalRunOn(raw, scale, soundingAfter, count, count, count, shaped, RunCarry{}, riders);
}

TAVI_WIDE_LOOPS int DrumBody::modalRunOn(float* raw, float* scale, bool* soundingAfter, int first,
                                         int blockFrames, int most, bool shaped, const RunCarry& carry,
                                         RunRiders riders) noexcept {
  using namespace drum_body_detail;
  Block& b = block;
  // Modes 0 to 4 in lanes 0 to 4 of three pairs; lane 5 turns without sound.
  constexpr int pairs = 3;
  constexpr int lanes = 2 * pairs;
  DoublePair sine[pairs], cosine[pairs], rotateSin[pairs], rotateCos[pairs];
  DoublePair level[pairs], decay[pairs];
  FloatPair weight[pairs];
  FloatPair levelF[pairs];  // each level as the float it holds the value of
  // Mode k into lane k % 2 of pair k / 2; the lane past the modes holds `pad`.
  const auto gather = [](auto* into, const auto& values, auto pad) noexcept {
    for (int k = 0; k < lanes; ++k) into[k / 2][k % 2] = k < modes ? values[k] : pad;
  };
  // What a new block may change: the rotation steps and the weights.
  const auto takeTuning = [&]() noexcept {
    gather(rotateSin, b.rotateSin, 0.0);
    gather(rotateCos, b.rotateCos, 1.0);
    gather(weight, b.modeWeight, 0.0f);
  };
  gather(sine, b.modeSin, 0.0);
  gather(cosine, b.modeCos, 1.0);
  gather(level, modeEnvelopes, 0.0);
  gather(decay, b.modeDecay, 0.0);
  takeTuning();
  for (int j = 0; j < pairs; ++j) levelF[j] = toFloats(level[j]);
  // Each mode's sine times its level and weight, in float as sampleAs
  // works it out; and the first mode's level, which the shaper is fed at.
  float terms[longestRun][lanes];
  float firsts[longestRun];
  const DoublePair zero = {};
  int from = 0;
  int to = first;
  MixTailSteps mix(riders.tail);
  BurstSteps burst(riders.burst);
  const auto frames = [&]<bool Settle>() noexcept {
    for (int n = from; n < to; ++n) {
      mix.step(n);
      for (int j = 0; j < pairs; ++j) {
        const FloatPair l = levelF[j];
        const FloatPair term = toFloats(sine[j]) * l * weight[j];
        std::memcpy(&terms[n][2 * j], &term, sizeof term);
        if (j == 0) firsts[n] = l[0];
        const DoublePair nextSine = sine[j] * rotateCos[j] + cosine[j] * rotateSin[j];
        cosine[j] = cosine[j] * rotateCos[j] - sine[j] * rotateSin[j];
        sine[j] = nextSine;
        // As decayed(): the product rounded to float, then settled.
        const FloatPair rounded = toFloats(level[j] * decay[j]);
        const DoublePair product = __builtin_convertvector(rounded, DoublePair);
        if constexpr (Settle) {
          const DoublePair magnitude = product < zero ? -product : product;
          level[j] = magnitude < static_cast<double>(settledBelow) ? zero : product;
          levelF[j] = toFloats(level[j]);
        } else {
          level[j] = product;
          levelF[j] = rounded;  // a float's value in a double goes back to that float
        }
      }
      soundingAfter[n] = static_cast<float>(level[0][0]) > silence;
      burst.step(n, soundingAfter[n]);
    }
  };
  // As in sineRun: without the settling where it cannot fire over all the
  // frames the call may reach (the decays stay as they are). The silent
  // lane's 0 x 0 stays +0 either way.
  bool settles = false;
  for (int k = 0; k < modes; ++k) settles = settles || !neverSettles(modeEnvelopes[k], b.modeDecay[k], most);
  for (;;) {
    withSettling(settles, frames);
    if (carry.next == nullptr || to + blockFrames > most) break;
    const bool through = std::all_of(soundingAfter + from, soundingAfter + to, [](bool s) { return s; });
    if (!through || !carry.next(carry.context)) break;
    takeTuning();
    from = to;
    to += blockFrames;
  }
  mix.finish(to);
  burst.finish(to);
  const int count = to;
  for (int k = 0; k < modes; ++k) {
    const int j = k / 2;
    const int lane = k % 2;
    b.modeSin[k] = sine[j][lane];
    b.modeCos[k] = cosine[j][lane];
    modeEnvelopes[k] = static_cast<float>(level[j][lane]);
  }
  for (int n = 0; n < count; ++n) {
    float sum = 0.0f;
    for (int k = 0; k < modes; ++k) sum += terms[n][k];
    raw[n] = 0.5f * sum;
  }
  // Shaped as sampleAs does; x 1 and / 1 leave a value exactly as it is, so
  // every frame divides, in one vector pass.
  for (int n = 0; n < count; ++n) {
    const float lead = firsts[n];
    scale[n] = shaped && lead > 0.000001f ? lead : 1.0f;
    raw[n] /= scale[n];
  }
  return count;
}

}  // namespace tavi::tm
