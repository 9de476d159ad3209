#include "engine/dsp/drum/pink_filter.h"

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
  std::array<double, sections> p{};
  std::array<double, sections> z{};
  for (int k = 0; k < sections; ++k) {
    const double corner = lowestCornerHz * std::exp2(k);
    const double pole = std::exp(-twoPi * corner / rate);
    const double zero = std::exp(-std::numbers::sqrt2 * twoPi * corner / rate);
    response *= (1.0 - zero * z1) / (1.0 - pole * z1);
    // The sections' coefficients as floats hold them: near 1 their rounding
    // moves the lowest corners by far more than the arithmetic does later.
    p[k] = static_cast<float>(pole);
    z[k] = static_cast<float>(zero);
  }
  const double gain = static_cast<float>(std::sqrt(rate / referenceRate) / std::abs(response));

  // gain x prod (1 - z_k/u) / (1 - p_k/u) in u = 1/z^-1 splits into
  // direct + sum r_k / (1 - p_k z^-1): the direct path is the ratio of the
  // highest terms, each residue the rest of the product at its own pole.
  double directPath = gain;
  for (int k = 0; k < sections; ++k) directPath *= z[k] / p[k];
  direct = static_cast<float>(directPath);
  poles.fill(0.0f);
  residues.fill(0.0f);
  for (int k = 0; k < sections; ++k) {
    double r = gain * (1.0 - z[k] / p[k]);
    for (int j = 0; j < sections; ++j) {
      if (j != k) r *= (1.0 - z[j] / p[k]) / (1.0 - p[j] / p[k]);
    }
    poles[k] = static_cast<float>(p[k]);
    residues[k] = static_cast<float>(r);
  }
  clearState();
}

void PinkFilter::clearState() noexcept { states.fill(0.0f); }

}  // namespace tavi::tm
