#include "engine/samples/hit_split.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "engine/samples/block_envelopes.h"

namespace tavi::tm {
namespace {

// Below this many frames there is too little shape to read: cut in the middle.
constexpr std::int32_t kShortSoundFrames = 512;

// The steepest early decay is measured over 3-block steps (about 9 ms),
// from 3 to 12 blocks behind the peak, where a drum's click dies away.
constexpr int kEarlySlopeBlocks = 3;
constexpr int kEarlySlopeFirst = 3;
constexpr int kEarlySlopeEnd = 13;

// A sound must fall by at least this much, and this fast, before it has an
// attack worth separating from its body.
constexpr float kMinRangeDb = 12.0f;
constexpr float kMinEarlySlopeDbPerSecond = -50.0f;

// The decay counts as flat after 3 blocks in a row with a gentle 5-block
// slope; the cut then goes back 6 blocks, to where the flattening began.
constexpr int kFlatSlopeBlocks = 5;
constexpr int kFlatBlocksNeeded = 3;
constexpr int kFlatBacktrackBlocks = 6;

// A jump of the high band by a quarter of its peak within a quarter second
// is a second attack (a flam, a rattle); the cut goes 2 blocks behind it.
constexpr float kSecondAttackShare = 0.25f;
constexpr double kSecondAttackWindowDivisor = 4.0 * kEnvelopeBlockFrames;  // sr / this = blocks in 1/4 s
constexpr int kSecondAttackLagBlocks = 2;
constexpr float kSecondAttackMaxHitMs = 250.0f;

// Without a clear decay the cut goes 15 ms behind the peak.
constexpr double kDefaultCutMs = 15.0;
// The hit never takes more than 40 % of the sound.
constexpr double kMaxHitShare = 0.4;
// How far the cut may slide to land on a zero crossing.
constexpr std::int32_t kZeroCrossReach = 64;

// Milliseconds at `sr` in whole frames (rounded), held within +-limit so that
// odd settings or rates cannot overflow.
std::int64_t framesFor(double ms, double sr, std::int64_t limit) {
  const double v = std::trunc(ms * 0.001 * sr + 0.5);
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(limit)) return limit;
  if (v <= -static_cast<double>(limit)) return -limit;
  return static_cast<std::int64_t>(v);
}

bool crossesZeroAt(const float* x, std::int64_t q) { return (x[q - 1] >= 0.0f) != (x[q] >= 0.0f); }

std::int64_t clampCut(std::int64_t cut, std::int32_t n) {
  return std::clamp<std::int64_t>(cut, 1, static_cast<std::int64_t>(n) - 1);
}

// The high-band level in dB, each block averaged with its neighbours.
std::vector<float> smoothedHighDb(const std::vector<float>& highDb) {
  const int blocks = static_cast<int>(highDb.size());
  std::vector<float> sm(highDb.size());
  for (int i = 0; i < blocks; ++i) {
    const int first = std::max(0, i - 1);
    const int last = std::min(blocks - 1, i + 1);
    float sum = 0.0f;
    for (int j = first; j <= last; ++j) sum += highDb[static_cast<std::size_t>(j)];
    sm[static_cast<std::size_t>(i)] = sum / static_cast<float>(last - first + 1);
  }
  return sm;
}

// Block at which the attack's decay has flattened out, or -1; `secondAttack`
// tells whether a later attack pushed it back.
int decayBlock(const BlockEnvelopes& env, int peakBlock, double sr, float flattenRatio,
               bool& secondAttack) {
  secondAttack = false;
  const int blocks = static_cast<int>(env.rms.size());
  const std::vector<float> sm = smoothedHighDb(env.highDb);
  const auto at = [&sm](int i) { return sm[static_cast<std::size_t>(i)]; };
  const auto blocksPerSecond = static_cast<float>(sr * 0.0078125);
  const auto slope = [&](int i, int m) {
    return (at(i) - at(i - m)) * blocksPerSecond / static_cast<float>(m);
  };

  float steepest = 0.0f;
  for (int i = peakBlock + kEarlySlopeFirst; i < std::min(blocks, peakBlock + kEarlySlopeEnd); ++i)
    steepest = std::min(steepest, slope(i, kEarlySlopeBlocks));

  const auto tail = sm.begin() + std::min(blocks - 1, peakBlock);
  const auto [low, high] = std::minmax_element(tail, sm.end());
  if (!(*high - *low >= kMinRangeDb) || !(steepest < kMinEarlySlopeDbPerSecond)) return -1;

  int decay = -1;
  const float threshold = steepest * flattenRatio;
  int flatRun = 0;
  for (int i = peakBlock + kFlatSlopeBlocks; i < blocks; ++i) {
    if (slope(i, kFlatSlopeBlocks) > threshold) {
      if (++flatRun == kFlatBlocksNeeded) {
        decay = std::max(peakBlock, i - kFlatBacktrackBlocks);
        break;
      }
    } else {
      flatRun = 0;
    }
  }
  if (decay < 0) return -1;

  const float loudest = *std::max_element(env.highRms.begin(), env.highRms.end());
  const double window = std::min(static_cast<double>(blocks),
                                 peakBlock + std::trunc(sr / kSecondAttackWindowDivisor));
  const int windowEnd = static_cast<int>(window);
  int lastJump = -1;
  for (int j = peakBlock + 1; j < windowEnd; ++j) {
    const auto u = static_cast<std::size_t>(j);
    if (env.highRms[u] - env.highRms[u - 1] >= kSecondAttackShare * loudest) lastJump = j;
  }
  if (lastJump >= 0 && lastJump + kSecondAttackLagBlocks > decay) {
    decay = lastJump + kSecondAttackLagBlocks;
    secondAttack = true;
  }
  return decay;
}

// The cut of a sound of at least kShortSoundFrames frames.
std::int32_t findCut(const float* x, std::int32_t n, double sr, const HitSplitSettings& settings) {
  const BlockEnvelopes env = blockEnvelopes(x, n, sr);
  const auto loudest = std::max_element(env.rms.begin(), env.rms.end());  // the first of equals
  const int peakBlock = static_cast<int>(loudest - env.rms.begin());
  const std::int64_t peak = static_cast<std::int64_t>(peakBlock) * kEnvelopeBlockFrames;

  bool secondAttack = false;
  const int decay = decayBlock(env, peakBlock, sr, settings.flattenRatio, secondAttack);
  const std::int64_t candidate = decay >= 0
                                     ? static_cast<std::int64_t>(decay) * kEnvelopeBlockFrames
                                     : peak + framesFor(kDefaultCutMs, sr, n);

  const std::int64_t lo = peak + framesFor(settings.minHitMs, sr, n);
  const float allowedMs =
      secondAttack ? std::max(kSecondAttackMaxHitMs, settings.maxHitMs) : settings.maxHitMs;
  const auto share = static_cast<std::int64_t>(kMaxHitShare * n);
  const std::int64_t hi = peak + std::min(share, framesFor(allowedMs, sr, n));
  std::int64_t cut = candidate > hi ? hi : candidate < lo ? lo : candidate;

  // Cutting where the wave crosses zero keeps the crossfade from starting on a step.
  cut = clampCut(cut, n);
  for (std::int32_t k = 0; k <= kZeroCrossReach; ++k) {
    if (cut - k > 0 && crossesZeroAt(x, cut - k)) {
      cut -= k;
      break;
    }
    if (cut + k < n && crossesZeroAt(x, cut + k)) {
      cut += k;
      break;
    }
  }
  return static_cast<std::int32_t>(clampCut(cut, n));
}

// The wanted fade, no longer than either side of the cut allows twice over, made even.
std::int32_t crossfadeFrames(std::int32_t split, std::int32_t n, double sr, float fadeMs) {
  std::int64_t fade = framesFor(fadeMs, sr, n);
  fade = std::min(fade, 2 * static_cast<std::int64_t>(split));
  fade = std::min(fade, 2 * (static_cast<std::int64_t>(n) - split));
  fade -= fade % 2;
  return fade > 0 ? static_cast<std::int32_t>(fade) : 0;
}

}  // namespace

HitSplit analyseHitSplit(const float* signal, std::int32_t frames, double sampleRate,
                         const HitSplitSettings& settings) {
  if (signal == nullptr || frames < 1 || !(sampleRate > 0.0) || !std::isfinite(sampleRate))
    return {};
  HitSplit result;
  result.split = frames < kShortSoundFrames ? std::max(1, frames / 2)
                                            : findCut(signal, frames, sampleRate, settings);
  result.fade = crossfadeFrames(result.split, frames, sampleRate, settings.fadeMs);
  return result;
}

void splitWithCrossfade(const float* signal, std::int32_t frames, const HitSplit& cut, float* hit,
                        float* body) noexcept {
  if (signal == nullptr || hit == nullptr || body == nullptr || frames < 1) return;
  // An odd fade is taken one shorter, which keeps to the lengths the caller sized.
  const std::int64_t half = cut.fade / 2;
  const std::int64_t fade = 2 * half;
  const std::int64_t start = static_cast<std::int64_t>(cut.split) - half;
  const std::int64_t end = static_cast<std::int64_t>(cut.split) + half;
  if (half < 0 || start < 0 || end > frames) return;

  for (std::int64_t i = 0; i < start; ++i) hit[i] = signal[i];
  for (std::int64_t k = 0; k < fade; ++k) {
    const std::int64_t i = start + k;
    const float c = 0.5f * std::cos(std::numbers::pi_v<float> * static_cast<float>(k) /
                                    static_cast<float>(fade));
    hit[i] = (0.5f + c) * signal[i];
    body[k] = (0.5f - c) * signal[i];
  }
  for (std::int64_t i = end; i < frames; ++i) body[i - start] = signal[i];
}

}  // namespace tavi::tm
