#pragma once

// The per-sample part of DrumBody, one body type at a time and inline: the
// drum machine runs a whole block of one body type without a call or a
// switch per sample.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/drum/drum_body.h"
#include "engine/dsp/drum/recorded_read.h"
#include "engine/dsp/maths/decay_factor.h"
#include "engine/dsp/maths/denormal_guard.h"
#include "engine/dsp/maths/fast_sine.h"
#include "engine/dsp/maths/sweep_exp2.h"
#include "engine/dsp/maths/xorshift32.h"

namespace tavi::tm {

namespace drum_body_detail {

using fast_sine_detail::twoPi;
inline constexpr float shellPartialRatio = 1.588f;  // second partial of a drum shell
inline constexpr float shellRatioStretch = 0.06f;   // tone stretches it up to 6 % further
inline constexpr float peakFollowerFall = 0.9995f;  // string body: how fast its level follows the output down
inline constexpr float fmTopIndex = 8.0f;

// The FM body's two sines over a run: sin(carrier + sin(modulator) x index)
// into `raw`, as floats; `carrier` and `modulator` are worked on in place.
void fmSines(double* carrier, double* modulator, const float* index, float* raw, int count) noexcept;

// Brings a phase that has run far out of [0, 2 pi) back into it.
[[gnu::noinline]] inline void wrapFarPhase(double& phase) noexcept {
  if (phase >= twoPi) {
    phase = std::fmod(phase, twoPi);
  } else {
    phase = std::fmod(phase, twoPi) + twoPi;
    if (phase >= twoPi) phase = 0.0;
  }
}

// Advances a phase in radians; far-out frequencies from stacked modulation
// still leave it in [0, 2 pi).
[[gnu::always_inline]] inline void advance(double& phase, double increment) noexcept {
  phase += increment;
  if (phase >= twoPi) {
    phase -= twoPi;
    if (phase >= twoPi) [[unlikely]] wrapFarPhase(phase);
  } else if (phase < 0.0) [[unlikely]] {
    wrapFarPhase(phase);
  }
}

// Brings a phase in cycles into [0, 1): the phases are shared with the bodies
// that count in radians, so a type switched mid-note can leave one far out.
inline void wrapCycles(double& phase) noexcept {
  if (!(phase >= 0.0 && phase < 1.0)) phase -= std::floor(phase);
  if (!(phase >= 0.0 && phase < 1.0)) phase = 0.0;
}

// Linear read of a single-cycle table at `phase` cycles (0 to 1).
inline float readTable(const float* table, double phase) noexcept {
  const double position = phase * WavetableBank::cycle;
  const auto j = static_cast<int>(position);
  const float r = static_cast<float>(position - j);
  return table[j] + (table[j + 1] - table[j]) * r;
}

}  // namespace drum_body_detail

// Calls `f.template operator()<T>()` with the body type `type` as the constant
// T, so one loop or sample step can be written once for every type; a type
// outside the eight comes as typeNone.
template <class F>
decltype(auto) withBodyType(int type, F&& f) {
  switch (type) {
    case DrumBody::typeSine:
      return f.template operator()<DrumBody::typeSine>();
    case DrumBody::typeShell:
      return f.template operator()<DrumBody::typeShell>();
    case DrumBody::typeModal:
      return f.template operator()<DrumBody::typeModal>();
    case DrumBody::typeRecorded:
      return f.template operator()<DrumBody::typeRecorded>();
    case DrumBody::typeMetal:
      return f.template operator()<DrumBody::typeMetal>();
    case DrumBody::typeString:
      return f.template operator()<DrumBody::typeString>();
    case DrumBody::typeFm:
      return f.template operator()<DrumBody::typeFm>();
    case DrumBody::typeWavetable:
      return f.template operator()<DrumBody::typeWavetable>();
    default:
      return f.template operator()<DrumBody::typeNone>();
  }
}

template <int Type, bool DeferShape>
[[gnu::always_inline]] inline float DrumBody::sampleAs(float input, const Shared& shared, float* scale) noexcept {
  using namespace drum_body_detail;
  Block& b = block;
  const DrumDistortion& shaper = *shared.distortion;
  const bool shape = shared.inBodyDistortion;
  // The body's output is the shaped value times a level (its envelope).
  // With DeferShape the unshaped value comes back and the level goes to
  // `scale`, so the caller can shape a whole run at once.
  const auto finish = [&](float x, float level) noexcept {
    if constexpr (DeferShape) {
      *scale = level;
      return x;
    } else {
      return (shape ? shaper.apply(x) : x) * level;
    }
  };
  // The types without an envelope of their own apply the body envelope here.
  const auto tail = [&](float x) noexcept {
    const float out = finish(x, envelope);
    envelope = decayed(envelope, b.decayCoef);
    return out;
  };
  static_cast<void>(input);
  static_cast<void>(tail);
  static_cast<void>(scale);

  if constexpr (Type == typeSine) {
      const float out = finish(static_cast<float>(fastSine(phases[0])), envelope);
      const double hz = b.sweepSemitones != 0.0f
                            ? b.hz * sweepExp2(static_cast<double>(b.sweepSemitones * pitchEnvelope / 12.0f))
                            : b.hz;
      advance(phases[0], hz * b.radiansPerHz);
      envelope = decayed(envelope, b.decayCoef);
      if (holdCount > 0) {
        --holdCount;
      } else {
        pitchEnvelope = decayed(pitchEnvelope, b.pitchDecayCoef);
      }
      return out;
  } else if constexpr (Type == typeShell) {
      const float m = 1.0f + b.aux1 * pitchEnvelope;
      const float out = finish(0.5f * (static_cast<float>(fastSine(phases[0])) +
                                       static_cast<float>(fastSine(phases[1])) * (b.tone * 0.7f + 0.3f)),
                               envelope);
      const float hz = b.hz * m;
      advance(phases[0], static_cast<double>(hz) * b.radiansPerHz);
      const float upperHz = (b.tone * shellRatioStretch + 1.0f) * shellPartialRatio * hz;
      advance(phases[1], static_cast<double>(upperHz) * b.radiansPerHz);
      envelope = decayed(envelope, b.decayCoef);
      pitchEnvelope = decayed(pitchEnvelope, b.pitchDecayCoef);
      return out;
  } else if constexpr (Type == typeModal) {
      const float first = modeEnvelopes[0];
      float sum = 0.0f;
      for (int k = 0; k < modes; ++k) {
        const double sinK = b.modeSin[k];
        const double cosK = b.modeCos[k];
        sum += static_cast<float>(sinK) * modeEnvelopes[k] * b.modeWeight[k];
        b.modeSin[k] = sinK * b.rotateCos[k] + cosK * b.rotateSin[k];
        b.modeCos[k] = cosK * b.rotateCos[k] - sinK * b.rotateSin[k];
        modeEnvelopes[k] = decayed(modeEnvelopes[k], b.modeDecay[k]);
      }
      const float v = 0.5f * sum;
      if constexpr (DeferShape) {
        // Shaped as below; x 1 leaves a value exactly as it is.
        const bool normalised = shape && first > 0.000001f;
        *scale = normalised ? first : 1.0f;
        return normalised ? v / first : v;
      } else {
        if (!shape) return v;
        // Shape the note's timbre, not its decay: the curve sees the modes at full level.
        return first > 0.000001f ? shaper.apply(v / first) * first : shaper.apply(v);
      }
  } else if constexpr (Type == typeRecorded) {
      const SampleTableEntry* e = b.entry;
      if (e == nullptr || e->left == nullptr || e->frames < 1 || !(recordedPlayhead < e->frames)) {
        envelope = 0.0f;
        if constexpr (DeferShape) *scale = 0.0f;  // the shaper keeps 0 at 0
        return 0.0f;
      }
      const double index = b.reverse ? (e->frames - 1) - recordedPlayhead : recordedPlayhead;
      const float s = readRecorded(e->left, e->frames, index);
      recordedLowPass = settleTiny(recordedLowPass + (s - recordedLowPass) * (b.tone * 0.98f + 0.02f));
      const float fade =
          b.recordedFadeSamples > 0.0
              ? std::clamp(static_cast<float>((e->frames - recordedPlayhead) / b.recordedFadeSamples), 0.0f, 1.0f)
              : 1.0f;
      const float v = fade * recordedLowPass;
      recordedPlayhead += b.recordedStep;
      return tail(v);
  } else if constexpr (Type == typeMetal) {
      float squares = 0.0f;
      for (int k = 0; k < metalPartials; ++k) {
        // sin(phase) >= 0 exactly while the phase is at most pi (double pi is just below the true pi).
        squares += phases[k] <= std::numbers::pi ? 1.0f : -1.0f;
        advance(phases[k], b.increments[k]);
      }
      const float h = metalFilters[0].tick(squares / 6.0f).hp;
      float v = h;
      if (b.aux1 > 0.0f) {
        const float n = metalFilters[1].tickDriven(whiteNoise(*shared.noiseA)).bp;
        v = b.aux1 * n + (1.0f - b.aux1) * h;
      }
      return tail(v);
  } else if constexpr (Type == typeString) {
      if (stringReady == 0) {
        string.start(b.hz);
        stringReady = 1;
      }
      const float y = string.tick(input, b.damping, b.decaySeconds);
      const float level = std::fabs(y);
      envelope = level > envelope ? level : settleTiny(envelope * peakFollowerFall);
      if constexpr (DeferShape) {
        *scale = 1.0f;
        return y;
      } else {
        return shape ? shaper.apply(y) : y;
      }
  } else if constexpr (Type == typeFm) {
      const float index = b.tone * fmTopIndex * pitchEnvelope;
      const float out = finish(static_cast<float>(fastSine(phases[0] + fastSine(phases[1]) * index)), envelope);
      advance(phases[0], b.increments[0]);
      advance(phases[1], b.increments[1]);
      envelope = decayed(envelope, b.decayCoef);
      pitchEnvelope = decayed(pitchEnvelope, b.pitchDecayCoef);
      return out;
  } else if constexpr (Type == typeWavetable) {
      const auto morphRead = [&](double phase) noexcept {
        const float a = readTable(b.table0, phase);
        return a + (readTable(b.table1, phase) - a) * b.morph;
      };
      wrapCycles(phases[0]);
      wrapCycles(phases[1]);
      const float osc1 = morphRead(phases[0]);
      phases[0] += b.cycles0;
      if (phases[0] >= 1.0) phases[0] -= 1.0;
      float v = osc1;
      if (b.detuned) {
        const float osc2 = morphRead(phases[1]);
        v = (osc1 + osc2) / 2.0f;
        phases[1] += b.cycles1;
        if (phases[1] >= 1.0) phases[1] -= 1.0;
      }
      return tail(v);
  } else {
    if constexpr (DeferShape) *scale = 0.0f;
    return 0.0f;  // no body, or a type this machine does not have: states untouched
  }
}

inline void DrumBody::fmRun(float* raw, float* scale, bool* soundingAfter, int count) noexcept {
  using namespace drum_body_detail;
  const Block& b = block;
  double carrier[64];
  double modulator[64];
  float index[64];
  // The running state in locals: the rows written below are floats too, so
  // the members would otherwise go through memory on every frame.
  double carrierPhase = phases[0];
  double modulatorPhase = phases[1];
  float level = envelope;
  float pitch = pitchEnvelope;
  for (int n = 0; n < count; ++n) {
    index[n] = b.tone * fmTopIndex * pitch;
    carrier[n] = carrierPhase;
    modulator[n] = modulatorPhase;
    scale[n] = level;
    advance(carrierPhase, b.increments[0]);
    advance(modulatorPhase, b.increments[1]);
    level = decayed(level, b.decayCoef);
    pitch = decayed(pitch, b.pitchDecayCoef);
    soundingAfter[n] = level > silence;  // sounding() of an FM body
  }
  phases[0] = carrierPhase;
  phases[1] = modulatorPhase;
  envelope = level;
  pitchEnvelope = pitch;
  drum_body_detail::fmSines(carrier, modulator, index, raw, count);
}

}  // namespace tavi::tm
