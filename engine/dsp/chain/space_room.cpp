#include "engine/dsp/chain/space_room.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/maths/denormal_guard.h"
#include "engine/dsp/maths/float_lanes.h"

namespace tavi::tm {

namespace {

// Line lengths in samples at 44.1 kHz, unrelated to one another so that their
// echoes never pile up on one period.
constexpr double baseLineSamples[SpaceRoom::lineCount] = {557.0, 683.0, 811.0, 967.0};
constexpr double baseRate = 44100.0;

// Size 0 still keeps 45 % of the full line lengths so the room never turns into
// a metallic comb.
constexpr float smallestSizeFactor = 0.45f;
constexpr float sizeFactorRange = 0.55f;

// Feedback per pass of an average line: short dense room at size 0, long at 1.
constexpr float feedbackAtSize0 = 0.55f;
constexpr float feedbackRange = 0.38f;
constexpr float maxDamp = 0.95f;
constexpr float dampingHz = 4000.0f;
// 2 pi x 4000 / 44100: damping is voiced at 44.1 kHz whatever the real rate.
constexpr double dampingOmega = 0.5699034292226381;
// 60 dB is three decades of level: the decay time is three mean periods for
// every decade that one pass through the feedback loses.
constexpr double periodsPerDecade = 3.0;


}  // namespace

double spaceDecaySeconds(float size, double sampleRate) noexcept {
  const double f = smallestSizeFactor + sizeFactorRange * std::clamp(size, 0.0f, 1.0f);
  const double r = sampleRate / baseRate;
  const double rateDivisor = sampleRate > 0.0 ? sampleRate : baseRate;
  double sum = 0.0;
  for (double base : baseLineSamples) sum += r * base * f;
  return sum * 0.25 / rateDivisor;
}

void SpaceRoom::prepare(double rate) noexcept {
  sampleRate = rate > 0.0 ? rate : baseRate;
  invalidate();
  configure(1.0f, 0.5f, 0.5f, dampingHz);
  clear();
}

void SpaceRoom::configure(float size, float decaySeconds, float dampedDecaySeconds, float dampHz) noexcept {
  if (size == cached[0] && decaySeconds == cached[1] && dampedDecaySeconds == cached[2] && dampHz == cached[3]) {
    return;
  }
  cached[0] = size;
  cached[1] = decaySeconds;
  cached[2] = dampedDecaySeconds;
  cached[3] = dampHz;

  const double rate = sampleRate;
  const double c = std::cos(2.0 * std::numbers::pi * std::min(0.45 * rate, static_cast<double>(dampHz)) / rate);
  const double s = std::clamp(static_cast<double>(size), 0.25, 1.0);
  const double decay = std::max(static_cast<double>(decaySeconds), 0.001);
  const double dampedDecay = std::max(static_cast<double>(dampedDecaySeconds), 0.001);
  for (int i = 0; i < lineCount; ++i) {
    Line& line = lines[i];
    const long d = std::lround(s * (baseLineSamples[i] / baseRate) * rate);
    line.delay = d >= lineCapacity ? maxDelay : (d < minDelay ? minDelay : static_cast<std::int32_t>(d));

    const double gain = std::pow(10.0, -3.0 * line.delay / (decay * rate));
    line.gain = static_cast<float>(gain);

    // Extra loss per pass at the damping frequency so that band dies in the
    // damped decay time; the one-pole low-pass with that gain there.
    const double r = std::min(std::pow(10.0, -3.0 * line.delay / (dampedDecay * rate)) / gain, 1.0);
    const double oneMinusR2 = 1.0 - r * r;
    if (oneMinusR2 > 1e-12) {
      const double a = 1.0 - r * r * c;
      line.pole = static_cast<float>((a - std::sqrt(std::max(a * a - oneMinusR2 * oneMinusR2, 0.0))) / oneMinusR2);
    } else {
      line.pole = 0.0f;
    }
  }
}

float SpaceRoom::setFromParams(float size, float damp) noexcept {
  const float s = std::clamp(size, 0.0f, 1.0f);
  const float feedback = feedbackAtSize0 + feedbackRange * s;
  // The voice chain asks on every control block; the logarithms are only
  // worked out again when size or damping have moved.
  if (size != fromParams.size || damp != fromParams.damp || sampleRate != fromParams.rate) {
    const double dm = std::clamp(damp, 0.0f, maxDamp);
    const double period = periodsPerDecade * spaceDecaySeconds(size, sampleRate);
    const double h = (1.0 - dm) / std::sqrt(1.0 - 2.0 * dm * std::cos(dampingOmega) + dm * dm);
    fromParams.size = size;
    fromParams.damp = damp;
    fromParams.rate = sampleRate;
    fromParams.decay = static_cast<float>(period / -std::log10(static_cast<double>(feedback)));
    fromParams.dampedDecay = static_cast<float>(period / -std::log10(h * feedback));
  }
  configure(smallestSizeFactor + sizeFactorRange * s, fromParams.decay, fromParams.dampedDecay, dampingHz);
  return 1.0f / feedback;
}

TAVI_WIDE_LOOPS void SpaceRoom::process(const float* in, float* outLeft, float* outRight, int frames) noexcept {
  if (frames > 0) silent = 0;
  // The four lines side by side, one lane each: every lane does exactly
  // what one line's own arithmetic would, so nothing changes in the output.
  FloatLanes gain;
  FloatLanes smoothing;
  FloatLanes lowpass;
  for (int i = 0; i < lineCount; ++i) {
    gain[i] = lines[i].gain;
    smoothing[i] = 1.0f - lines[i].pole;
    lowpass[i] = lines[i].lowpass;
  }
  // The Hadamard matrix's signs by column: row i of the mix is
  // ((o0 +- o1) +- o2) +- o3 summed left to right, a - b being a + (-b).
  constexpr std::int32_t sign = static_cast<std::int32_t>(0x80000000u);
  const LaneMask flip1 = {0, sign, 0, sign};
  const LaneMask flip2 = {0, 0, sign, sign};
  const LaneMask flip3 = {0, sign, sign, 0};
  const auto column = [](FloatLanes o, int i, LaneMask flip) noexcept {
    const FloatLanes all = {o[i], o[i], o[i], o[i]};
    return reinterpret_cast<FloatLanes>(reinterpret_cast<LaneMask>(all) ^ flip);
  };
  // The frames go in runs over which no line's read or write position
  // wraps, so within a run both simply move on by one.
  for (int done = 0; done < frames;) {
    int run = frames - done;
    const float* read[lineCount];
    float* write[lineCount];
    for (int i = 0; i < lineCount; ++i) {
      const Line& line = lines[i];
      int at = line.writeIndex - line.delay;
      if (at < 0) at += lineCapacity;
      run = std::min({run, lineCapacity - line.writeIndex, lineCapacity - at});
      read[i] = line.buffer + at;
      write[i] = lines[i].buffer + line.writeIndex;
    }
    for (int n = 0; n < run; ++n) {
      const FloatLanes r = {read[0][n], read[1][n], read[2][n], read[3][n]};
      lowpass = settleLanes(lowpass + smoothing * (r - lowpass), settledBelow);
      const FloatLanes o = lowpass * gain;
      // Hadamard matrix scaled by 0.5: orthogonal, so the loop loses energy only
      // through the line gains.
      const FloatLanes mixed = ((column(o, 0, LaneMask{}) + column(o, 1, flip1)) + column(o, 2, flip2)) +
                               column(o, 3, flip3);
      const FloatLanes w = mixed * 0.5f + in[done + n];
      write[0][n] = w[0];
      write[1][n] = w[1];
      write[2][n] = w[2];
      write[3][n] = w[3];
      outLeft[done + n] = (o[0] + o[2]) * 0.5f;
      outRight[done + n] = (o[1] + o[3]) * 0.5f;
    }
    for (Line& line : lines) {
      line.writeIndex += run;
      if (line.writeIndex >= lineCapacity) line.writeIndex = 0;
    }
    done += run;
  }
  for (int i = 0; i < lineCount; ++i) lines[i].lowpass = lowpass[i];
}

void SpaceRoom::clear() noexcept {
  // A voice clears its room at the end of every note; a room that has heard
  // nothing since is silent already, and its lines are 64 kB to wipe.
  if (silent != 0) return;
  silent = 1;
  for (Line& line : lines) {
    std::fill(line.buffer, line.buffer + lineCapacity, 0.0f);
    line.writeIndex = 0;
    line.lowpass = 0.0f;
  }
}

}  // namespace tavi::tm
