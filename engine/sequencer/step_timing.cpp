/*
 * Works out, from a part's stored data alone, when and how loudly a hit of a track plays. A step
 * counter and a retrig index become a beat on the track's grid and a place in the part loop. That
 * place is hashed into the hit's seed, from which the timing and velocity draws come. Swing,
 * micro-timing and randomness then shift the beat, while accent, retrig curve and randomness shape
 * the velocity. Nothing is kept between calls, so equal arguments give equal hits in whatever
 * order they are asked for.
 */
#include "engine/sequencer/step_timing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavi::tm {
namespace {

constexpr double kBeatTolerance = 1e-9;   // positions closer than this count as equal
constexpr double kRetrigTicksPerStep = 24.0;
constexpr double kMicroUnitsPerHalfStep = 64.0;  // micro spans 128 units across one step
constexpr double kBeatsPerBar = 4.0;

// Steps per 4-beat bar of each rate; the swing pair is two of these steps.
constexpr std::array<double, 6> kStepsPerBar = {8, 16, 32, 12, 24, 48};

constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

// NaN from garbage in a record counts as 0.
double clamp01(double v) noexcept { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }

// Hash ticks of a position; saturates instead of overflowing on absurd input.
std::int64_t hashTicks(double position) noexcept {
  // Rounding to the nearest tick lets positions that differ only by floating-point error share a
  // seed: 0.25 beats is tick 240 either way.
  const double ticks = std::floor(position * kHashTicksPerBeat + 0.5);
  constexpr double limit = 9.0e18;
  // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
  if (!(ticks > -limit)) return static_cast<std::int64_t>(-limit);
  if (!(ticks < limit)) return static_cast<std::int64_t>(limit);
  return static_cast<std::int64_t>(ticks);
}

std::int64_t floorMod(std::int64_t a, std::int64_t n) noexcept {
  // C++ remainders take the sign of a, so -1 over 16 steps gives -1 here and 15 once n is added. n
  // must be positive.
  const std::int64_t r = a % n;
  return r < 0 ? r + n : r;
}

// The gain that the part's accent pattern gives to step index i of a track.
double accentGain(const Part& part, int stepIndex) noexcept {
  if (!(part.accentAmount > 0.0f) || part.accentEvery == 0) return 1.0;
  const double amount = std::min(1.0, static_cast<double>(part.accentAmount));
  const double curve = clamp01(part.accentCurve);
  // With amount 0.5 and curve 0.5, accented steps get 1.25 and the others 0.75; curve 1 only
  // raises the accents, curve 0 only lowers the rest.
  return stepIndex % part.accentEvery == 0 ? 1.0 + amount * curve : 1.0 - (1.0 - curve) * amount;
}

// Velocity factor of retrig hit h of `hits` along the step's curve.
double retrigCurve(const Step& step, int hit, int hits) noexcept {
  if (hits <= 1) return 1.0;
  const double c8 = step.velCurve / 128.0;
  const double x = static_cast<double>(hit) / (hits - 1);
  // A positive curve rises to full level and a negative one falls from it: velCurve 64 over 5 hits
  // gives 0.5, 0.625, 0.75, 0.875, 1.
  const double f = c8 >= 0.0 ? 1.0 - (1.0 - x) * c8 : 1.0 + c8 * x;
  return clamp01(f);
}

// Moves a hit within its bar by the swing that applies to the track; a track
// on a straight sixteenth grid that does not swing on its own is left alone.
double applySwing(const Part& part, const Track& track, double absHit) noexcept {
  if (track.swing < 0.0f && track.rate == 1 && part.swing == 50.0f) return absHit;
  // A negative track swing defers to the part's. Swing 50 gives amount 0.5, which moves nothing;
  // 80 gives 0.65, which puts the second sixteenth of a pair at 0.325 beats instead of 0.25.
  const double swing = track.swing >= 0.0f ? track.swing : part.swing;
  const double amount = (swing - 50.0) / 200.0 + 0.5;
  const double bar = std::floor(absHit / kBeatsPerBar + kBeatTolerance) * kBeatsPerBar;
  const double stepsPerBar = track.rate < kStepsPerBar.size() ? kStepsPerBar[track.rate] : 16.0;
  return bar + swingWarp(absHit - bar, kBeatsPerBar / stepsPerBar, amount);
}

}  // namespace

std::uint64_t mixSeed(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t fnv1a(const char* text, std::size_t maxBytes) noexcept {
  std::uint64_t hash = kFnvOffsetBasis;
  if (text == nullptr) return hash;
  for (std::size_t i = 0; i < maxBytes && text[i] != '\0'; ++i) {
    // Without the unsigned cast, a byte above 127 could be sign-extended and alter the upper bits
    // of the hash.
    hash ^= static_cast<unsigned char>(text[i]);
    hash *= kFnvPrime;
  }
  return hash;
}

double seedDraw(std::uint64_t seed, int k) noexcept {
  // The 53 bits left by the shift fit a double exactly, so the draw cannot round up to 1.
  const std::uint64_t bits = mixSeed(seed + static_cast<std::uint64_t>(k) * kSeedIncrement) >> 11;
  return static_cast<double>(bits) * 0x1.0p-53;
}

std::uint64_t effectiveSeed(const Part& part) noexcept {
  return part.seed != 0 ? part.seed : kDefaultPartSeed;
}

std::uint64_t stepSeed(std::uint64_t projectSeed, std::uint64_t partSeed, double position,
                       std::uint64_t trackHash, std::int64_t cycle) noexcept {
  const auto ticks = static_cast<std::uint64_t>(hashTicks(position));
  // Each input is mixed before it is combined with the next, so order matters: changing the chain
  // gives every hit other random values.
  const std::uint64_t a = mixSeed(trackHash + kSeedIncrement) ^ ticks;
  const std::uint64_t h1 = mixSeed(a + kSeedIncrement);
  const std::uint64_t b = mixSeed(partSeed + kSeedIncrement) ^ projectSeed;
  const std::uint64_t h2 = mixSeed(h1 + kSeedIncrement) ^ mixSeed(b + kSeedIncrement);
  const std::uint64_t h3 = mixSeed(h2 + kSeedIncrement) ^ mixSeed(static_cast<std::uint64_t>(cycle) + kSeedIncrement);
  return mixSeed(h3 + kSeedIncrement);
}

double swingWarp(double t, double half, double amount) noexcept {
  if (!(half > 0.0)) return t;
  const double pair = 2.0 * half;
  const double base = std::floor(t / pair) * pair;
  const double s = pair * amount;  // where the pair's second step lands
  const double x = t - base;
  // Two straight segments meet at s: the first step is stretched and the second squeezed, or the
  // reverse, while the pair's ends stay put and hits keep their order for amounts between 0 and 1.
  const double y = x < half ? s / half * x : s + (pair - s) / half * (x - half);
  return base + y;
}

double stepBeatsForRate(std::uint8_t rate) noexcept {
  // These lengths must stay equal to 4 beats divided by the matching kStepsPerBar entry, or swing
  // would pair the wrong steps; both fall back to sixteenths.
  switch (rate) {
    case 0: return 0.5;
    case 1: return 0.25;
    case 2: return 0.125;
    case 3: return 1.0 / 3.0;
    case 4: return 1.0 / 6.0;
    case 5: return 1.0 / 12.0;
    default: return 0.25;
  }
}

int trackLoopLength(const Track& track) noexcept {
  return std::min<int>(track.length, static_cast<int>(kStepsPerTrack));
}

// The track must already be in range, since shifting by a negative or too large count is
// undefined.
bool isTrackMuted(const Part& part, int track) noexcept { return ((part.muteMask >> track) & 1u) != 0; }

StepTiming timeStepHit(const Part* part, std::uint64_t projectSeed, int t, std::int64_t c, int h,
                       TrackMute trackMute) noexcept {
  StepTiming result;
  if (part == nullptr || t < 0 || t >= part->numTracks || t >= static_cast<int>(kTracksPerPart)) return result;
  const Track& track = part->tracks[static_cast<std::size_t>(t)];
  const int length = trackLoopLength(track);
  if (length == 0) return result;
  const int stepIndex = static_cast<int>(floorMod(c, length));
  const Step& step = track.steps[static_cast<std::size_t>(stepIndex)];

  const double b = stepBeatsForRate(track.rate);
  const double partBeats = part->length * 0.25;
  const double abs = static_cast<double>(c) * b;

  const int hits = step.retrigCount > 1 ? step.retrigCount : 1;
  // 24 ticks make one step of the track's own rate, so 6 ticks on sixteenths space the retrigs
  // 0.0625 beats apart.
  const double interval = step.rateTicks / kRetrigTicksPerStep * b;
  const auto cycle = partBeats > 0.0 ? static_cast<std::int64_t>(std::floor(abs / partBeats + kBeatTolerance)) : 0;

  // Position within the part loop; exact when the part holds a whole number
  // of the track's steps, so long runs do not drift.
  const double q = partBeats / b;
  const double r = std::round(q);
  // In a part of 16 sixteenths, sixteenth step 20 lies at beat 5: cycle 1, local beat 1. When the
  // steps do not fit, as with eighths in a part of 5 sixteenths, step 3 at beat 1.5 falls in cycle
  // 1 at local beat 0.25.
  const double local = std::abs(q - r) < kBeatTolerance && r > 0.0
                           ? static_cast<double>(floorMod(c, static_cast<std::int64_t>(r))) * b
                           : abs - static_cast<double>(cycle) * partBeats;

  const double offset = h * interval;
  const double localHit = local + offset;
  const double absHit = abs + offset;

  const bool trackMuted = trackMute == TrackMute::Counts && isTrackMuted(*part, t);
  // Retrigs that reach the end of the part loop are cut off here. The other fields are filled in
  // even for a hit that is not valid.
  result.valid = step.on != 0 && step.muted == 0 && step.velocity > 0 && !trackMuted && h >= 0 && h < hits &&
                 localHit < partBeats - kBeatTolerance;
  // The seed uses the place before swing and micro-timing, so editing those does not redraw the
  // hit's randomness.
  result.seed = stepSeed(projectSeed, effectiveSeed(*part), localHit, fnv1a(track.id, sizeof track.id), cycle);

  const double swung = applySwing(*part, track, absHit);
  const double timeDraw = 2.0 * seedDraw(result.seed, kTimingDraw) - 1.0;
  // Both shifts are added after the swing and so are not warped by it. On sixteenths, micro 32
  // adds 0.0625 beats, and randTime 1 moves a hit by up to half a step either way.
  result.beat = swung + step.micro / kMicroUnitsPerHalfStep * 0.5 * b + step.randTime * 0.5 * b * timeDraw;

  // Clamping before the retrig curve makes the curve scale from at most 1: velocity 100 with an
  // accent gain of 1.5 counts as 1, not 1.18.
  const double base = clamp01(step.velocity / 127.0 * accentGain(*part, stepIndex));
  const double v = retrigCurve(step, h, hits) * base;
  const double velocityDraw = 2.0 * seedDraw(result.seed, kVelocityDraw) - 1.0;
  // The random part is added, not scaled by the velocity, so it can bring a hit down to 0; the hit
  // stays valid, as validity looks at the stored velocity.
  result.velocity = static_cast<float>(clamp01(v + step.randVel * velocityDraw));
  return result;
}

bool nextSoundingHit(const Part* part, std::uint64_t projectSeed, int t, std::int64_t c, int h,
                     std::int64_t& outCounter, int& outHit) noexcept {
  if (part == nullptr || t < 0 || t >= part->numTracks || t >= static_cast<int>(kTracksPerPart)) return false;
  const int length = trackLoopLength(part->tracks[static_cast<std::size_t>(t)]);
  if (length == 0) return false;
  // The step's own next retrig comes first; if it is past the count or the loop's end, later ones
  // are too.
  if (timeStepHit(part, projectSeed, t, c, h + 1).valid) {
    outCounter = c;
    outHit = h + 1;
    return true;
  }
  // Running up to and including length lets a track with a single sounding step find that step
  // again one loop later. The outputs stay untouched when nothing sounds.
  for (int k = 1; k <= length; ++k) {
    if (timeStepHit(part, projectSeed, t, c + k, 0).valid) {
      outCounter = c + k;
      outHit = 0;
      return true;
    }
  }
  return false;
}

}  // namespace tavi::tm
