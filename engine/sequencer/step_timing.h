#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/model/part.h"

namespace tavi::tm {

// When and how loud each hit of the groove sounds, and the seed of its
// randomness. Everything random is hashed from the project's seed, the part's
// seed, the track's id, the hit's place in the part loop and the loop number,
// so a groove replays identically from its start while each loop differs.

// The result of timing one hit.
struct StepTiming {
  std::uint8_t valid = 0;   // the hit sounds
  double beat = 0.0;        // beats since the scheduler's last reset
  float velocity = 0.0f;    // 0..1
  std::uint64_t seed = 0;
};

// Seed of a part whose own seed is 0.
inline constexpr std::uint64_t kDefaultPartSeed = 0x746176696d6fa5edULL;
// The SplitMix64 increment (the golden ratio in 64 bits).
inline constexpr std::uint64_t kSeedIncrement = 0x9E3779B97F4A7C15ULL;
// Resolution of hit positions in the seed hash.
inline constexpr double kHashTicksPerBeat = 960.0;

// Which draw of a hit's seed randomises what.
inline constexpr int kVelocityDraw = 1;
inline constexpr int kTimingDraw = 2;
inline constexpr int kPanDraw = 3;

/// The SplitMix64 output function.
std::uint64_t mixSeed(std::uint64_t z) noexcept;

/// 64-bit FNV-1a of a text up to its terminator, reading at most maxBytes.
std::uint64_t fnv1a(const char* text, std::size_t maxBytes) noexcept;

/// Draw k (k >= 1) of a hit's seed, uniform on [0, 1).
double seedDraw(std::uint64_t seed, int k) noexcept;

/// The part's seed, or the built-in default when it is 0.
std::uint64_t effectiveSeed(const Part& part) noexcept;

/// The seed of one hit: position in beats within the part loop, loop number `cycle`.
std::uint64_t stepSeed(std::uint64_t projectSeed, std::uint64_t partSeed, double position,
                       std::uint64_t trackHash, std::int64_t cycle) noexcept;

/// Swing warp of time t (beats) within pairs of steps of `half` beats.
double swingWarp(double t, double half, double amount) noexcept;

/// Beats per step of a track rate; an unknown rate plays sixteenths.
double stepBeatsForRate(std::uint8_t rate) noexcept;

/// Steps in a track's loop, never past the 16 stored steps.
int trackLoopLength(const Track& track) noexcept;

/// Whether track `track` of the part is muted, by its own mute or by a solo of other tracks.
bool isTrackMuted(const Part& part, int track) noexcept;

// Whether a track's mute makes its hits invalid when they are timed.
enum class TrackMute : std::uint8_t {
  Counts,   // a muted track's hits are not valid
  Ignored,  // they are timed as if it played: the scheduler queues them and checks the mute when each comes due
};

/// Timing of hit `hit` of the step that track `track` starts as its `counter`-th.
StepTiming timeStepHit(const Part* part, std::uint64_t projectSeed, int track, std::int64_t counter, int hit,
                       TrackMute trackMute = TrackMute::Counts) noexcept;

/// The track's next sounding hit after the given one, within one loop of the track.
bool nextSoundingHit(const Part* part, std::uint64_t projectSeed, int track, std::int64_t counter, int hit,
                     std::int64_t& outCounter, int& outHit) noexcept;

}  // namespace tavi::tm
