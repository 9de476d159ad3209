/*
 * Places pole/zero pairs by exponential mapping, multiplying up their combined response at one
 * frequency to derive the gain, then zeroes the history.
 */
#include "engine/dsp/pink_filter.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace tavi::tm {

namespace {

constexpr double lowestCornerHz = 5.0;
constexpr double unityAtHz = 1000.0;       // the filter neither boosts nor cuts here
constexpr double referenceRate = 44100.0;  // the loudness is matched to this rate

}  // namespace

void PinkFilter::setUp(double rate) noexcept {
  constexpr double twoPi = 2.0 * std::numbers::pi;
  const double w = twoPi * unityAtHz / rate;
  const std::complex<double> z1 = std::polar(1.0, -w);  // e^(-jw)
  std::complex<double> response = 1.0;
  for (int k = 0; k < sections; ++k) {
    // Runs from 5 Hz at k = 0 to 40960 Hz at k = 13; even above Nyquist the exponential keeps the
    // pole between 0 and 1.
    const double corner = lowestCornerHz * std::exp2(k);
    const double p = std::exp(-twoPi * corner / rate);
    const double z = std::exp(-std::numbers::sqrt2 * twoPi * corner / rate);
    poles[k] = static_cast<float>(p);
    zeros[k] = static_cast<float>(z);
    response *= (1.0 - z * z1) / (1.0 - p * z1);
  }
  // Exactly unity only at 44.1 kHz: at 88.2 kHz the root adds about 1.41, since white noise
  // spreads its power over twice the band.
  gain = static_cast<float>(std::sqrt(rate / referenceRate) / std::abs(response));
  clearState();
}

void PinkFilter::clearState() noexcept {
  previousIn.fill(0.0f);
  previousOut.fill(0.0f);
}

}  // namespace tavi::tm
