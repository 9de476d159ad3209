#include "engine/dsp/drum/pink_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/dsp/maths/xorshift32.h"
#include "tests/engine/dsp/dsp_test_support.h"

namespace tavi::tm {
namespace {

double gainAt(double hz, double rate) {
  PinkFilter pink;
  pink.setUp(rate);
  return test::sineGain([&](float x) { return pink.tick(x); }, hz, rate);
}

TEST(PinkFilter, UnityAtOneKilohertzScaledForTheRate) {
  // sqrt(rate / 44100) keeps white noise fed through it equally loud at every rate.
  for (double rate : {44100.0, 48000.0, 96000.0}) {
    EXPECT_NEAR(gainAt(1000.0, rate), std::sqrt(rate / 44100.0), 0.01) << rate;
  }
}

TEST(PinkFilter, FallsThreeDecibelsPerOctave) {
  const double at1k = gainAt(1000.0, test::rate);
  for (double hz : {125.0, 250.0, 4000.0, 8000.0}) {
    const double octaves = std::log2(hz / 1000.0);
    const double db = 20.0 * std::log10(gainAt(hz, test::rate) / at1k);
    EXPECT_NEAR(db, -3.0103 * octaves, 0.6) << hz;
  }
}

// The filter as it first ran: the 14 sections in series, with the same float
// coefficients; in float as it shipped, in double as the exact response.
template <class T>
struct SeriesPink {
  std::array<T, PinkFilter::sections> poles{}, zeros{}, previousIn{}, previousOut{};
  T gain = 1;

  explicit SeriesPink(double rate) {
    constexpr double twoPi = 2.0 * std::numbers::pi;
    const std::complex<double> z1 = std::polar(1.0, -twoPi * 1000.0 / rate);
    std::complex<double> response = 1.0;
    for (int k = 0; k < PinkFilter::sections; ++k) {
      const double corner = 5.0 * std::exp2(k);
      const double p = std::exp(-twoPi * corner / rate);
      const double z = std::exp(-std::numbers::sqrt2 * twoPi * corner / rate);
      poles[k] = static_cast<float>(p);
      zeros[k] = static_cast<float>(z);
      response *= (1.0 - z * z1) / (1.0 - p * z1);
    }
    gain = static_cast<float>(std::sqrt(rate / 44100.0) / std::abs(response));
  }

  T tick(T x) {
    T v = x * gain;
    for (int k = 0; k < PinkFilter::sections; ++k) {
      const T y = v + (poles[k] * previousOut[k] - zeros[k] * previousIn[k]);
      previousIn[k] = v;
      previousOut[k] = y;
      v = y;
    }
    return v;
  }
};

TEST(PinkFilter, SectionsSideBySideMatchTheSeriesCascade) {
  // The float cascade's own rounding reaches about 2e-5 of full scale (its low
  // sections sit next to 1), so the side-by-side sections are held to the
  // exact response, and may differ from the float cascade by no more than
  // that cascade's own error.
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
    PinkFilter pink;
    pink.setUp(rate);
    SeriesPink<float> series(rate);
    SeriesPink<double> exact(rate);
    std::uint32_t noise = 0x12345678u;
    const int frames = static_cast<int>(rate * 3.0);
    std::vector<float> now(static_cast<std::size_t>(frames)), before(now.size()), truth(now.size());
    for (int n = 0; n < frames; ++n) {
      // Noise, then a click, then a low sine.
      float x = n < frames / 3 ? whiteNoise(noise) : (n == frames / 3 ? 1.0f : 0.0f);
      if (n > 2 * frames / 3) x = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 30.0 * n / rate));
      const auto i = static_cast<std::size_t>(n);
      now[i] = pink.tick(x);
      before[i] = series.tick(x);
      truth[i] = static_cast<float>(exact.tick(x));
    }
    const double error = test::relativeDeviation(now, truth);
    EXPECT_LT(error, 1e-6) << rate;
    EXPECT_LE(test::relativeDeviation(now, before), test::relativeDeviation(before, truth) + error) << rate;
  }
}
}  // namespace
}  // namespace tavi::tm
