#include "engine/samples/block_envelopes.h"

#include <cmath>
#include <cstddef>

namespace tavi::tm {
namespace {

// Corner of the high-pass that separates the click of an attack from the
// body's fundamentals.
constexpr double kHighPassRadiansPerSecond = -6283.18530717958;  // -2 pi x 1 kHz

// Below this a block counts as silent in the decibel envelope.
constexpr float kSilentRms = 1e-9f;
constexpr float kSilentDb = -180.0f;

}  // namespace

BlockEnvelopes blockEnvelopes(const float* signal, std::int32_t frames, double sampleRate) {
  BlockEnvelopes env;
  if (signal == nullptr || frames < kEnvelopeBlockFrames || !(sampleRate > 0.0)) return env;

  const auto blocks = static_cast<std::size_t>(frames / kEnvelopeBlockFrames);
  env.rms.resize(blocks);
  env.highRms.resize(blocks);
  env.highDb.resize(blocks);

  // Three one-pole stages in series give a steep enough slope that a low
  // drum's body does not leak into the high envelope.
  const auto a = static_cast<float>(1.0 - std::exp(kHighPassRadiansPerSecond / sampleRate));
  float l1 = 0.0f;
  float l2 = 0.0f;
  float l3 = 0.0f;
  const float* x = signal;
  for (std::size_t k = 0; k < blocks; ++k) {
    double sum = 0.0;
    double highSum = 0.0;
    for (std::int32_t i = 0; i < kEnvelopeBlockFrames; ++i, ++x) {
      const float v = *x;
      l1 += (v - l1) * a;
      const float h1 = v - l1;
      l2 += (h1 - l2) * a;
      const float h2 = h1 - l2;
      l3 += (h2 - l3) * a;
      const float h3 = h2 - l3;
      sum += static_cast<double>(v) * v;
      highSum += static_cast<double>(h3) * h3;
    }
    env.rms[k] = static_cast<float>(std::sqrt(sum / kEnvelopeBlockFrames));
    const auto high = static_cast<float>(std::sqrt(highSum / kEnvelopeBlockFrames));
    env.highRms[k] = high;
    env.highDb[k] = high > kSilentRms ? 20.0f * std::log10(high) : kSilentDb;
  }
  return env;
}

}  // namespace tavi::tm
