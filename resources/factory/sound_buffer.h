#pragma once

#include <cstddef>
#include <vector>

namespace tavi::factory {

// Rate of every factory file: the common CD rate keeps the library small.
constexpr double kFactoryRate = 44100.0;

// One rendered sound, mono (right empty) or stereo, in floats before it is
// turned into 16-bit PCM.
struct SoundBuffer {
  double rate = kFactoryRate;
  std::vector<float> left;
  std::vector<float> right;

  /// Silent buffer of `seconds` length.
  static SoundBuffer silence(double seconds, bool stereo = false);

  /// Frame count.
  std::size_t frames() const { return left.size(); }

  bool stereo() const { return !right.empty(); }
};

/// Largest absolute sample value over both channels.
float peakOf(const SoundBuffer& sound);

/// Takes out DC, scales to `targetPeak`, then cuts the tail where it has fallen
/// 60 dB below the peak and fades the last few milliseconds.
void finishSound(SoundBuffer& sound, float targetPeak);

// The two layers of a pre-split sound: the hit holds the attack up to the split
// point, the body the resonance from there; they overlap by a short crossfade.
struct SplitLayers {
  SoundBuffer hit;
  SoundBuffer body;
};

/// Cuts a finished sound at `splitSeconds` with a crossfade of `fadeSeconds`.
SplitLayers splitSound(const SoundBuffer& sound, double splitSeconds, double fadeSeconds);

}  // namespace tavi::factory
