#include "engine/dsp/machines/va_machine.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/maths/decay_factor.h"
#include "engine/dsp/maths/denormal_guard.h"
#include "engine/dsp/maths/filter_tan.h"

namespace tavi::tm {

namespace {

constexpr float minTuneHz = 20.0f;
constexpr float maxTuneHz = 2000.0f;
constexpr float maxFilterCutoffOfRate = 0.45f;  // keeps the filter's tan() away from Nyquist
constexpr float envelopeOctaves = 4.0f;         // env_amt 1 opens the filter four octaves
constexpr double pitchSweepSeconds = 0.04;      // time constant of the start-of-note glide
constexpr float noteOverLevel = 0.0001f;        // -80 dB: the note is over
constexpr int stereoChunk = 128;                // scratch size for the stereo render

enum Wave : int { waveSaw = 0, wavePulse = 1, waveTriangle = 2 };

// Whole-number VA choices round half away from zero and are then held to 0..hi;
// NaN and negatives read as 0.
int roundedChoice(float v, int hi) noexcept {
  if (!(v >= 0.0f)) return 0;
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int>(std::lround(v));
}

// Signed distance, in phase increments, from phase x to the nearest edge at e;
// 2 (out of the kernels' reach) when the oscillator does not move.
double edgeDistance(double x, double e, double dt) noexcept {
  if (!(dt > 0.0)) return 2.0;
  const double u = x - e;
  return (u - std::floor(u + 0.5)) / dt;
}

// Two-sample polynomial correction of a unit step.
double stepKernel(double t) noexcept {
  if (t > -1.0 && t < 0.0) return (t + 1.0) * (t + 1.0) * 0.5;
  if (t >= 0.0 && t < 1.0) return -(1.0 - t) * (1.0 - t) * 0.5;
  return 0.0;
}

// The step kernel integrated once, for corners of a triangle.
double slopeKernel(double t) noexcept {
  if (t > -1.0 && t < 1.0) {
    const double a = 1.0 - std::fabs(t);
    return a * a * a / 6.0;
  }
  return 0.0;
}

// One band-limited oscillator sample at phase p; advances p by dt. Inlined
// into the sample loop, where the wave switch is the same every sample.
[[gnu::always_inline]] inline float oscillator(double& p, double dt, int wave) noexcept {
  constexpr double width = 0.5;
  double v;
  switch (wave) {
    case wavePulse:
      v = (p < width ? 1.0 : -1.0) + 2.0 * stepKernel(edgeDistance(p, 0.0, dt)) -
          2.0 * stepKernel(edgeDistance(p, width, dt));
      break;
    case waveTriangle:
      v = 2.0 * std::fabs(2.0 * p - 1.0) - 1.0 - 8.0 * dt * slopeKernel(edgeDistance(p, 0.0, dt)) +
          8.0 * dt * slopeKernel(edgeDistance(p, 0.5, dt));
      break;
    default:
      v = 2.0 * p - 1.0 - 2.0 * stepKernel(edgeDistance(p, 0.0, dt));
      break;
  }
  const double next = p + dt;
  p = next - std::floor(next);
  return static_cast<float>(v);
}

}  // namespace

void VaMachine::prepare(double rate) {
  sampleRate = rate > 0.0 ? rate : 44100.0;
  phase1 = phase2 = 0.0;
  filter.clearState();
  envelope = 0.0f;
  pitchEnvelope = 0.0f;
  attackDone = 0;
  active = 0;
}

void VaMachine::trigger(float newNote, float newVelocity) noexcept {
  velocity = newVelocity;
  note = newNote;
  phase1 = phase2 = 0.0;
  filter.clearState();
  envelope = 0.0f;
  pitchEnvelope = 1.0f;
  attackDone = 0;
  levelRamp.restart();
  active = 1;
}

void VaMachine::render(float* out, int frames, const ParamLayers& params) noexcept {
  if (active == 0) return;

  const double rate = sampleRate;
  const float rateF = static_cast<float>(rate);
  const float f0 = std::clamp(params.value(paramTune), minTuneHz, maxTuneHz) * std::exp2((note - 60.0f) / 12.0f);
  const int wave1 = roundedChoice(params.value(paramWave1), 2);
  const int wave2 = roundedChoice(params.value(paramWave2), 2);
  const double detuneRatio = std::exp2(static_cast<double>(std::clamp(params.value(paramDetune), 0.0f, 12.0f)) / 12.0);
  const float maxCutoff = maxFilterCutoffOfRate * rateF;
  const float cutoff = std::clamp(params.value(paramCutoff), 20.0f, maxCutoff);
  const float damping = 1.0f / (std::clamp(params.value(paramReso), 0.0f, 1.0f) * 9.5f + 0.5f);
  const int mode = roundedChoice(params.value(paramMode), 2);
  const float envDepth = std::clamp(params.value(paramEnvAmt), 0.0f, 1.0f) * envelopeOctaves;
  const float sweep = std::clamp(params.value(paramPitchEnv), -24.0f, 24.0f);
  const float attackStep = static_cast<float>(1.0 / (rate * std::max(params.value(paramAttack), 0.0001f)));
  const float decayCoef =
      static_cast<float>(std::exp(-1.0 / (static_cast<double>(std::max(params.value(paramDecay), 0.001f)) * rate)));
  const float sweepCoef = static_cast<float>(std::exp(-1.0 / (rate * pitchSweepSeconds)));
  decayPerSample = decayCoef;
  levelRamp.update(params.value(paramLevel), params);
  float lastCutoff = -1.0f;

  // Note state lives in locals over the block: `out` is a float pointer, so
  // the compiler could not otherwise keep the members in registers.
  float env = envelope;
  float pitchEnv = pitchEnvelope;
  std::uint32_t attacked = attackDone;
  double p1 = phase1;
  double p2 = phase2;
  DrumSvf svf = filter;
  ParamRamp level = levelRamp;
  const float gain = velocity;

  for (int n = 0; n < frames; ++n) {
    if (attacked == 0) {
      env += attackStep;
      if (env >= 1.0f) {
        env = 1.0f;
        attacked = 1;
      }
    } else {
      env *= decayCoef;
    }

    // The glide and the envelope sweep cost an exp2 each only while they move.
    const float f = sweep != 0.0f ? std::exp2(pitchEnv * sweep / 12.0f) * f0 : f0;
    pitchEnv *= sweepCoef;
    if (pitchEnv < settledBelow) pitchEnv = 0.0f;

    const double dt = static_cast<double>(f) / rate;
    const float o2 = oscillator(p2, dt * detuneRatio, wave2);
    const float o1 = oscillator(p1, dt, wave1);

    const float opened = envDepth != 0.0f ? std::exp2(env * envDepth) * cutoff : cutoff;
    const float fc = std::min(opened, maxCutoff);
    if (fc != lastCutoff) {  // a held cutoff needs no new tan()
      svf.setWarped(filterTan(fc * 3.14159265358979f / rateF), damping);
      lastCutoff = fc;
    }
    const DrumSvf::Out y = svf.tick((o1 + o2) * 0.5f);
    const float shaped = mode == 1 ? y.hp : (mode == 2 ? y.bp : y.lp);

    level.advance();
    out[n] += env * shaped * level.current * gain;

    if (attacked == 1 && env < noteOverLevel) {
      active = 0;
      break;
    }
  }

  envelope = env;
  pitchEnvelope = pitchEnv;
  attackDone = attacked;
  phase1 = p1;
  phase2 = p2;
  filter = svf;
  levelRamp = level;
}

void VaMachine::renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept {
  // Rendered through a scratch block so that audio already in the buffers is
  // added to, never copied from one side to the other.
  float scratch[stereoChunk];
  for (int start = 0; start < frames && active != 0; start += stereoChunk) {
    const int count = std::min(stereoChunk, frames - start);
    std::fill(scratch, scratch + count, 0.0f);
    render(scratch, count, params);
    for (int n = 0; n < count; ++n) {
      left[start + n] += scratch[n];
      right[start + n] += scratch[n];
    }
  }
}

int VaMachine::framesSurelySounding() const noexcept {
  // An attack still rising reaches 1 before the decay starts, so the decay
  // from where the envelope is now is the least it can do.
  return active != 0 ? stepsSurelyAbove(envelope, decayPerSample, noteOverLevel) : 0;
}

}  // namespace tavi::tm
