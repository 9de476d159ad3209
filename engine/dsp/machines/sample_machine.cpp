/*
 * Turns a triggered note into audio by stepping a fractional playhead through a region of sample
 * data. prepare has to come first, since it derives the seam decay from the rate. trigger only
 * records the note and requests set-up, because the parameters arrive with the render call; the
 * next renderCore then fixes the region through setUp. Each frame is interpolated, bridged over a
 * loop seam, crushed, held and low-passed before fades and envelope scale it. State crosses from
 * block to block through running and keep.
 */
#include "engine/dsp/machines/sample_machine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/core/param_info.h"
#include "engine/dsp/machines/slot_playback.h"
#include "engine/dsp/maths/crush_quantise.h"
#include "engine/dsp/maths/decay_factor.h"
#include "engine/dsp/maths/denormal_guard.h"
#include "engine/dsp/maths/unit_clamp.h"

namespace tavi::tm {

namespace {

constexpr float silence = 0.0001f;     // -80 dB: the note is over
constexpr double seamSeconds = 0.003;  // a loop seam is bridged over about 3 ms
constexpr float seamSettled = 0.000001f;
constexpr double endFadeSeconds = 0.003;  // a one-shot fades out over its last 3 ms
constexpr float fullBits = 16.0f;         // at 16 bits the crusher is bypassed
constexpr float longestRateHold = 49.0f;  // srr 1 holds each value for 50 samples
constexpr float lowPassOpen = 19000.0f;   // at and above this the low-pass is bypassed

}  // namespace

void SampleMachine::prepare(double rate) {
  sampleRate = rate;
  active = 0;
  needsSetUp = 0;
  envelope = 0.0f;
  playhead = 0.0;
  // At 48000 Hz the time constant is 144 samples, so the factor is exp(-1/144), about 0.9931.
  declickCoef = static_cast<float>(std::exp(-1.0 / (rate * seamSeconds)));
  heldLeft = heldRight = holdCounter = 0.0f;
  lowPassLeft = lowPassRight = 0.0f;
}

void SampleMachine::trigger(float newNote, float newVelocity) noexcept {
  velocity = newVelocity;
  note = newNote;
  envelope = 0.0f;
  attackDone = 0;
  // The previous samples and seam offsets are not reset here: setUp clears wrapped and the
  // offsets, and the first frame overwrites the previous samples before a wrap can read them.
  heldLeft = heldRight = holdCounter = 0.0f;
  lowPassLeft = lowPassRight = 0.0f;
  active = 1;
  needsSetUp = 1;
}

void SampleMachine::setUp(const ParamLayers& params) noexcept {
  needsSetUp = 0;
  // Asking for at least one frame keeps frames - 1 a valid index in the region maths and the
  // interpolation.
  const SampleTableEntry* playable = playableEntry(sampleTable, params.value(paramSlot), 1);
  if (playable == nullptr) {
    active = 0;
    return;
  }
  // A copy, so the region worked out below stays matched to its data even if the slot parameter
  // moves during the note.
  entry = *playable;
  const std::int32_t frames = entry.frames;

  float s = 0.0f;
  float e = 1.0f;
  if (params.value(paramWindowMode) >= 0.5f) {
    if (entry.slices != nullptr && entry.sliceCount > 0) {
      const int count = static_cast<int>(entry.sliceCount);
      const int i = std::clamp(choiceIndex(params.value(paramSlice)), 0, count - 1);
      s = clamp01(entry.slices[i]);
      // A slice runs up to the next slice's start, and the last one to the end of the sample.
      e = i + 1 < count ? clamp01(entry.slices[i + 1]) : 1.0f;
    }
  } else {
    s = clamp01(params.value(paramStart));
    e = clamp01(params.value(paramEnd));
  }
  if (s > e) std::swap(s, e);

  const float framesF = static_cast<float>(frames);
  // A region that starts at the very end (start and end both 1, or a last
  // slice at 1) plays the last frame instead of one past the data.
  startFrame = std::min(static_cast<std::int32_t>(std::trunc(framesF * s)), frames - 1);
  const auto endAt = static_cast<std::int64_t>(std::trunc(framesF * e));
  // A large frame count can round up as a float, hence the cap at frames; the other bound keeps
  // the region at least one frame long. With 1000 frames, 0.25 and 0.5 give startFrame 250 and
  // endFrame 500, which is exclusive.
  endFrame = endAt > frames ? frames : std::max(static_cast<std::int32_t>(endAt), startFrame + 1);

  wrapped = 0;
  offsetLeft = offsetRight = 0.0f;
  reverse = params.value(paramReverse) >= 0.5f ? 1 : 0;
  playhead = reverse != 0 ? endFrame - 1 : startFrame;
  gain = noteGain(params.value(paramGain), params.value(paramNormalize), entry.peak);
  fadeIn = clamp01(params.value(paramFadeIn));
  fadeOut = clamp01(params.value(paramFadeOut));
}

SampleMachine::Running SampleMachine::running() const noexcept {
  // The values are matched to the fields of Running by position, so the order here must follow the
  // struct; two swapped floats would still compile.
  return Running{playhead,  previousLeft, previousRight, offsetLeft,   offsetRight, envelope,  heldLeft,
                 heldRight, holdCounter,  lowPassLeft,   lowPassRight, wrapped,     attackDone};
}

void SampleMachine::keep(const Running& run) noexcept {
  playhead = run.playhead;
  previousLeft = run.previousLeft;
  previousRight = run.previousRight;
  offsetLeft = run.offsetLeft;
  offsetRight = run.offsetRight;
  envelope = run.envelope;
  heldLeft = run.heldLeft;
  heldRight = run.heldRight;
  holdCounter = run.holdCounter;
  lowPassLeft = run.lowPassLeft;
  lowPassRight = run.lowPassRight;
  wrapped = run.wrapped;
  attackDone = run.attackDone;
}

void SampleMachine::renderCore(float* out, float* right, int frames, const ParamLayers& params) noexcept {
  if (active == 0) return;
  if (needsSetUp != 0) {
    setUp(params);
    // setUp clears active when the slot has nothing to play, and entry must not be read then.
    if (active == 0) return;
  }

  const double rate = sampleRate;
  // Source frames per output sample. Tune 0, note 72 and a 44100 Hz sample at a 48000 Hz rate give
  // 2 x 0.91875 = 1.8375.
  double step =
      std::exp2((static_cast<double>(params.value(paramTune)) + note - 60.0) / 12.0) * entry.sampleRate / rate;
  if (!std::isfinite(step)) {  // modulation beyond any pitch: nothing sensible to play
    active = 0;
    return;
  }
  if (reverse != 0) step = -step;
  const float attackStep = attackIncrement(params.value(paramAttack), rate);
  const float decayCoef = static_cast<float>(decayFactor(params.value(paramDecay), rate));
  const bool looping = params.value(paramLoop) >= 0.5f;
  const float bits = params.value(paramCrush);
  const bool crushOn = bits < fullBits;
  const float crushGrid = crushLevels(bits);
  const float srr = params.value(paramSrr);
  const bool reduceOn = srr > 0.0f;
  const float holdLength = clamp01(srr) * longestRateHold + 1.0f;
  const float cutoff = params.value(paramLp);
  const bool lowPassOn = cutoff < lowPassOpen;
  const float lowPassCoef = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * cutoff / static_cast<float>(rate));
  const std::int32_t regionFrames = endFrame - startFrame;
  const double region = regionFrames;
  const bool fadesOn = (fadeIn > 0.0f || fadeOut > 0.0f) && regionFrames >= 1;
  // Measured in source frames, hence the factor of step: at 48000 Hz and step 2 it is 288 frames,
  // passed in 144 samples or 3 ms. A short region gives up at most a quarter, and the floor of 1
  // keeps the later division away from zero.
  const double endFade = std::max(std::min(rate * endFadeSeconds * std::fabs(step), region * 0.25), 1.0);
  const float level = params.value(paramLevel);

  const float* dataLeft = entry.left;
  const float* dataRight = entry.right != nullptr ? entry.right : entry.left;
  const std::int32_t last = entry.frames - 1;

  // The running state in locals over the loop, handed back after it: held
  // in the machine, each frame would wait on the stores of the one before.
  Running run = running();
  for (int n = 0; n < frames; ++n) {
    const auto i = static_cast<std::int32_t>(run.playhead);
    const std::int32_t j = std::min(last, i + 1);
    const float r = static_cast<float>(run.playhead - i);
    float l = dataLeft[i] + (dataLeft[j] - dataLeft[i]) * r;
    float rr = right != nullptr ? dataRight[i] + (dataRight[j] - dataRight[i]) * r : 0.0f;

    if (run.wrapped != 0) {
      run.wrapped = 0;
      // The jump is added to what is left of an earlier seam, so the output continues from its
      // last level. Going from 0.5 to 0.1 adds 0.4, which then decays away.
      run.offsetLeft += run.previousLeft - l;
      run.offsetRight += run.previousRight - rr;
    }
    // Stored before the offset is added; otherwise the next seam would count the remaining offset
    // twice.
    run.previousLeft = l;
    run.previousRight = rr;
    if (run.offsetLeft != 0.0f || run.offsetRight != 0.0f) {
      l += run.offsetLeft;
      rr += run.offsetRight;
      run.offsetLeft *= declickCoef;
      run.offsetRight *= declickCoef;
      if (std::fabs(run.offsetLeft) < seamSettled && std::fabs(run.offsetRight) < seamSettled) {
        run.offsetLeft = run.offsetRight = 0.0f;
      }
    }

    if (crushOn) {
      l = crushToLevels(l, crushGrid);
      rr = crushToLevels(rr, crushGrid);
    }
    if (reduceOn) {
      if (run.holdCounter <= 0.0f) {
        run.heldLeft = l;
        run.heldRight = rr;
        // Adding instead of assigning carries the fraction over: at srr 0.5 the length is 25.5, so
        // holds alternate between 26 and 25 samples.
        run.holdCounter += holdLength;
      }
      run.holdCounter -= 1.0f;
      l = run.heldLeft;
      rr = run.heldRight;
    }
    if (lowPassOn) {
      // Silence in the sample must settle the filter at 0, not on denormals.
      run.lowPassLeft = settleTiny(run.lowPassLeft + (l - run.lowPassLeft) * lowPassCoef);
      l = run.lowPassLeft;
      run.lowPassRight = settleTiny(run.lowPassRight + (rr - run.lowPassRight) * lowPassCoef);
      rr = run.lowPassRight;
    }

    float g = gain;
    if (fadesOn) {
      // Fades follow the position in the region, not time: in reverse the fade-out part is heard
      // first, and a loop repeats both on every pass. With fadeOut 0.25, p = 0.9 scales the gain
      // by 0.4.
      const float p = std::clamp(static_cast<float>((run.playhead - startFrame) / region), 0.0f, 1.0f);
      const float fi = fadeIn > 0.0f && p < fadeIn ? p / fadeIn : 1.0f;
      g = fadeOut > 0.0f && p > 1.0f - fadeOut ? g * (1.0f - p) / fadeOut * fi : g * fi;
    }
    if (!looping) {
      const double distance = reverse != 0 ? run.playhead - startFrame : endFrame - run.playhead;
      g *= std::clamp(static_cast<float>(distance / endFade), 0.0f, 1.0f);
    }

    const float a = level * run.envelope * velocity;
    out[n] += a * g * l;
    if (right != nullptr) right[n] += a * g * rr;

    stepEnvelope(run.envelope, run.attackDone, attackStep, decayCoef);

    run.playhead += step;
    if (reverse == 0) {
      if (run.playhead >= endFrame) {
        if (!looping) {
          active = 0;
          break;
        }
        run.playhead -= region;
        // A step longer than the region (far-out tuning) wraps in one go.
        if (run.playhead >= endFrame) run.playhead = startFrame + std::fmod(run.playhead - startFrame, region);
        run.wrapped = 1;
      }
    } else if (run.playhead < startFrame) {
      if (!looping) {
        active = 0;
        break;
      }
      run.playhead += region;
      if (run.playhead < startFrame) {
        // With start 100, region 50 and the playhead at 20, adding the region gives 70, which is
        // 30 behind, so it lands on 120.
        const double behind = std::fmod(startFrame - run.playhead, region);
        run.playhead = behind == 0.0 ? startFrame : startFrame + (region - behind);
        // When behind is tiny, region - behind can round to the whole region and land on the
        // exclusive end.
        if (run.playhead >= endFrame) run.playhead = startFrame;
      }
      run.wrapped = 1;
    }

    // The attack has to be finished first, because a new note also starts with its envelope at 0.
    if (run.attackDone == 1 && run.envelope < silence) {
      active = 0;
      break;
    }
  }
  keep(run);
}

// The null right pointer makes renderCore skip the right channel's data and output.
void SampleMachine::render(float* out, int frames, const ParamLayers& params) noexcept {
  renderCore(out, nullptr, frames, params);
}

void SampleMachine::renderStereo(float* left, float* right, int frames, const ParamLayers& params) noexcept {
  renderCore(left, right, frames, params);
}

}  // namespace tavi::tm
