/*
 * Tunes and runs a recirculating delay line: each tick reads a delayed value, low-passes it,
 * scales it, adds the input and stores the sum for the next trip round. prepare must come first
 * because it allocates; start then picks the length in use, and until it does, tick returns 0.
 * Delay and gain settings are recomputed in tick only when damping or decay changes.
 */
#include "engine/dsp/drum/drum_string.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/dsp/maths/denormal_guard.h"

namespace tavi::tm {

namespace {

constexpr double maxStringFrequencyOfRate = 0.45;
constexpr double sixtyDb = 6.907755278982137;  // ln(1000)
constexpr double shortestDecay = 0.0001;

}  // namespace

void DrumString::prepare(double sampleRate) {
  rate = sampleRate;
  lowestFrequency = lowestHz;
  longestDecaySeconds = longestDecay;
  line.assign(static_cast<std::size_t>(std::ceil(sampleRate / lowestHz)) + 3, 0.0f);
  length = 0;
  writeIndex = 0;
  lowPassState = 0.0f;
}

void DrumString::start(float hz) noexcept {
  const float ceiling = static_cast<float>(maxStringFrequencyOfRate * rate);
  const float frequency = hz > ceiling ? ceiling : std::max(lowestFrequency, hz);  // NaN reads as the lowest
  period = rate / frequency;
  angularFrequency = 2.0 * std::numbers::pi * frequency / rate;
  // At 44100 Hz, a 441 Hz note has a period of 100 and uses 102 slots, leaving room for the
  // fractional tap's older neighbour.
  const auto wanted = static_cast<std::uint32_t>(std::trunc(period)) + 2;
  length = std::min(static_cast<std::uint32_t>(line.size()), wanted);
  std::fill(line.begin(), line.begin() + length, 0.0f);
  writeIndex = 0;
  lowPassState = 0.0f;
  loopGainLimit = static_cast<float>(std::exp(-period * sixtyDb / (longestDecaySeconds * rate)));
  // The new period outdates the cached settings, so an impossible value makes the next tick
  // recompute them.
  cachedDamping = -1.0f;
  cachedDecay = -1.0f;
}

float DrumString::tick(float x, float damping, float decay) noexcept {
  if (length == 0) return 0.0f;
  if (damping != cachedDamping) {
    cachedDamping = damping;
    const double a = std::exp(-static_cast<double>(damping) * 2.0 * std::numbers::pi / rate);
    const double w = angularFrequency;
    const double sinW = std::sin(w);
    const double cosW = std::cos(w);
    const double lowPassDelay = std::atan2(a * sinW, 1.0 - a * cosW) / w;
    // The low-pass delays the fundamental too, so its share comes off the line to keep the whole
    // loop one period long.
    const double d = std::clamp(period - lowPassDelay, 1.0, static_cast<double>(length) - 1.0);
    integerDelay = static_cast<std::int32_t>(d);
    const double x2 = (d - integerDelay) * w;
    // Weight that gives the two-point blend a phase delay of exactly the fractional part at the
    // fundamental.
    const double c = std::sin(x2) / (std::cos(x2) * sinW + std::sin(x2) * (1.0 - cosW));
    const double lowPassGain = (1.0 - a) / std::sqrt(1.0 - 2.0 * a * cosW + a * a);
    const double tapGain = std::sqrt(1.0 - 2.0 * c * (1.0 - c) * (1.0 - cosW));
    lowPassCoef = static_cast<float>(a);
    fraction = static_cast<float>(c);
    compensation = static_cast<float>(1.0 / (lowPassGain * tapGain));
  }
  if (decay != cachedDecay) {
    cachedDecay = decay;
    // Loss per trip: at 441 Hz and 1 second, 441 trips of about 0.9845 reach 0.001.
    feedback =
        static_cast<float>(std::exp(-period * sixtyDb / (std::max(static_cast<double>(decay), shortestDecay) * rate)));
  }
  // Compensation can exceed 1, so the cap keeps the loop gain below 1.
  const float g = std::min(loopGainLimit, feedback * compensation);

  std::int32_t r = static_cast<std::int32_t>(writeIndex) - integerDelay;
  if (r < 0) r += static_cast<std::int32_t>(length);
  const float s0 = line[static_cast<std::size_t>(r)];
  // At the longest delay this is the slot about to be overwritten, so the read must precede the
  // write.
  const float s1 = r == 0 ? line[length - 1] : line[static_cast<std::size_t>(r - 1)];
  const float y = s0 + (s1 - s0) * fraction;
  lowPassState = (1.0f - lowPassCoef) * y + lowPassCoef * lowPassState;
  lowPassState = settleTiny(lowPassState);  // a silent loop settles at 0, not on denormals
  line[writeIndex] = g * lowPassState + x;
  writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
  return y;
}

}  // namespace tavi::tm
