/*
 * Renders four kinds of building block, adding each onto whatever the buffer already holds, so
 * parts can be layered. A loop stops at the end of the buffer or once its level has decayed by 100
 * dB, and the buffer is never lengthened. Phases and filters last for one call, but the noise
 * generator belongs to the caller and keeps advancing, so the order of calls sharing it changes
 * the result.
 */
#include "resources/factory/synth_parts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi::factory {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// ln(1000): an exponential decay falls 60 dB after T60 seconds at this rate.
constexpr double kLn1000 = 6.907755278982137;
// Below this envelope level (-100 dB) a part stops rendering.
constexpr double kSilentEnvelope = 1e-5;

// Linear attack into an exponential T60 decay.
struct Envelope {
  double attackFrames;
  double decayPerFrame;
  double level = 1.0;
  double frame = 0.0;

  // The attack lasts at least one frame, which avoids a division by zero in next().
  Envelope(double rate, double attack, double t60)
      : attackFrames(std::max(1.0, attack * rate)), decayPerFrame(std::exp(-kLn1000 / (t60 * rate))) {}

  // The decay runs from the first frame, also during the attack, and the first value returned is
  // 0.
  double next() {
    const double a = frame < attackFrames ? frame / attackFrames : 1.0;
    frame += 1.0;
    const double out = a * level;
    level *= decayPerFrame;
    return out;
  }

  // Waiting for the attack to end keeps a slow attack with a short decay from stopping early. The
  // level gets there after 5/3 of T60, so a T60 of 0.3 s renders about 0.5 s.
  bool done() const { return frame > attackFrames && level < kSilentEnvelope; }
};

// Runs its filters in series; with none added the input passes through unchanged, and a seventh is
// ignored.
struct FilterChain {
  Biquad filters[6];
  int count = 0;

  void add(const Biquad& f) {
    if (count < 6) filters[count++] = f;
  }
  double process(double x) {
    for (int i = 0; i < count; ++i) x = filters[i].process(x);
    return x;
  }
};

}  // namespace

void addMode(std::vector<float>& out, double rate, const Mode& m, std::size_t start) {
  double phase = 0.0;
  double level = m.amp;
  const double decay = std::exp(-kLn1000 / (m.t60 * rate));
  const double bendDecay = std::exp(-1.0 / (std::max(m.bendTime, 1e-4) * rate));
  // Holds only the excess over the final pitch, which decays to 0. With freq 100 and bend 2 the
  // sine starts at 200 Hz and is near 137 Hz after one bendTime.
  double bend = m.bend - 1.0;
  for (std::size_t i = start; i < out.size() && level > kSilentEnvelope * m.amp; ++i) {
    out[i] += static_cast<float>(level * std::sin(phase));
    phase += kTwoPi * m.freq * (1.0 + bend) / rate;
    // Keeps the phase small so the sine stays precise over long decays; one subtraction is enough
    // while the step is below a full turn.
    if (phase > kTwoPi) phase -= kTwoPi;
    bend *= bendDecay;
    level *= decay;
  }
}

void addNoise(std::vector<float>& out, double rate, NoiseRng& rng, const NoiseBurst& b,
              std::size_t start) {
  FilterChain chain;
  for (int s = 0; s < b.stages && b.highpass > 0.0; ++s)
    chain.add(Biquad::make(Biquad::Kind::Highpass, rate, b.highpass, b.q));
  if (b.lowpass > 0.0) chain.add(Biquad::make(Biquad::Kind::Lowpass, rate, b.lowpass, b.q));
  if (b.bandpass > 0.0) chain.add(Biquad::make(Biquad::Kind::Bandpass, rate, b.bandpass, b.q));
  Envelope env(rate, b.attack, b.t60);
  // Draws one random value per rendered frame, so the decay time and buffer length also decide
  // where the generator stands afterwards.
  for (std::size_t i = start; i < out.size() && !env.done(); ++i)
    out[i] += static_cast<float>(b.amp * env.next() * chain.process(rng.bipolar()));
}

void addMetal(std::vector<float>& out, double rate, const MetalCluster& m, std::size_t start) {
  FilterChain chain;
  for (int s = 0; s < m.stages; ++s) chain.add(Biquad::make(Biquad::Kind::Highpass, rate, m.highpass, 0.7));
  std::vector<double> phases(m.freqs.size(), 0.0);
  // Spread the starting phases so the squares do not all flip together.
  for (std::size_t k = 0; k < phases.size(); ++k) phases[k] = 0.37 * static_cast<double>(k);
  // Keeps the sum of squares within -1 to 1 however many there are; the lower bound of 1 covers an
  // empty list.
  const double norm = 1.0 / static_cast<double>(std::max<std::size_t>(1, m.freqs.size()));
  Envelope env(rate, m.attack, m.t60);
  for (std::size_t i = start; i < out.size() && !env.done(); ++i) {
    double sum = 0.0;
    for (std::size_t k = 0; k < phases.size(); ++k) {
      phases[k] += m.freqs[k] / rate;
      // Phases count cycles, not radians. Taking the floor also wraps starting phases above 1,
      // such as 1.11 for the fourth square.
      phases[k] -= std::floor(phases[k]);
      sum += phases[k] < 0.5 ? 1.0 : -1.0;
    }
    out[i] += static_cast<float>(m.amp * env.next() * chain.process(sum * norm));
  }
}

void addPartials(std::vector<float>& out, double rate, NoiseRng& rng, const PartialCloud& c,
                 std::size_t start) {
  const double span = std::log(c.highHz / c.lowHz);
  for (int k = 0; k < c.count; ++k) {
    // Spreads frequencies evenly by pitch rather than by hertz: between 300 and 12000 Hz a draw of
    // 0.5 gives about 1897 Hz. Both limits must be above 0. Each partial takes four draws in a
    // fixed order, so reordering these statements changes the sound.
    const double f = c.lowHz * std::exp(span * rng.uniform());
    // Upper partials lose energy faster, as in a real plate.
    const double t60 = c.t60 * (0.5 + 0.5 * rng.uniform()) * std::pow(c.lowHz / f, 0.35);
    // Dividing by the square root of the count keeps the overall loudness roughly steady as
    // partials are added, because unrelated sines add in power.
    const double amp = c.amp * (0.3 + 0.7 * rng.uniform()) / std::sqrt(static_cast<double>(c.count));
    double phase = kTwoPi * rng.uniform();
    const double step = kTwoPi * f / rate;
    Envelope env(rate, c.attack, t60);
    for (std::size_t i = start; i < out.size() && !env.done(); ++i) {
      out[i] += static_cast<float>(amp * env.next() * std::sin(phase));
      phase += step;
      if (phase > kTwoPi) phase -= kTwoPi;
    }
  }
}

}  // namespace tavi::factory
