#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "resources/factory/biquad.h"
#include "resources/factory/noise_rng.h"

namespace tavi::factory {

// The pieces every factory instrument is built from. Each adds into `out`
// starting at frame `start`; times are in seconds, decays are T60 (the time to
// fall 60 dB), so a sound's length follows directly from its slowest part.

// One decaying sine: a membrane or bar mode. The pitch may start `bend` times
// higher and glide down with time constant `bendTime`, as a struck head does.
struct Mode {
  double freq = 100.0;
  double amp = 1.0;
  double t60 = 0.5;
  double bend = 1.0;
  double bendTime = 0.02;
};

// A burst of filtered white noise: beater clicks, snare wires, hand slaps.
// Zero cut-offs leave that filter out; `stages` cascades the high-pass for
// steeper skirts.
struct NoiseBurst {
  double amp = 1.0;
  double attack = 0.0005;
  double t60 = 0.05;
  double highpass = 0.0;
  double lowpass = 0.0;
  double bandpass = 0.0;
  double q = 0.7;
  int stages = 1;
};

// A cluster of detuned square waves through a steep high-pass: the clangy
// metal of hi-hats and cowbells.
struct MetalCluster {
  std::span<const double> freqs;
  double amp = 1.0;
  double attack = 0.0005;
  double t60 = 0.3;
  double highpass = 6000.0;
  int stages = 2;
};

// Many inharmonic sines spread over a band with random level and decay: the
// shimmer of rides and crashes. Higher partials die sooner.
struct PartialCloud {
  int count = 40;
  double lowHz = 300.0;
  double highHz = 12000.0;
  double amp = 1.0;
  double t60 = 2.0;
  double attack = 0.002;
};

/// Adds one mode.
void addMode(std::vector<float>& out, double rate, const Mode& m, std::size_t start = 0);

/// Adds one noise burst.
void addNoise(std::vector<float>& out, double rate, NoiseRng& rng, const NoiseBurst& b,
              std::size_t start = 0);

/// Adds a square-wave metal cluster.
void addMetal(std::vector<float>& out, double rate, const MetalCluster& m, std::size_t start = 0);

/// Adds a cloud of inharmonic partials.
void addPartials(std::vector<float>& out, double rate, NoiseRng& rng, const PartialCloud& c,
                 std::size_t start = 0);

/// Frame index of a time in seconds.
inline std::size_t frameAt(double seconds, double rate) {
  return static_cast<std::size_t>(seconds * rate);
}

}  // namespace tavi::factory
