#pragma once

// A programme-loudness meter for tests that judge how loud something plays:
// integrated loudness after the broadcast loudness recommendation (K-weighted
// mean square in 400 ms blocks every 100 ms, an absolute gate at -70 LUFS and
// a relative gate 10 LU under the level of the blocks that passed it) and the
// sample peak. Stereo, both channels weighted 1. Not for the product: it
// allocates as blocks arrive.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace tavi::testing {

// One biquad in transposed direct form II; b0, b1, b2 over 1, a1, a2.
struct LoudnessBiquad {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  double z1 = 0.0, z2 = 0.0;

  double process(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The K-weighting curve designed for `rate`: a high shelf of about +4 dB that
// models the head, then a second-order high-pass near 38 Hz (the revised
// low-frequency curve). At 48 kHz these are the recommendation's coefficients.
inline void designKWeighting(double rate, LoudnessBiquad& shelf, LoudnessBiquad& highPass) {
  constexpr double kShelfHz = 1681.974450955533;
  constexpr double kShelfGainDb = 3.999843853973347;
  constexpr double kShelfQ = 0.7071752369554196;
  constexpr double kShelfBandExponent = 0.4996667741545416;  // mid-band gain as a power of the shelf gain
  constexpr double kHighPassHz = 38.13547087602444;
  constexpr double kHighPassQ = 0.5003270373238773;

  double k = std::tan(std::numbers::pi * kShelfHz / rate);
  const double vh = std::pow(10.0, kShelfGainDb / 20.0);
  const double vb = std::pow(vh, kShelfBandExponent);
  double a0 = 1.0 + k / kShelfQ + k * k;
  shelf = {};
  shelf.b0 = (vh + vb * k / kShelfQ + k * k) / a0;
  shelf.b1 = 2.0 * (k * k - vh) / a0;
  shelf.b2 = (vh - vb * k / kShelfQ + k * k) / a0;
  shelf.a1 = 2.0 * (k * k - 1.0) / a0;
  shelf.a2 = (1.0 - k / kShelfQ + k * k) / a0;

  k = std::tan(std::numbers::pi * kHighPassHz / rate);
  a0 = 1.0 + k / kHighPassQ + k * k;
  highPass = {};
  highPass.b0 = 1.0;
  highPass.b1 = -2.0;
  highPass.b2 = 1.0;
  highPass.a1 = 2.0 * (k * k - 1.0) / a0;
  highPass.a2 = (1.0 - k / kHighPassQ + k * k) / a0;
}

class LoudnessMeter {
 public:
  static constexpr double kSilence = -std::numeric_limits<double>::infinity();

  explicit LoudnessMeter(double rate)
      : hop_(std::max<std::int64_t>(1, std::llround(rate * kHopSeconds))) {
    for (Channel& c : channels_) designKWeighting(rate, c.shelf, c.highPass);
  }

  // Feeds `frames` frames; `right` may be null for a signal in the left channel alone.
  void add(const float* left, const float* right, std::int64_t frames) {
    for (std::int64_t i = 0; i < frames; ++i) {
      const float l = left[i];
      const float r = right != nullptr ? right[i] : 0.0f;
      if (!std::isfinite(l) || !std::isfinite(r)) {
        ++nonFinite_;
        continue;  // it would poison the filters and every block after it
      }
      peak_ = std::max({peak_, std::fabs(l), std::fabs(r)});
      hopEnergy_ += weighted(channels_[0], l) + weighted(channels_[1], r);
      if (++hopFill_ == hop_) {
        hops_.push_back(hopEnergy_ / static_cast<double>(hop_));
        hopEnergy_ = 0.0;
        hopFill_ = 0;
      }
    }
  }

  // Gated integrated loudness in LUFS; minus infinity when no block passes
  // the gates (silence, or less than one 400 ms block).
  double integratedLufs() const {
    std::vector<double> blocks;
    for (std::size_t j = 0; j + kHopsPerBlock <= hops_.size(); ++j) {
      double sum = 0.0;
      for (std::size_t h = 0; h < kHopsPerBlock; ++h) sum += hops_[j + h];
      const double power = sum / kHopsPerBlock;
      if (lufs(power) > kAbsoluteGate) blocks.push_back(power);
    }
    if (blocks.empty()) return kSilence;
    const double relativeGate = lufs(mean(blocks, kSilence)) - kRelativeGate;
    return lufs(mean(blocks, relativeGate));
  }

  // The largest sample magnitude of either channel, in dBFS.
  double peakDbfs() const { return peak_ > 0.0f ? 20.0 * std::log10(static_cast<double>(peak_)) : kSilence; }
  std::int64_t nonFiniteSamples() const { return nonFinite_; }

 private:
  static constexpr double kHopSeconds = 0.1;        // blocks start every 100 ms ...
  static constexpr std::size_t kHopsPerBlock = 4;   // ... and last 400 ms: 75 % overlap
  static constexpr double kAbsoluteGate = -70.0;    // LUFS
  static constexpr double kRelativeGate = 10.0;     // LU under the absolute-gated level
  static constexpr double kLoudnessOffset = -0.691; // puts a 1 kHz tone's loudness at its level

  struct Channel {
    LoudnessBiquad shelf, highPass;
  };

  static double weighted(Channel& c, float x) {
    const double y = c.highPass.process(c.shelf.process(static_cast<double>(x)));
    return y * y;
  }
  static double lufs(double power) { return power > 0.0 ? kLoudnessOffset + 10.0 * std::log10(power) : kSilence; }
  // The mean power of the blocks louder than `gate`, 0 when none is.
  static double mean(const std::vector<double>& blocks, double gate) {
    double sum = 0.0;
    std::size_t n = 0;
    for (const double p : blocks) {
      if (lufs(p) > gate) {
        sum += p;
        ++n;
      }
    }
    return n > 0 ? sum / static_cast<double>(n) : 0.0;
  }

  Channel channels_[2];
  std::int64_t hop_;
  std::int64_t hopFill_ = 0;
  double hopEnergy_ = 0.0;
  std::vector<double> hops_;
  float peak_ = 0.0f;
  std::int64_t nonFinite_ = 0;
};

}  // namespace tavi::testing
