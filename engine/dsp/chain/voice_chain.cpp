#include "engine/dsp/chain/voice_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/core/param_info.h"
#include "engine/dsp/core/tempo_division.h"
#include "engine/dsp/maths/crush_quantise.h"
#include "engine/dsp/maths/drive_tanh.h"
#include "engine/dsp/maths/float_lanes.h"

namespace tavi::tm {

namespace {

// Transient detector: a fast follower against a slow one. Their difference
// marks an attack (fast above slow) or the sustain after it.
constexpr double fastAttackSeconds = 0.0005;
constexpr double fastReleaseSeconds = 0.020;
constexpr double slowAttackSeconds = 0.005;
constexpr double slowReleaseSeconds = 0.150;
constexpr float maxShaperGain = 4.0f;  // +12 dB at most on a transient

constexpr double driveBlendSeconds = 0.020;  // drive fades in and out over ~20 ms
constexpr double levelGlideSeconds = 0.003;  // note-level changes glide, never click
constexpr double ringHoldoffSeconds = 0.0015;
constexpr float ringThreshold = 1e-5f;  // -100 dB: below this a tail counts as silent

// The free envelope is off at its defaults: no attack, 2 s hold, 8 s decay.
constexpr float envOffHold = 2.0f;
constexpr float envOffDecay = 8.0f;
constexpr float crushOffBits = 16.0f;
constexpr float maxDrive = 16.0f;
constexpr float driveBlendPerUnit = 4.0f;  // drive 1.25 already gives the full wet blend
constexpr float maxHoldSamples = 50.0f;    // srr 1 keeps every 50th sample
constexpr float filterOffHz = 19999.0f;    // a cutoff this high bypasses a filter
constexpr int roomChunk = 64;

// Smallest note level that drive and crush normalise by: a silent note
// (level 0) must come out silent, not as 0/0.
constexpr float minLevelDivisor = 1e-6f;
constexpr float blendFlush = 1e-6f;
constexpr float followerFlush = 1e-15f;
constexpr float ampLevelFlush = 1e-20f;    // -400 dB, far below hearing and above denormals
constexpr double maxStageSamples = 1.0e9;  // keeps envelope lengths inside 32 bits

float onePoleCoef(double rate, double seconds) { return static_cast<float>(1.0 - std::exp(-1.0 / (rate * seconds))); }

std::int32_t toSamples(double seconds, double rate) noexcept {
  const double v = seconds * rate;
  if (!(v > 0.0)) return 0;
  return static_cast<std::int32_t>(std::min(v, maxStageSamples));
}

// Frames per pass of the shaping stages: their per-frame rows live on the stack.
constexpr int shapeChunk = 64;

// The transient shaper's gain from the two followers at each of `count`
// frames (at most shapeChunk), applied to each of the `channels` rows.
TAVI_WIDE_LOOPS void applyShaperGains(float* const* y, int channels, int count, const float* fast, const float* slow,
                                      float attack, float sustain) noexcept {
  float gains[shapeChunk];
  for (int n = 0; n < count; ++n) {
    const float d = (fast[n] - slow[n]) / (slow[n] + fast[n] + 1e-9f);
    gains[n] = std::clamp(1.0f + std::max(d, 0.0f) * attack + std::max(-d, 0.0f) * sustain, 0.0f, maxShaperGain);
  }
  for (int c = 0; c < channels; ++c) {
    for (int n = 0; n < count; ++n) y[c][n] *= gains[n];
  }
}


// The drive curves; any other shape number plays the cubic one.
enum DriveShape : int { shapeCubic = 0, shapeTanh = 1, shapeSine = 2 };

template <int Shape>
[[gnu::always_inline]] inline float shapeDrive(float y, float d, float tanhOfD) noexcept {
  if constexpr (Shape == shapeTanh) {
    return tanhOfD > 1e-6f ? driveTanh(d * y) / tanhOfD : y;
  } else if constexpr (Shape == shapeSine) {
    return std::sin(d * 1.5707964f * y);
  } else {
    const float z = std::clamp(d * y, -1.0f, 1.0f);
    return 1.5f * z - 0.5f * z * z * z;
  }
}

// What each frame of a pass of the shaping stage applies to both channels,
// worked out by the stage's running state before the channels are shaped.
// When nothing in that state moves over the pass (`still`), only the first
// frame's values are written and every frame takes them.
struct ShapingRows {
  float gain[shapeChunk];        // envelope gain, 1 when the envelope is off
  float levelScale[shapeChunk];  // 1 / note level, the level kept off zero
  float level[shapeChunk];
  float drive[shapeChunk];
  float tanhOfDrive[shapeChunk];
  float blend[shapeChunk];
  bool driveOn[shapeChunk];
  float crushSteps;
  float crushStep;
  bool still;
};

// Envelope, drive and crush for one channel at frame `n`. Drive and crush
// work on the level-normalised signal, so their colour does not change with
// how hard the note was struck.
template <int Shape, bool Drive, bool Crush, bool Still>
[[gnu::always_inline]] inline float shapeSample(float y, const ShapingRows& f, int frame) noexcept {
  const int n = Still ? 0 : frame;
  y *= f.gain[n];  // exactly y when the envelope is off
  if constexpr (Drive) {
    const float x = y * f.levelScale[n];
    y = x + (shapeDrive<Shape>(x, f.drive[n], f.tanhOfDrive[n]) - x) * f.blend[n];
  }
  if constexpr (Crush) y = crushToGrid(Drive ? y : y * f.levelScale[n], f.crushSteps, f.crushStep);
  if constexpr (Drive || Crush) y *= f.level[n];
  return y;
}

// Shapes `count` frames of one channel in place. Straight-line arithmetic
// per frame (for the cubic and tanh curves), so the frames run four at a time.
template <int Shape, bool Crush, bool Still>
void shapeChannel(float* y, int count, const ShapingRows& f, bool driveAll, bool driveNone) noexcept {
  if (driveAll) {
    for (int n = 0; n < count; ++n) y[n] = shapeSample<Shape, true, Crush, Still>(y[n], f, n);
  } else if (driveNone) {
    for (int n = 0; n < count; ++n) y[n] = shapeSample<Shape, false, Crush, Still>(y[n], f, n);
  } else {
    // The frame where a fading drive lets go (never a still pass).
    for (int n = 0; n < count; ++n) {
      y[n] = f.driveOn[n] ? shapeSample<Shape, true, Crush, false>(y[n], f, n)
                          : shapeSample<Shape, false, Crush, false>(y[n], f, n);
    }
  }
}

template <int Shape>
void shapeChannel(float* y, int count, const ShapingRows& f, bool crush, bool driveAll, bool driveNone) noexcept {
  if (f.still) {
    if (crush) {
      shapeChannel<Shape, true, true>(y, count, f, driveAll, driveNone);
    } else {
      shapeChannel<Shape, false, true>(y, count, f, driveAll, driveNone);
    }
  } else if (crush) {
    shapeChannel<Shape, true, false>(y, count, f, driveAll, driveNone);
  } else {
    shapeChannel<Shape, false, false>(y, count, f, driveAll, driveNone);
  }
}

// Shapes `count` frames of each of the `channels` rows with drive curve `curve`.
TAVI_WIDE_LOOPS void shapeChannels(float* const* y, int channels, int count, const ShapingRows& f, int curve,
                                   bool crush, bool driveAll, bool driveNone) noexcept {
  for (int c = 0; c < channels; ++c) {
    switch (curve) {
      case shapeTanh:
        shapeChannel<shapeTanh>(y[c], count, f, crush, driveAll, driveNone);
        break;
      case shapeSine:
        shapeChannel<shapeSine>(y[c], count, f, crush, driveAll, driveNone);
        break;
      default:
        shapeChannel<shapeCubic>(y[c], count, f, crush, driveAll, driveNone);
        break;
    }
  }
}

// Runs two filters in series over `frames` frames (at least 2) of one or
// two channels in place, all four filters (first left and right, second
// left and right) in one four-lane tick with the second filter two frames
// behind the first: each filter sees exactly the samples it would in
// series, and what the first gives has two ticks' time to reach the second,
// so the two no longer wait on each other. Returns what the first filter
// gave on the last frame, the second one's last input, left in lane 0 and
// right in lane 1. A mono call passes the same channel twice and keeps
// lanes 0 and 2.
template <int Channels>
FloatLanes filterInSeries(DrumSvf* const* four, int mode1, int mode2, float* x0, float* x1, int frames) noexcept {
  DrumSvfLanes lanes;
  lanes.load(four, 4);
  const DrumSvfLanes::Pick pick = DrumSvfLanes::Pick::modes(mode1, mode1, mode2, mode2);
  const LaneMask firstLanes = {-1, -1, 0, 0};
  // A tick in which only the lanes of `active` move on.
  const auto tickOnly = [&](LaneMask active, FloatLanes x) noexcept {
    const FloatLanes ic1 = lanes.ic1;
    const FloatLanes ic2 = lanes.ic2;
    const FloatLanes y = pick(lanes.tick(x));
    lanes.ic1 = active ? lanes.ic1 : ic1;
    lanes.ic2 = active ? lanes.ic2 : ic2;
    return y;
  };
  // Frames 0 and 1 through the first filter alone.
  FloatLanes older = tickOnly(firstLanes, FloatLanes{x0[0], x1[0], 0.0f, 0.0f});
  FloatLanes newer = tickOnly(firstLanes, FloatLanes{x0[1], x1[1], 0.0f, 0.0f});
  for (int n = 2; n < frames; ++n) {
    const FloatLanes y = pick(lanes.tick(FloatLanes{x0[n], x1[n], older[0], older[1]}));
    x0[n - 2] = y[2];
    if constexpr (Channels == 2) x1[n - 2] = y[3];
    older = newer;
    newer = y;
  }
  // The last two frames through the second filter alone.
  const LaneMask secondOnly = ~firstLanes;
  const FloatLanes last = newer;
  FloatLanes y = tickOnly(secondOnly, FloatLanes{0.0f, 0.0f, older[0], older[1]});
  x0[frames - 2] = y[2];
  if constexpr (Channels == 2) x1[frames - 2] = y[3];
  y = tickOnly(secondOnly, FloatLanes{0.0f, 0.0f, last[0], last[1]});
  x0[frames - 1] = y[2];
  if constexpr (Channels == 2) x1[frames - 1] = y[3];
  lanes.store(four, 4);
  return last;
}

}  // namespace

void VoiceChain::prepare(double rate) noexcept {
  if (!(rate > 0.0)) rate = 44100.0;
  sampleRate = rate;
  roomRate = rate;
  fastAttack = onePoleCoef(rate, fastAttackSeconds);
  fastRelease = onePoleCoef(rate, fastReleaseSeconds);
  slowAttack = onePoleCoef(rate, slowAttackSeconds);
  slowRelease = onePoleCoef(rate, slowReleaseSeconds);
  blendCoef = onePoleCoef(rate, driveBlendSeconds);
  levelCoef = onePoleCoef(rate, levelGlideSeconds);
  room.prepare(rate);
  holdoff = std::max<std::int32_t>(1, static_cast<std::int32_t>(rate * ringHoldoffSeconds));
  reset();
}

void VoiceChain::reset() noexcept {
  resetLevels();
  clearTails();
  silenceCounter = holdoff;
  ringing = 0;
  hasTail = 0;
  blockPeak = 0.0f;
  blockSamples = 0;
  filter1On = filter2On = 0;
  lastIn1Left = lastIn1Right = lastIn2Left = lastIn2Right = 0.0f;
}

void VoiceChain::resetLevels() noexcept {
  ampLevel = 1.0f;
  fastEnvelope = slowEnvelope = 0.0f;
  ampCounter = 0;
  attackLatched = 0;
  driveRamp.restart();
  heldLeft = heldRight = holdCounter = 0.0f;
  firstBlock = 1;
}

void VoiceChain::clearTails() noexcept {
  for (Svf* f : {&filter1Left, &filter1Right, &filter2Left, &filter2Right}) f->ic1 = f->ic2 = 0.0f;
  room.clear();
}

void VoiceChain::updateTail() noexcept {
  if (hasTail == 0) {
    silenceCounter = holdoff;
  } else if (blockPeak > ringThreshold) {
    silenceCounter = 0;
  } else {
    const std::int64_t grown = static_cast<std::int64_t>(silenceCounter) + blockSamples;
    silenceCounter = static_cast<std::int32_t>(std::min<std::int64_t>(grown, std::numeric_limits<std::int32_t>::max()));
  }
  blockPeak = 0.0f;
  blockSamples = 0;
  ringing = silenceCounter < holdoff ? 1 : 0;
}

TAVI_WIDE_LOOPS void VoiceChain::processMono(float* buffer, int frames, const ParamLayers& params, int base) noexcept {
  float* channels[1] = {buffer};
  process<1>(channels, frames, params, base);
}

TAVI_WIDE_LOOPS void VoiceChain::processStereo(float* left, float* right, int frames, const ParamLayers& params, int base) noexcept {
  float* channels[2] = {left, right};
  process<2>(channels, frames, params, base);
}

template <int Channels>
void VoiceChain::process(float* const* ch, int frames, const ParamLayers& params, int base) noexcept {
  if (frames < 1) return;
  const auto live = params.values<chainParamCount()>(base);
  const auto param = [&](int row) { return live[static_cast<std::size_t>(row)]; };

  // 1. Parameters, once per block.
  const float tsAttack = param(chainTsAttack);
  const float tsSustain = param(chainTsSustain);
  const float ampAttack = param(chainAmpAttack);
  const float ampHold = param(chainAmpHold);
  const float ampDecay = param(chainAmpDecay);
  const float drive = param(chainFxDrive);
  const float crushBits = param(chainFxCrush);
  const float srr = param(chainFxSrr);
  const float spaceMix = param(chainSpaceMix);
  const bool synced = param(chainAmpSync) >= 0.5f;
  const float attackTime =
      synced ? static_cast<float>(tempoDivisionSeconds(choiceIndex(param(chainAmpAtkDiv)), tempo)) : ampAttack;
  const float decayTime =
      synced ? static_cast<float>(tempoDivisionSeconds(choiceIndex(param(chainAmpDecDiv)), tempo)) : ampDecay;

  // Chain state is worked on in locals inside the sample loops: the audio
  // buffers are floats too, so the compiler could not otherwise keep it in
  // registers across a store to the buffer.

  // 2. Transient shaper; the followers stand still while it is off.
  // The followers run frame by frame; the gains they give then go over the
  // frames a pass at a time.
  if (tsAttack != 0.0f || tsSustain != 0.0f) {
    // The fast follower in lane 0, the slow one in lane 1: one select each
    // sample instead of two branches.
    FloatLanes followers = {fastEnvelope, slowEnvelope, 0.0f, 0.0f};
    const FloatLanes attacks = {fastAttack, slowAttack, 0.0f, 0.0f};
    const FloatLanes releases = {fastRelease, slowRelease, 0.0f, 0.0f};
    const FloatLanes none = {};
    for (int start = 0; start < frames; start += shapeChunk) {
      const int count = std::min(shapeChunk, frames - start);
      float fastAt[shapeChunk];
      float slowAt[shapeChunk];
      for (int n = 0; n < count; ++n) {
        float a = std::fabs(ch[0][start + n]);
        if constexpr (Channels == 2) a = std::max(a, std::fabs(ch[1][start + n]));
        const FloatLanes level = {a, a, a, a};
        followers += (level - followers) * (level > followers ? attacks : releases);
        followers = followers < followerFlush ? none : followers;
        fastAt[n] = followers[0];
        slowAt[n] = followers[1];
      }
      float* const rowsAt[2] = {ch[0] + start, ch[Channels - 1] + start};
      applyShaperGains(rowsAt, Channels, count, fastAt, slowAt, tsAttack, tsSustain);
    }
    fastEnvelope = followers[0];
    slowEnvelope = followers[1];
  }

  // 3. Which per-sample stages have work.
  const bool envelopeOn = synced || ampAttack != 0.0f || ampHold < envOffHold || ampDecay < envOffDecay;
  const float blendTarget = std::clamp((drive - 1.0f) * driveBlendPerUnit, 0.0f, 1.0f);
  if (firstBlock != 0) {
    driveBlend = blendTarget;
    firstBlock = 0;
  }
  const bool driveOn = drive > 1.0f || driveBlend > 0.0f;
  if (driveOn) {
    driveRamp.update(drive, params);
  } else {
    driveRamp.restart();
  }
  const bool crushOn = crushBits < crushOffBits;
  const bool srrOn = srr > 0.0f;
  if (attackLatched == 0) {
    latchedAttack = attackTime;
    attackLatched = 1;
  }

  // 4. Envelope, level, drive, crush and rate reduction.
  if (envelopeOn || driveOn || crushOn || srrOn) {
    const int shape = choiceIndex(param(chainFxShape));
    const std::int32_t attackEnd = toSamples(std::max(latchedAttack, 0.0f), sampleRate);
    const std::int32_t holdEnd = attackEnd + toSamples(std::max(ampHold, 0.0f), sampleRate);
    if (decayTime != decayCoefTime || sampleRate != decayCoefRate) {
      decayCoefTime = decayTime;
      decayCoefRate = sampleRate;
      decayCoefValue =
          static_cast<float>(std::exp(-1.0 / (std::max(static_cast<double>(decayTime), 0.0001) * sampleRate)));
    }
    const float decayCoef = decayCoefValue;
    const float crushSteps = crushLevels(crushBits);
    const float crushStep = 1.0f / crushSteps;
    const float holdLength = 1.0f + (maxHoldSamples - 1.0f) * std::clamp(srr, 0.0f, 1.0f);

    std::int32_t counter = ampCounter;
    float amp = ampLevel;
    float level = levelCurrent;
    float blend = driveBlend;
    ParamRamp ramp = driveRamp;
    float countdown = holdCounter;
    float held[2] = {heldLeft, heldRight};
    float lastDrive = tanhDrive;  // tanh(d) is recomputed only when the drive moves
    float tanhOfD = tanhOfDrive;

    // A level that has arrived stays put (the glide adds exactly 0), so its
    // reciprocal is worked out once for the block.
    const bool levelSettled = level == levelTarget && std::isfinite(level);
    float levelScale = 1.0f / std::max(level, minLevelDivisor);

    const int curve = shape == shapeTanh || shape == shapeSine ? shape : shapeCubic;
    ShapingRows rows;
    rows.crushSteps = crushSteps;
    rows.crushStep = crushStep;
    for (int start = 0; start < frames; start += shapeChunk) {
      const int count = std::min(shapeChunk, frames - start);
      // The running state first, frame by frame: envelope, level glide,
      // drive blend and ramp. Often none of it moves (no envelope, the level
      // and the drive arrived, the blend where its next step leaves it):
      // then every frame sees the same values.
      int driven = 0;
      float nextBlend = blend + (blendTarget - blend) * blendCoef;
      if (blendTarget == 0.0f && nextBlend < blendFlush) nextBlend = 0.0f;
      const bool driveStill = drive > 1.0f ? nextBlend == blend : blend == 0.0f;
      const bool still = !envelopeOn && levelSettled && ramp.remaining <= 0 && driveStill;
      if (still) {
        const bool driveRan = drive > 1.0f || blend > 0.0f;
        float d = 1.0f;
        if (driveRan) {
          d = std::clamp(ramp.current, 1.0f, maxDrive);
          if (shape == shapeTanh && d != lastDrive) {
            tanhOfD = std::tanh(d);
            lastDrive = d;
          }
        }
        rows.gain[0] = 1.0f;
        rows.levelScale[0] = levelScale;
        rows.level[0] = level;
        rows.drive[0] = d;
        rows.tanhOfDrive[0] = tanhOfD;
        rows.blend[0] = blend;
        rows.driveOn[0] = driveRan;
        driven = driveRan ? count : 0;
      }
      rows.still = still;
      for (int n = still ? count : 0; n < count; ++n) {
        float gain = 1.0f;
        if (envelopeOn) {
          if (counter < attackEnd) {
            gain = static_cast<float>(counter) / static_cast<float>(attackEnd);
          } else if (counter >= holdEnd) {
            amp *= decayCoef;
            if (amp < ampLevelFlush) amp = 0.0f;
            gain = amp;
          }
          if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
        }

        if (!levelSettled) {
          level += (levelTarget - level) * levelCoef;
          levelScale = 1.0f / std::max(level, minLevelDivisor);
        }

        const bool driveRan = drive > 1.0f || blend > 0.0f;
        float d = 1.0f;
        if (driveRan) {
          blend += (blendTarget - blend) * blendCoef;
          if (blendTarget == 0.0f && blend < blendFlush) blend = 0.0f;
          ramp.advance();
          d = std::clamp(ramp.current, 1.0f, maxDrive);
          if (shape == shapeTanh && d != lastDrive) {
            tanhOfD = std::tanh(d);
            lastDrive = d;
          }
        }
        rows.gain[n] = gain;
        rows.levelScale[n] = levelScale;
        rows.level[n] = level;
        rows.drive[n] = d;
        rows.tanhOfDrive[n] = tanhOfD;
        rows.blend[n] = blend;
        rows.driveOn[n] = driveRan;
        driven += driveRan ? 1 : 0;
        if (driveRan && blend == 0.0f && drive <= 1.0f) ramp.restart();
      }

      // Then each channel through the curves, a pass at a time.
      const bool driveAll = driven == count;
      const bool driveNone = driven == 0;
      float* const rowsAt[2] = {ch[0] + start, ch[Channels - 1] + start};
      shapeChannels(rowsAt, Channels, count, rows, curve, crushOn, driveAll, driveNone);

      // Rate reduction holds both channels together.
      if (srrOn) {
        float* const out0 = ch[0] + start;
        float* const out1 = ch[Channels - 1] + start;
        for (int n = 0; n < count; ++n) {
          if (countdown <= 0.0f) {
            held[0] = out0[n];
            held[1] = Channels == 2 ? out1[n] : 0.0f;
            countdown += holdLength;
          }
          out0[n] = held[0];
          if constexpr (Channels == 2) out1[n] = held[1];
          countdown -= 1.0f;
        }
      }
    }

    ampCounter = counter;
    ampLevel = amp;
    levelCurrent = level;
    driveBlend = blend;
    driveRamp = ramp;
    holdCounter = countdown;
    heldLeft = held[0];
    heldRight = held[1];
    tanhDrive = lastDrive;
    tanhOfDrive = tanhOfD;
  }

  // 5-6. The two filters in series, run in one pass over plain local copies so
  // that every filter state stays in a register and left and right run side by
  // side. A filter that switches on starts from the last level it saw while
  // bypassed, so a low-pass fades in without a click.
  const float cutoff1 = param(chainFltCutoff);
  const float cutoff2 = param(chainFlt2Cutoff);
  const bool run1 = cutoff1 < filterOffHz;
  const bool run2 = cutoff2 < filterOffHz;
  float* const x0 = ch[0];
  float* const x1 = ch[Channels - 1];
  float before1[2] = {x0[frames - 1], x1[frames - 1]};  // last input of filter 1
  float before2[2] = {before1[0], before1[1]};          // last input of filter 2
  if (run1 || run2) {
    const int mode1 = choiceIndex(param(chainFltType));
    const int mode2 = choiceIndex(param(chainFlt2Type));
    const auto tune = [&](Svf& f, bool run, std::uint8_t wasOn, float lastIn, float cutoff, float reso) {
      if (!run) return;
      if (wasOn == 0) {
        f.ic1 = 0.0f;
        f.ic2 = lastIn;
      }
      f.setCoefficients(cutoff, reso, sampleRate);
    };
    Svf a0 = filter1Left;
    Svf a1 = filter1Right;
    Svf b0 = filter2Left;
    Svf b1 = filter2Right;
    tune(a0, run1, filter1On, lastIn1Left, cutoff1, param(chainFltReso));
    tune(b0, run2, filter2On, lastIn2Left, cutoff2, param(chainFlt2Reso));
    if constexpr (Channels == 2) {
      tune(a1, run1, filter1On, lastIn1Right, cutoff1, param(chainFltReso));
      tune(b1, run2, filter2On, lastIn2Right, cutoff2, param(chainFlt2Reso));
    }
    const auto lane = [&](Svf& f1, Svf& f2, float& between, float v) {
      if (run1) v = f1.tick(v, mode1);
      between = v;
      if (run2) v = f2.tick(v, mode2);
      return v;
    };
    if (run1 && run2 && frames >= 2) {
      if constexpr (Channels == 1) {
        a1 = a0;
        b1 = b0;
      }
      DrumSvf* const four[4] = {&a0, &a1, &b0, &b1};
      const FloatLanes between = filterInSeries<Channels>(four, mode1, mode2, x0, x1, frames);
      before2[0] = between[0];
      before2[1] = between[1];
    } else if constexpr (Channels == 2) {
      // Left and right side by side, one lane each.
      DrumSvf* const firsts[2] = {&a0, &a1};
      DrumSvf* const seconds[2] = {&b0, &b1};
      DrumSvfLanes first;
      DrumSvfLanes second;
      first.load(firsts, 2);
      second.load(seconds, 2);
      const auto pick = [](const DrumSvfLanes::Out& y, int mode) { return mode == 0 ? y.lp : (mode == 1 ? y.hp : y.bp); };
      FloatLanes between = {before2[0], before2[1], 0.0f, 0.0f};
      for (int n = 0; n < frames; ++n) {
        FloatLanes v = {x0[n], x1[n], 0.0f, 0.0f};
        if (run1) v = pick(first.tick(v), mode1);
        between = v;
        if (run2) v = pick(second.tick(v), mode2);
        x0[n] = v[0];
        x1[n] = v[1];
      }
      first.store(firsts, 2);
      second.store(seconds, 2);
      before2[0] = between[0];
      before2[1] = between[1];
    } else {
      float between0 = before2[0];
      for (int n = 0; n < frames; ++n) x0[n] = lane(a0, b0, between0, x0[n]);
      before2[0] = between0;
    }
    filter1Left = a0;
    filter2Left = b0;
    if constexpr (Channels == 2) {
      filter1Right = a1;
      filter2Right = b1;
    }
  }
  filter1On = run1 ? 1 : 0;
  filter2On = run2 ? 1 : 0;
  lastIn1Left = before1[0];
  lastIn2Left = before2[0];
  if constexpr (Channels == 2) {
    lastIn1Right = before1[1];
    lastIn2Right = before2[1];
  }

  // 7. Space.
  if (spaceMix > 0.0f) {
    const float wet = room.setFromParams(param(chainSpaceSize), param(chainSpaceDamp)) * spaceMix;
    float in[roomChunk];
    float outLeft[roomChunk];
    float outRight[roomChunk];
    for (int start = 0; start < frames; start += roomChunk) {
      const int count = std::min(roomChunk, frames - start);
      for (int n = 0; n < count; ++n) {
        in[n] = Channels == 1 ? ch[0][start + n] : (ch[0][start + n] + ch[Channels - 1][start + n]) * 0.5f;
      }
      room.process(in, outLeft, outRight, count);
      for (int n = 0; n < count; ++n) {
        if constexpr (Channels == 1) {
          ch[0][start + n] += (outLeft[n] + outRight[n]) * 0.5f * wet;
        } else {
          ch[0][start + n] += wet * outLeft[n];
          ch[1][start + n] += wet * outRight[n];
        }
      }
    }
  }

  // 8. Tail bookkeeping for the voice's idle detector.
  hasTail = (run1 || run2 || spaceMix > 0.0f) ? 1 : 0;
  measureTail(ch[0], Channels == 2 ? ch[1] : nullptr, frames);
}

void VoiceChain::measureTail(const float* left, const float* right, int frames) noexcept {
  blockSamples += static_cast<std::uint32_t>(frames);
  if (hasTail == 0) return;
  // Four running peaks, one per lane, then the largest of them: the largest
  // magnitude is the same in whatever order it is looked for (a NaN never
  // wins, as it never did).
  const auto larger = [](auto peak, auto v) { return peak < v ? v : peak; };
  FloatLanes peaks = {blockPeak, blockPeak, blockPeak, blockPeak};
  for (const float* channel : {left, right}) {
    if (channel == nullptr) continue;
    int n = 0;
    for (; n + 4 <= frames; n += 4) {
      FloatLanes v;
      std::memcpy(&v, channel + n, sizeof v);
      peaks = larger(peaks, lanesAbs(v));
    }
    for (; n < frames; ++n) peaks[0] = larger(peaks[0], std::fabs(channel[n]));
  }
  blockPeak = larger(larger(peaks[0], peaks[1]), larger(peaks[2], peaks[3]));
}

}  // namespace tavi::tm
