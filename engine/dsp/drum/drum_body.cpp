#include "engine/dsp/drum/drum_body.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/dsp/core/param_info.h"
#include "engine/dsp/drum/drum_body_sample.h"
#include "engine/dsp/drum/drum_param.h"
#include "engine/dsp/drum/recorded_read.h"
#include "engine/dsp/maths/decay_factor.h"
#include "engine/dsp/maths/denormal_guard.h"
#include "engine/dsp/maths/fast_sine.h"
#include "engine/dsp/maths/float_lanes.h"
#include "engine/dsp/maths/rotation_sin_cos.h"
#include "engine/dsp/maths/unit_clamp.h"
#include "engine/dsp/maths/xorshift32.h"

namespace tavi::tm {

namespace {

using drum_body_detail::twoPi;
constexpr float maxFrequencyOfRate = 0.45f;  // oscillators and filters stay below Nyquist
constexpr double longestHold = 0.05;         // sine body: res_tone 1 holds the top 50 ms
constexpr float sineSweepSemitones = 48.0f;  // sine body: aux1 1 strikes four octaves up
constexpr double sineSweepShortest = 0.005;  // seconds, aux2 0
constexpr double sineSweepRange = 0.395;
constexpr double shellDecayScale = 0.6;      // the shell rings shorter than res_decay
constexpr double shellSweepShortest = 0.005;
constexpr double shellSweepRange = 0.145;
constexpr std::array<float, DrumBody::modes> modeRatios = {1.0f, 2.01f, 3.0f, 4.2f, 5.4f};
constexpr std::array<float, DrumBody::modes> modeStrikes = {1.0f, 0.6f, 0.45f, 0.35f, 0.28f};
constexpr float modeStretch = 0.06f;     // aux1 spreads the modes apart
constexpr float modeShortening = 0.12f;  // each mode above the first decays 12 % sooner
constexpr std::array<double, DrumBody::metalPartials> metalRatios = {1.0, 1.387, 1.711, 1.933, 2.245, 2.673};
constexpr float metalLowestHz = 2000.0f;
constexpr float metalRangeHz = 10000.0f;
constexpr float metalNoiseRatio = 1.6f;      // the noise band sits above the squares' high-pass
constexpr float stringDampingFloor = 0.85f;  // string loop low-pass at tone 0 and 44.1 kHz
constexpr double dampingReferenceRate = 44100.0;
constexpr float fmLowestRatio = 0.5f;
constexpr float fmRatioRange = 11.5f;
constexpr double fmSweepShortest = 0.005;
constexpr double fmSweepRange = 2.995;
constexpr float wavetableLowestHz = 20.0f;  // level 0 holds every harmonic up to here x 512

}  // namespace

namespace drum_body_detail {

TAVI_WIDE_LOOPS void fmSines(double* carrier, double* modulator, const float* index, float* raw, int count) noexcept {
  fastSineRun(modulator, count);
  for (int n = 0; n < count; ++n) carrier[n] = carrier[n] + modulator[n] * index[n];
  fastSineRun(carrier, count);
  for (int n = 0; n < count; ++n) raw[n] = static_cast<float>(carrier[n]);
}

}  // namespace drum_body_detail

void DrumBody::prepare(double rate) {
  string.prepare(rate);
  modeEnvelopes.fill(0.0f);
  for (DrumSvf& f : metalFilters) f.clearState();
  envelope = 0.0f;
  pitchEnvelope = 0.0f;
  holdCount = -1;
  recordedPlayhead = 0.0;
  recordedLowPass = 0.0f;
  stringReady = 0;
  rotationSeeded = 0;
  blockInputs.forget();
  decayInputs.forget();
}

void DrumBody::trigger() noexcept {
  phases.fill(0.0);
  modeEnvelopes = modeStrikes;
  envelope = 1.0f;
  pitchEnvelope = 1.0f;
  holdCount = -1;
  recordedPlayhead = 0.0;
  recordedLowPass = 0.0f;
  for (DrumSvf& f : metalFilters) f.clearState();
  stringReady = 0;
  rotationSeeded = 0;
}

void DrumBody::beginBlock(const ParamLayers& params, const Shared& shared) noexcept {
  beginBlock(params.values<drumParamCount>(0), shared);
}

void DrumBody::beginBlock(const std::array<float, drumParamCount>& values, const Shared& shared) noexcept {
  const double rate = shared.rate;
  if (type < typeSine || type > typeWavetable) {
    startBlock(rate);  // no body: nothing to read, but a sine switched in later must not hold
    return;
  }
  const float rateF = static_cast<float>(rate);
  Block& b = block;
  const float tune = values[drumResTune];
  const float tone = values[drumResTone];
  const float aux1 = values[drumResAux1];
  const float aux2 = values[drumResAux2];
  const float decayParam = values[drumResDecay];
  const float rev = values[drumResRev];
  const std::array<float, 8> inputs{static_cast<float>(type), tune, tone, aux1, aux2, decayParam, rev, shared.note};
  // The modal rotation only needs seeding afresh when the phases it follows
  // may have been moved by another body type (or the rate changed); a retune
  // simply rotates on from where it is.
  const bool retyped = !blockInputs.valid || blockInputs.values[0] != inputs[0] || blockInputs.rate != rate;
  // Modes whose tune or spread alone moves (under an LFO, say) only retune.
  constexpr std::uint32_t tuning = 1u << 1 | 1u << 3;
  const bool retuned = type == typeModal && blockInputs.movedWithin(inputs, rate, tuning);
  // A recorded body reads its sample's rate from the table, which can change
  // under the same slot, so it is always worked out afresh.
  if (blockInputs.unchanged(inputs, rate) && type != typeRecorded) {
    startBlock(rate);
    return;
  }
  if (retuned) {
    b.hz = tune * transpose;
    b.aux1 = clamp01(aux1);
    tuneModes();
    startBlock(rate);
    return;
  }
  if (retyped) {
    // The modes turned their sines on without counting the phases; the
    // body that takes over (or a fresh seed) starts from where they are.
    if (rotationSeeded != 0) phasesFromRotation();
    rotationSeeded = 0;
  }
  if (shared.note != transposedNote) {
    transposedNote = shared.note;
    transpose = std::exp2((shared.note - 60.0f) / 12.0f);
  }
  b.hz = tune * transpose;
  b.tone = clamp01(tone);
  b.aux1 = clamp01(aux1);
  b.aux2 = clamp01(aux2);
  const float decay = std::max(decayParam, static_cast<float>(shortestDecaySeconds));
  // The decay factors follow the type and the decay alone: a moving tuning
  // (an LFO on the tune or the mode spread) leaves their exp calls out.
  if (!decayInputs.unchanged({static_cast<float>(type), decayParam}, rate)) {
    b.decayCoef = type == typeShell ? decayFactor(decay * shellDecayScale, rate) : decayFactor(decay, rate);
    if (type == typeModal) {
      for (int k = 0; k < modes; ++k) b.modeDecay[k] = decayFactor((1.0f - modeShortening * k) * decay, rate);
    }
  }
  b.reverse = rev >= 0.5f;

  const double radiansPerHz = twoPi / rate;
  b.radiansPerHz = radiansPerHz;
  switch (type) {
    case typeSine:
      b.sweepSemitones = b.aux1 * sineSweepSemitones;
      b.pitchDecayCoef = decayFactor(b.aux2 * sineSweepRange + sineSweepShortest, rate);
      break;
    case typeShell:
      b.pitchDecayCoef = decayFactor(b.aux2 * shellSweepRange + shellSweepShortest, rate);
      break;
    case typeModal:
      for (int k = 0; k < modes; ++k) b.modeWeight[k] = k == 0 ? 1.0f : b.tone * 0.7f + 0.3f;
      tuneModes();
      break;
    case typeRecorded: {
      b.entry =
          shared.table != nullptr
              ? &(*shared.table)[static_cast<std::size_t>(std::clamp(static_cast<int>(b.aux1 * 63.0f + 0.5f), 0, 63))]
              : nullptr;
      const double sourceRate = b.entry != nullptr ? b.entry->sampleRate : 44100.0;
      b.recordedStep = (b.aux2 * 1.5f + 0.5f) * transpose * sourceRate / rate;
      b.recordedFadeSamples = rate * recordedFadeSeconds * b.recordedStep;
      break;
    }
    case typeMetal: {
      for (int k = 0; k < metalPartials; ++k)
        b.increments[k] = static_cast<double>(b.hz) * metalRatios[k] * radiansPerHz;
      const float ceiling = maxFrequencyOfRate * rateF;
      const float fc = std::min(b.tone * metalRangeHz + metalLowestHz, ceiling);
      metalFilters[0].setWarped(std::tan(fc * std::numbers::pi_v<float> / rateF), 1.0f);
      const float noiseFc = std::min(metalNoiseRatio * fc, ceiling);
      metalFilters[1].setWarped(std::tan(noiseFc * std::numbers::pi_v<float> / rateF), 1.0f);
      break;
    }
    case typeString:
      b.damping =
          b.tone >= 1.0f
              ? std::numeric_limits<float>::infinity()
              : static_cast<float>(-std::log((1.0f - b.tone) * stringDampingFloor) * dampingReferenceRate / twoPi);
      b.decaySeconds = decay;
      break;
    case typeFm:
      b.increments[0] = static_cast<double>(b.hz) * radiansPerHz;
      b.increments[1] = static_cast<double>((b.aux1 * fmRatioRange + fmLowestRatio) * b.hz) * radiansPerHz;
      b.pitchDecayCoef = decayFactor(b.aux2 * fmSweepRange + fmSweepShortest, rate);
      break;
    case typeWavetable: {
      const float ceiling = maxFrequencyOfRate * rateF;
      const float fw = std::min(ceiling, std::max(b.hz, 1.0f));
      const int bank = std::clamp(static_cast<int>(b.aux1 * 2.0f + 0.5f), 0, 2);
      const float x = b.tone * 3.0f;
      const int t0 = std::clamp(static_cast<int>(x), 0, 3);
      const int t1 = std::min(t0 + 1, 3);
      b.morph = x - static_cast<float>(t0);
      const float detuneCents = b.aux2 * 1200.0f;
      const int level = std::clamp(static_cast<int>(std::floor(std::log2(fw / wavetableLowestHz))), 0, 8);
      const WavetableBank& tables = wavetableBank();
      b.table0 = tables.table(bank, t0, level);
      b.table1 = tables.table(bank, t1, level);
      b.cycles0 = static_cast<double>(fw) / rate;
      b.detuned = detuneCents > 0.0f;
      b.cycles1 = static_cast<double>(std::min(ceiling, std::exp2(detuneCents / 1200.0f) * fw)) / rate;
      break;
    }
    default:
      break;
  }
  startBlock(rate);
}

void DrumBody::tuneModes() noexcept {
  Block& b = block;
  for (int k = 0; k < modes; ++k) {
    b.increments[k] = static_cast<double>(b.hz * modeRatios[k] * (1.0f + modeStretch * k * b.aux1)) * b.radiansPerHz;
  }
  rotationSinCosRun(b.increments.data(), b.rotateSin.data(), b.rotateCos.data(), modes);
}

void DrumBody::startBlock(double rate) noexcept {
  Block& b = block;
  if (holdCount < 0) {
    holdCount = type == typeSine ? static_cast<std::int32_t>(b.tone * longestHold * rate + 0.5) : 0;
  }
  if (type == typeModal && rotationSeeded == 0) {
    // Seeded from the true phase at the strike and whenever the tuning moves;
    // over a whole note the rotation drifts by far less than a float's resolution.
    rotationSeeded = 1;
    for (int k = 0; k < modes; ++k) {
      b.modeSin[k] = std::sin(phases[k]);
      b.modeCos[k] = std::cos(phases[k]);
    }
  }
}

void DrumBody::phasesFromRotation() noexcept {
  for (int k = 0; k < modes; ++k) {
    double phase = std::atan2(block.modeSin[k], block.modeCos[k]);  // NaN stays NaN
    if (phase < 0.0) phase += twoPi;
    if (phase >= twoPi) phase = 0.0;  // a hair below 0 rounds up to a whole turn
    phases[k] = phase;
  }
}

float DrumBody::sample(float input, const Shared& shared) noexcept {
  // No body, or a type this machine does not have, gives 0 and leaves the states alone.
  return withBodyType(type, [&]<int Type>() noexcept { return sampleAs<Type>(input, shared); });
}

int DrumBody::framesSurelySounding() const noexcept {
  switch (type) {
    case typeSine:
    case typeShell:
    case typeMetal:
    case typeFm:
    case typeWavetable:
      return stepsSurelyAbove(envelope, block.decayCoef, silence);
    case typeModal:
      return stepsSurelyAbove(modeEnvelopes[0], block.modeDecay[0], silence);
    default:
      return 0;  // a recorded body ends with its sample, a string follows its own output
  }
}

}  // namespace tavi::tm
