#include "engine/dsp/drum/drum_exciter_layer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/core/param_info.h"
#include "engine/dsp/drum/recorded_read.h"
#include "engine/dsp/maths/decay_factor.h"
#include "engine/dsp/maths/denormal_guard.h"
#include "engine/dsp/maths/fast_sine.h"
#include "engine/dsp/maths/unit_clamp.h"
#include "engine/dsp/maths/xorshift32.h"

namespace tavi::tm {

namespace {

using fast_sine_detail::twoPi;
constexpr float maxCutoffOfRate = 0.45f;  // keeps the filters' tan() away from Nyquist
constexpr float lowPassFloor = 0.02f;     // tone 0 still lets the click through, dull
constexpr float lowPassRange = 0.98f;
constexpr float knockLowestHz = 40.0f;        // tone 0
constexpr float knockRangeHz = 460.0f;        // tone 1 rests at 500 Hz
constexpr float knockSweepSemitones = 24.0f;  // aux1 1 strikes two octaves above rest
constexpr float burstLowestHz = 200.0f;
constexpr float burstRangeHz = 11800.0f;
constexpr double burstAttackSeconds = 0.0008;
constexpr float clapLowestHz = 500.0f;
constexpr float clapRangeHz = 5500.0f;
constexpr float clapQ = 1.5f;
constexpr float clapShortestGapMs = 5.0f;  // between the three hands at aux1 0
constexpr float clapGapRangeMs = 35.0f;    // ... up to 40 ms at aux1 1
constexpr double clapBurstSeconds = 0.004;
constexpr float clapTailLevel = 0.7f;
constexpr float hissLowestHz = 200.0f;
constexpr float hissRangeHz = 17800.0f;
constexpr float pinkTrim = 0.893f;             // matches pink hiss to white in loudness
constexpr float combTrim = 0.3f;               // the comb's resonance adds about 10 dB
constexpr float qLowest = 0.5f;
constexpr float qRange = 9.5f;

// Tunes a filter with the exact tan: this runs once per block, not per sample.
void tune(DrumSvf& filter, float fc, float q, double rate) noexcept {
  const float limited = std::min(fc, maxCutoffOfRate * static_cast<float>(rate));
  filter.setWarped(std::tan(limited * std::numbers::pi_v<float> / static_cast<float>(rate)), 1.0f / q);
}

}  // namespace

void DrumExciterLayer::prepare(double rate) noexcept {
  midPink.setUp(rate);
  sidePink.setUp(rate);
  clearRunningState();
  envelope = 0.0f;
  blockInputs.forget();
  decayInputs.forget();
}

void DrumExciterLayer::trigger() noexcept {
  clearRunningState();
  envelope = 1.0f;
  pitchEnvelope = 1.0f;
}

void DrumExciterLayer::clearRunningState() noexcept {
  phase = 0.0;
  done = 0;
  midFilter.clearState();
  sideFilter.clearState();
  midLowPass = sideLowPass = 0.0f;
  playhead = 0.0;
  midPink.clearState();
  sidePink.clearState();
  midComb.clear();
  sideComb.clear();
}

void DrumExciterLayer::beginBlock(const ParamLayers& params, int base, float width, const Shared& shared) noexcept {
  beginBlock(params.values<paramsPerLayer>(base), width, shared);
}

void DrumExciterLayer::beginBlock(const Values& values, float width, const Shared& shared) noexcept {
  // A silent layer reads nothing: its block would never be used, and the
  // next type change makes the inputs differ anyway.
  if (type < typeClick || type > typeHiss) return;
  const double rate = shared.rate;
  Block& b = block;
  const float level = values[offsetLevel];
  const float tone = values[offsetTone];
  const float decayParam = values[offsetDecay];
  const float aux1 = values[offsetAux1];
  const float aux2 = values[offsetAux2];
  const float rev = values[offsetRev];
  const std::array<float, 8> inputs{static_cast<float>(type), level, tone, decayParam, aux1, aux2, rev, width};
  // A burst whose tone alone moves (under an LFO, say) only retunes its filter.
  constexpr std::uint32_t toneInput = 1u << 2;
  const bool toneAlone = type == typeNoiseBurst && blockInputs.movedWithin(inputs, rate, toneInput);
  // A recorded hit reads its sample's rate from the table, which can change
  // under the same slot, so it is always worked out afresh.
  if (blockInputs.unchanged(inputs, rate) && type != typeRecordedHit) return;
  if (toneAlone) {
    b.tone = clamp01(tone);
    tuneBurst(aux1, rate);
    tuneSide();
    return;
  }
  b.level = level;
  b.tone = clamp01(tone);
  b.width = width;
  b.widthNorm = 1.0f / std::sqrt(1.0f + width * width);
  const float decay = std::max(decayParam, static_cast<float>(shortestDecaySeconds));
  // The decay follows its own parameter alone: a moving tone leaves its exp out.
  if (!decayInputs.unchanged({decayParam}, rate)) {
    b.decayCoef = decayFactor(decay, rate);
    b.decaySamples = static_cast<double>(decay) * rate;
  }
  b.reverse = rev >= 0.5f;

  switch (type) {
    case typeClick:
      b.lowPassCoef = b.tone * lowPassRange + lowPassFloor;
      break;
    case typeKnock:
      b.radiansPerHz = twoPi / rate;
      b.knockBaseHz = b.tone * knockRangeHz + knockLowestHz;
      b.knockSweep = clamp01(aux1) * knockSweepSemitones;
      b.pitchDecayCoef = decayFactor(decay / (clamp01(aux2) * 3.0f + 1.0f), rate);
      break;
    case typeNoiseBurst:
      tuneBurst(aux1, rate);
      b.burstGain = 2.0f * aux2 + 1.0f;
      b.burstAttackStep = static_cast<float>(1.0 / std::max(rate * burstAttackSeconds, 1.0));
      break;
    case typeRecordedHit: {
      b.lowPassCoef = b.tone * lowPassRange + lowPassFloor;
      b.entry = nullptr;
      if (shared.table != nullptr) {
        const int slot = std::clamp(static_cast<int>(clamp01(aux1) * 63.0f + 0.5f), 0, 63);
        b.entry = &(*shared.table)[static_cast<std::size_t>(slot)];
      }
      const double sourceRate = b.entry != nullptr ? b.entry->sampleRate : 44100.0;
      b.hitStep = sourceRate / rate * (clamp01(aux2) * 1.5f + 0.5f);
      b.hitFadeSamples = rate * recordedFadeSeconds * b.hitStep;
      break;
    }
    case typeClap: {
      tune(midFilter, b.tone * clapRangeHz + clapLowestHz, clapQ, rate);
      // In double: 5 ms at 48 kHz must come out as exactly 240 samples.
      b.clapSpacing = (clamp01(aux1) * clapGapRangeMs + clapShortestGapMs) * 0.001 * rate;
      b.clapBurstSamples = clapBurstSeconds * rate;
      constexpr float pans[3] = {-1.0f, 1.0f, 0.0f};  // first hand left, second right, third centre
      for (int k = 0; k < 3; ++k) {
        const float angle = (width * pans[k] + 1.0f) * std::numbers::pi_v<float> / 4.0f;
        b.clapLeft[k] = std::cos(angle) * std::numbers::sqrt2_v<float>;
        b.clapRight[k] = std::sin(angle) * std::numbers::sqrt2_v<float>;
      }
      break;
    }
    case typeHiss:
      b.hissColour = static_cast<int>(clamp01(aux1) * 2.0f + 0.5f);
      tune(midFilter, b.tone * hissRangeHz + hissLowestHz, clamp01(aux2) * qRange + qLowest, rate);
      break;
    default:
      break;
  }
  tuneSide();
}

void DrumExciterLayer::tuneBurst(float aux1, double rate) noexcept {
  tune(midFilter, block.tone * burstRangeHz + burstLowestHz, clamp01(aux1) * qRange + qLowest, rate);
}

void DrumExciterLayer::tuneSide() noexcept {
  // The side half always runs with the centre's tuning.
  sideFilter.g = midFilter.g;
  sideFilter.k = midFilter.k;
  sideFilter.a1 = midFilter.a1;
  sideFilter.a2 = midFilter.a2;
  sideFilter.a3 = midFilter.a3;
}

float DrumExciterLayer::sample(const Shared& shared, float* left, float* right) noexcept {
  const Block& b = block;
  if (left != nullptr) *left = *right = 0.0f;
  if (type < typeClick || type > typeHiss) return 0.0f;
  if (b.level <= 0.0f) return 0.0f;  // a muted layer does not even draw noise
  if (envelope < silence && type != typeNoiseBurst && type != typeClap) return 0.0f;

  const bool side = left != nullptr && b.width > 0.0f;
  float m = 0.0f;
  float s = 0.0f;
  switch (type) {
    case typeClick: {
      midLowPass += (whiteNoise(*shared.noiseA) - midLowPass) * b.lowPassCoef;
      m = midLowPass * envelope;
      if (side) {
        sideLowPass += (whiteNoise(*shared.noiseB) - sideLowPass) * b.lowPassCoef;
        s = sideLowPass * envelope;
      }
      envelope = decayed(envelope, b.decayCoef);
      break;
    }
    case typeKnock: {
      m = static_cast<float>(fastSine(phase)) * envelope;
      const double hz = b.knockBaseHz * std::exp2(static_cast<double>(b.knockSweep * pitchEnvelope / 12.0f));
      phase += hz * b.radiansPerHz;
      if (phase >= twoPi) phase -= twoPi;
      envelope = decayed(envelope, b.decayCoef);
      pitchEnvelope = decayed(pitchEnvelope, b.pitchDecayCoef);
      break;
    }
    case typeNoiseBurst: {
      const float band = midFilter.tickDriven(whiteNoise(*shared.noiseA)).bp;
      const float gain = stepBurst(envelope, done, b);
      m = envelope * band * gain;
      if (side) s = sideFilter.tickDriven(whiteNoise(*shared.noiseB)).bp * envelope * gain;
      break;
    }
    case typeRecordedHit: {
      const SampleTableEntry* e = b.entry;
      if (e == nullptr || e->left == nullptr || e->frames < 1 || !(playhead < e->frames)) {
        envelope = 0.0f;
        break;
      }
      const double index = b.reverse ? (e->frames - 1) - playhead : playhead;
      const float v = readRecorded(e->left, e->frames, index);
      midLowPass = settleTiny(midLowPass + (v - midLowPass) * b.lowPassCoef);
      const float fade = b.hitFadeSamples > 0.0
                             ? std::clamp(static_cast<float>((e->frames - playhead) / b.hitFadeSamples), 0.0f, 1.0f)
                             : 1.0f;
      m = fade * envelope * midLowPass;
      playhead += b.hitStep;
      envelope = decayed(envelope, b.decayCoef);
      break;
    }
    case typeClap: {
      const float band = midFilter.tickDriven(whiteNoise(*shared.noiseA)).bp;
      const double t = static_cast<float>(playhead);
      const double gap = b.clapSpacing;
      // The latest hand that has started has the youngest, loudest burst.
      float e = 0.0f;
      for (int k = 2; k >= 0; --k) {
        const double age = t - k * gap;
        if (age >= 0.0) {
          e = static_cast<float>(std::exp(-age / b.clapBurstSamples));
          break;
        }
      }
      const double tailAge = t - 2.0 * gap;
      const float tail =
          tailAge >= 0.0 ? clapTailLevel * static_cast<float>(std::exp(-tailAge / b.decaySamples)) : 0.0f;
      envelope = std::max(e, tail);
      m = envelope * band;
      done = tailAge >= 0.0 ? 1 : 0;
      playhead += 1.0;
      if (side) {
        const float sb = sideFilter.tickDriven(whiteNoise(*shared.noiseB)).bp;
        float envLeft = tail;
        float envRight = tail;
        for (int k = 0; k < 3; ++k) {
          const double age = t - k * gap;
          if (age < 0.0) continue;
          const float ek = static_cast<float>(std::exp(-age / b.clapBurstSamples));
          envLeft = std::max(envLeft, b.clapLeft[k] * ek);
          envRight = std::max(envRight, b.clapRight[k] * ek);
        }
        *left = (band + b.width * sb) * b.widthNorm * envLeft * b.level;
        *right = (band - b.width * sb) * b.widthNorm * envRight * b.level;
        return m * b.level;
      }
      break;
    }
    case typeHiss: {
      float x = whiteNoise(*shared.noiseA);
      if (b.hissColour == 1) x = midPink.tick(x) * pinkTrim;
      if (b.hissColour == 2) x = midComb.tick(x) * combTrim;
      m = midFilter.tickDriven(x).hp * envelope;
      if (side) {
        float y = whiteNoise(*shared.noiseB);
        if (b.hissColour == 1) y = sidePink.tick(y) * pinkTrim;
        if (b.hissColour == 2) y = sideComb.tick(y) * combTrim;
        s = sideFilter.tickDriven(y).hp * envelope;
      }
      envelope = decayed(envelope, b.decayCoef);
      break;
    }
    default:
      break;
  }

  const float out = m * b.level;
  if (left != nullptr) {
    if (side && type != typeKnock && type != typeRecordedHit) {
      *left = (m + b.width * s) * b.widthNorm * b.level;
      *right = (m - b.width * s) * b.widthNorm * b.level;
    } else {
      *left = *right = out;
    }
  }
  return out;
}

int DrumExciterLayer::framesSurelySounding() const noexcept {
  if (!(block.level > 0.0f)) return 0;
  switch (type) {
    case typeClick:
    case typeKnock:
    case typeHiss:
    case typeNoiseBurst:
      // A burst still rising reaches 1 before it decays, so it is never below
      // where a decay from now would take it.
      return stepsSurelyAbove(envelope, block.decayCoef, silence);
    default:
      return 0;  // a recorded hit ends with its sample; a clap follows its own timing
  }
}

TAVI_WIDE_LOOPS int DrumExciterLayer::drawBoth(DrumExciterLayer* const* layers, const Shared& shared, Drawn* drawn, int count,
                               bool stereo, const bool* bodySounding, bool& ends) noexcept {
  // The generators and envelopes live in locals over the run, so that each
  // step waits only on the last one, not on a trip through memory.
  struct Plays {
    bool plays;  // a type that sounds, at a level above 0
    bool noisy;  // a burst or clap: draws on below the silence floor
    bool burst;
    bool side;
  };
  Plays plays[2];
  for (int k = 0; k < 2; ++k) {
    const DrumExciterLayer& l = *layers[k];
    plays[k] = Plays{l.type >= typeClick && l.type <= typeHiss && !(l.block.level <= 0.0f),
                     l.type == typeNoiseBurst || l.type == typeClap, l.type == typeNoiseBurst,
                     stereo && l.block.width > 0.0f};
    drawn[k].live = 0;
  }
  float envelope0 = layers[0]->envelope;
  float envelope1 = layers[1]->envelope;
  std::uint32_t done0 = layers[0]->done;
  std::uint32_t done1 = layers[1]->done;
  std::uint32_t centreNoise = *shared.noiseA;
  std::uint32_t sideNoise = *shared.noiseB;
  // Frame i of layer k: its draws and envelope step, as sample() takes them.
  const auto step = [&]<bool Settle>(int k, float& envelope, std::uint32_t& done, int i) noexcept {
    const Plays& p = plays[k];
    Drawn& d = drawn[k];
    // The same checks as sample(), in its order: a silent frame draws nothing.
    if (!p.plays || (envelope < silence && !p.noisy)) return;
    d.live = i + 1;
    d.midDraws[i] = xorshift32(centreNoise);
    if (p.side) d.sideDraws[i] = xorshift32(sideNoise);
    if (p.burst) {
      d.gain[i] = stepBurst<Settle>(envelope, done, layers[k]->block);
      d.envelope[i] = envelope;
    } else {
      d.envelope[i] = envelope;
      envelope = decayedIf<Settle>(envelope, layers[k]->block.decayCoef);
    }
  };
  // As sounding() asks it.
  const auto sounds = [&](int k, float envelope, std::uint32_t done) noexcept {
    const Plays& p = plays[k];
    return p.plays && (envelope > silence || (p.noisy && done == 0));
  };
  int take = count;
  ends = false;
  const auto frames = [&]<bool Settle>() noexcept {
    for (int i = 0; i < count; ++i) {
      step.template operator()<Settle>(0, envelope0, done0, i);
      step.template operator()<Settle>(1, envelope1, done1, i);
      if (!bodySounding[i] && !sounds(0, envelope0, done0) && !sounds(1, envelope1, done1)) {
        take = i + 1;
        ends = true;
        break;
      }
    }
  };
  // True when no decay step of layer k in this run can come near the
  // settling floor: the layer steps no more, or its envelope (a burst's from
  // the top of its attack) stays surely above it for the whole run.
  const auto staysClear = [&](int k, float envelope, std::uint32_t done) noexcept {
    const Plays& p = plays[k];
    if (!p.plays || (envelope < silence && !p.noisy)) return true;
    const float from = p.burst && done == 0 ? 1.0f : envelope;
    return neverSettles(from, layers[k]->block.decayCoef, count);
  };
  withSettling(!staysClear(0, envelope0, done0) || !staysClear(1, envelope1, done1), frames);
  *shared.noiseA = centreNoise;
  *shared.noiseB = sideNoise;
  layers[0]->envelope = envelope0;
  layers[1]->envelope = envelope1;
  layers[0]->done = done0;
  layers[1]->done = done1;
  for (int k = 0; k < 2; ++k) {
    Drawn& d = drawn[k];
    for (int n = 0; n < d.live; ++n) d.mid[n] = noiseFromDraw(d.midDraws[n]);
    if (plays[k].side) {
      for (int n = 0; n < d.live; ++n) d.side[n] = noiseFromDraw(d.sideDraws[n]);
    }
  }
  return take;
}

void DrumExciterLayer::filterRange(const Drawn& drawn, int from, int to, bool stereo, Filtered& f) noexcept {
  const Block& b = block;
  const bool side = stereo && b.width > 0.0f;
  const auto emit = [&](int n, float m, float s) noexcept {
    f.centre[n] = m;
    f.side[n] = s;
  };
  // Centre and side through their band filters in one tick, one lane each.
  DrumSvf* const pair[2] = {&midFilter, &sideFilter};
  DrumSvfLanes lanes;
  switch (to > from ? type : typeSilent) {
    case typeClick:
      for (int n = from; n < to; ++n) {
        midLowPass += (drawn.mid[n] - midLowPass) * b.lowPassCoef;
        float s = 0.0f;
        if (side) {
          sideLowPass += (drawn.side[n] - sideLowPass) * b.lowPassCoef;
          s = sideLowPass * drawn.envelope[n];
        }
        emit(n, midLowPass * drawn.envelope[n], s);
      }
      break;
    case typeNoiseBurst:
      if (side) {
        lanes.load(pair, 2);
        for (int n = from; n < to; ++n) {
          const DrumSvfLanes::Out y = lanes.tickDriven(FloatLanes{drawn.mid[n], drawn.side[n], 0.0f, 0.0f});
          const float e = drawn.envelope[n];
          const float g = drawn.gain[n];
          emit(n, e * y.bp[0] * g, y.bp[1] * e * g);
        }
        lanes.store(pair, 2);
      } else {
        for (int n = from; n < to; ++n) {
          const float band = midFilter.tickDriven(drawn.mid[n]).bp;
          emit(n, drawn.envelope[n] * band * drawn.gain[n], 0.0f);
        }
      }
      break;
    case typeHiss: {
      float mid[runFrames];
      float sideIn[runFrames];
      colourRange(drawn.mid, mid, from, to, midPink, midComb);
      if (side) {
        colourRange(drawn.side, sideIn, from, to, sidePink, sideComb);
        lanes.load(pair, 2);
        for (int n = from; n < to; ++n) {
          const DrumSvfLanes::Out out = lanes.tickDriven(FloatLanes{mid[n], sideIn[n], 0.0f, 0.0f});
          emit(n, out.hp[0] * drawn.envelope[n], out.hp[1] * drawn.envelope[n]);
        }
        lanes.store(pair, 2);
      } else {
        for (int n = from; n < to; ++n) emit(n, midFilter.tickDriven(mid[n]).hp * drawn.envelope[n], 0.0f);
      }
      break;
    }
    default:
      break;
  }
}

void DrumExciterLayer::colourRange(const float* in, float* out, int from, int to, PinkFilter& pink,
                                   DrumComb& comb) const noexcept {
  if (block.hissColour == 1) {
    pink.process(in + from, out + from, to - from);
    for (int n = from; n < to; ++n) out[n] *= pinkTrim;
  } else if (block.hissColour == 2) {
    for (int n = from; n < to; ++n) out[n] = comb.tick(in[n]) * combTrim;
  } else {
    std::copy(in + from, in + to, out + from);
  }
}

void DrumExciterLayer::mixFiltered(const Drawn& drawn, const Filtered& f, int count, float* mono, float* left,
                                   float* right) const noexcept {
  const Block& b = block;
  const int live = drawn.live;
  const bool stereo = left != nullptr;
  const bool side = stereo && b.width > 0.0f;
  const int sounding = std::min(live, count);
  for (int n = 0; n < sounding; ++n) mono[n] = f.centre[n] * b.level;
  if (side) {
    for (int n = 0; n < sounding; ++n) {
      left[n] = (f.centre[n] + b.width * f.side[n]) * b.widthNorm * b.level;
      right[n] = (f.centre[n] - b.width * f.side[n]) * b.widthNorm * b.level;
    }
  } else if (stereo) {
    for (int n = 0; n < sounding; ++n) left[n] = right[n] = mono[n];
  }
  // Frames the layer does not sound are exactly 0, as sample() gives them.
  for (int n = live; n < count; ++n) {
    mono[n] = 0.0f;
    if (stereo) left[n] = right[n] = 0.0f;
  }
}

TAVI_WIDE_LOOPS void DrumExciterLayer::filterBoth(DrumExciterLayer* const* layers, const Drawn* drawn, int count,
                                                  float* const* mono, float* const* left,
                                                  float* const* right) noexcept {
  const bool stereo = left != nullptr;
  const auto banded = [](const DrumExciterLayer& l) { return l.type == typeNoiseBurst || l.type == typeHiss; };
  Filtered f[2];
  const int both = std::min(drawn[0].live, drawn[1].live);
  int from = 0;
  if (both > 0 && banded(*layers[0]) && banded(*layers[1])) {
    // Over the frames both sound, the two layers' band filters (centre and
    // side of each) share one four-lane tick; each lane does exactly what
    // the layer's own pass would. A hiss layer's colouring goes first.
    float coloured[4][runFrames];
    const float* in[4];
    bool side[2];
    for (int k = 0; k < 2; ++k) {
      DrumExciterLayer& l = *layers[k];
      const Drawn& d = drawn[k];
      side[k] = stereo && l.block.width > 0.0f;
      in[2 * k] = d.mid;
      in[2 * k + 1] = side[k] ? d.side : d.mid;  // a lane without a side runs on, unheard and unkept
      if (l.type == typeHiss) {
        l.colourRange(d.mid, coloured[2 * k], 0, both, l.midPink, l.midComb);
        in[2 * k] = coloured[2 * k];
        if (side[k]) {
          l.colourRange(d.side, coloured[2 * k + 1], 0, both, l.sidePink, l.sideComb);
          in[2 * k + 1] = coloured[2 * k + 1];
        }
      }
    }
    DrumSvf* const four[4] = {&layers[0]->midFilter, &layers[0]->sideFilter, &layers[1]->midFilter,
                              &layers[1]->sideFilter};
    DrumSvfLanes lanes;
    lanes.load(four, 4);
    // High-pass for hiss, band-pass for a burst.
    const auto mode = [](const DrumExciterLayer& l) { return l.type == typeHiss ? 1 : 2; };
    const int mode0 = mode(*layers[0]);
    const int mode1 = mode(*layers[1]);
    const DrumSvfLanes::Pick pick = DrumSvfLanes::Pick::modes(mode0, mode0, mode1, mode1);
    // A burst's frame is (envelope x band) x gain; hiss has no gain, and x 1
    // leaves a value as it is.
    const bool burst0 = layers[0]->type == typeNoiseBurst;
    const bool burst1 = layers[1]->type == typeNoiseBurst;
    for (int n = 0; n < both; ++n) {
      const FloatLanes y = pick(lanes.tickDriven(FloatLanes{in[0][n], in[1][n], in[2][n], in[3][n]}));
      const float e0 = drawn[0].envelope[n];
      const float e1 = drawn[1].envelope[n];
      const float g0 = burst0 ? drawn[0].gain[n] : 1.0f;
      const float g1 = burst1 ? drawn[1].gain[n] : 1.0f;
      const FloatLanes out = (y * FloatLanes{e0, e0, e1, e1}) * FloatLanes{g0, g0, g1, g1};
      f[0].centre[n] = out[0];
      f[0].side[n] = out[1];
      f[1].centre[n] = out[2];
      f[1].side[n] = out[3];
    }
    // Only the filters that ran take their new states.
    for (int k = 0; k < 4; ++k) {
      if ((k & 1) != 0 && !side[k / 2]) continue;
      four[k]->ic1 = lanes.ic1[k];
      four[k]->ic2 = lanes.ic2[k];
    }
    from = both;
  }
  for (int k = 0; k < 2; ++k) {
    DrumExciterLayer& l = *layers[k];
    l.filterRange(drawn[k], from, drawn[k].live, stereo, f[k]);
    l.mixFiltered(drawn[k], f[k], count, mono[k], stereo ? left[k] : nullptr, stereo ? right[k] : nullptr);
  }
}

}  // namespace tavi::tm
