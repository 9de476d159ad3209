// The voice's modulation sources: two LFOs (row 2), two modulation envelopes
// (row 5), the glide of the per-note offsets (row 1), seeded random offsets
// (row 4) and velocity routes (row 6). Everything advances at the control rate.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/dsp/core/chain_params.h"
#include "engine/dsp/core/tempo_division.h"
#include "engine/dsp/maths/float_lanes.h"
#include "engine/dsp/maths/xorshift32.h"
#include "engine/dsp/voice/voice.h"

namespace tavi::tm {

namespace {

constexpr float lfoDepthScale = 0.5f;  // an LFO swings depth x range peak to peak
constexpr float modEnvFloor = 1e-4f;   // -80 dB: the decay has died away
constexpr float minimumDecaySeconds = 0.0001f;

// Rate in Hz of an LFO synced to `division` at `bpm`: one cycle per division.
double syncedHz(std::uint8_t division, double bpm) noexcept {
  // A period that is not positive gives 0 Hz, so the LFO stands still instead of dividing by zero;
  // a period of 0.25 s gives 4 Hz.
  const double period = tempoDivisionSeconds(division, bpm);
  return period > 0.0 ? 1.0 / period : 0.0;
}

// Random draw of a new step of the random shape, uniform in [-1, 1).
float nextRandomStep(std::uint32_t& state) noexcept {
  constexpr float unit = 1.0f / 8388608.0f;  // 2^-23
  // The shift leaves 24 bits, which a float holds exactly: 0 maps to -1, 8388608 to 0, and the
  // largest draw stays just below 1.
  return static_cast<float>(xorshift32(state) >> 8) * unit - 1.0f;
}

std::uint64_t fnv1a64(const char* text) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char* c = text; *c != '\0'; ++c) {
    // Without the unsigned cast, bytes above 127 would hash differently where char is signed.
    h ^= static_cast<unsigned char>(*c);
    h *= 0x100000001b3ull;
  }
  return h;
}

std::uint64_t mix64(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Uniform in [0, 1), fixed by the parameter's id and the note's seed alone, so
// a replayed groove varies the same way and two parameters vary independently.
double seededUnit(const char* id, std::uint64_t seed) noexcept {
  constexpr std::uint64_t golden = 0x9e3779b97f4a7c15ull;
  // The added constant keeps a zero input from staying zero through mix64. The id is mixed before
  // the seed enters, so related seeds and similar ids do not line up.
  const std::uint64_t r1 = mix64(fnv1a64(id) + golden);
  const std::uint64_t r2 = mix64((r1 ^ seed) + golden);
  const std::uint64_t r3 = mix64(r2 + golden);
  // The top 53 bits fit a double exactly, so the result cannot round up to 1.
  return static_cast<double>(r3 >> 11) * 0x1.0p-53;
}

// Sets a row of 64 slots to 0 in sixteen vector stores: written as a fill,
// it becomes a string store whose start-up alone costs more than the row.
void clearRow(float* row) noexcept {
  static_assert(ParamLayers::slotCount % 4 == 0);
  const FloatLanes zero = {};
#pragma GCC unroll 16
  for (int p = 0; p < ParamLayers::slotCount; p += 4) std::memcpy(row + p, &zero, sizeof zero);
}

}  // namespace

float Voice::destinationRange(std::uint32_t p) const noexcept {
  const ParamInfo* info = slotInfo(p);
  return info != nullptr ? info->maxValue - info->minValue : 1.0f;
}

void Voice::setLfo(int i, const TrackLfo& t) noexcept {
  if (i < 0 || i >= static_cast<int>(lfos.size())) return;
  VoiceLfo& lfo = lfos[i];
  lfo.on = t.on;
  lfo.dest = t.dest;
  lfo.shape = t.shape;
  lfo.trigMode = t.trig;
  lfo.sync = t.sync;
  lfo.division = t.rateDiv;
  const double hz = lfo.sync != 0 ? syncedHz(lfo.division, tempo) : t.rate;
  lfo.rate = hz > 0.0 ? hz / sampleRate : 0.0;
  // The depth is fixed here from the current machine's range. Shapes run from -1 to 1, so the half
  // makes depth 1 on a range of 100 swing by 50 either way.
  lfo.depth = t.depth * destinationRange(t.dest) * lfoDepthScale;
  // Copying a setting in restarts the cycle and revives an ended one shot, while the random
  // generator carries on from its state.
  lfo.phase = 0.0;
  lfo.running = 1;
  lfo.randomValue = 0.0f;
}

void Voice::setModEnv(int i, const TrackModEnv& t) noexcept {
  if (i < 0 || i >= static_cast<int>(modEnvs.size())) return;
  VoiceModEnv& env = modEnvs[i];
  env.on = t.on;
  env.dest = t.dest;
  env.attack = t.attack;
  env.hold = t.hold;
  env.decay = t.decay;
  env.sync = t.sync;
  env.attackDivision = t.atkDiv;
  env.decayDivision = t.decDiv;
  // Not halved as for the LFOs: the envelope level runs from 0 to 1, so depth 1 reaches the full
  // range in one direction.
  env.depth = t.depth * destinationRange(t.dest);
  // Row 5 sums the value of every envelope that is on, even a stopped one, so an old value would
  // come back if the envelope were switched on again.
  if (env.on == 0) env.value = 0.0f;
}

void Voice::syncLfoRatesToTempo() noexcept {
  if (!(sampleRate > 0.0)) return;
  for (VoiceLfo& lfo : lfos) {
    // Only the rate changes; the phase stays, so a tempo change does not make the LFO jump.
    if (lfo.on != 0 && lfo.sync != 0) lfo.rate = syncedHz(lfo.division, tempo) / sampleRate;
  }
}

bool Voice::hasActiveLfo() const noexcept {
  return std::any_of(lfos.begin(), lfos.end(), [](const VoiceLfo& l) { return l.on != 0; });
}

bool Voice::hasActiveModEnv() const noexcept {
  return std::any_of(modEnvs.begin(), modEnvs.end(), [](const VoiceModEnv& e) { return e.on != 0 && e.running != 0; });
}

void Voice::advanceLfos(int samples) noexcept {
  stepLfos(samples);
  applyLfos();
}

void Voice::stepLfos(int samples) noexcept { stepLfosOver(samples, 0, 1); }

void Voice::stepLfosOver(int first, int each, int steps) noexcept {
  for (VoiceLfo& lfo : lfos) {
    if (lfo.on == 0 || lfo.running == 0) continue;
    // Each LFO moves on by itself; its state in locals over the steps.
    double phase = lfo.phase;
    // End phase of a one shot; 0 marks the modes that cycle without end.
    const double end = lfo.trigMode == 3 ? 1.0 : (lfo.trigMode == 4 ? 0.5 : 0.0);
    for (int i = 0; i < steps; ++i) {
      const double old = phase;
      // The increments are added one step at a time, not multiplied out, so rounding and random
      // draws match separate calls.
      const double now = old + (i == 0 ? first : each) * lfo.rate;
      phase = now;
      // Tested before the phase is wrapped, since the wrap would hide the crossing: 0.95 plus 0.1
      // gives 1.05, whose floor rises from 0 to 1. One step draws at most once, however many
      // cycles it spans.
      if (lfo.shape == 5 && std::floor(now) > std::floor(old)) lfo.randomValue = nextRandomStep(lfo.rngState);
      if (end > 0.0) {
        if (now >= end) {
          // The phase rests exactly on the end, and applyLfos goes on adding the shape's value
          // there: a saw up in mode 3 stays at its full depth.
          phase = end;
          lfo.running = 0;
          break;
        }
      } else if (!(now >= 0.0 && now < 1.0)) {
        // Within the cycle the phase is its own fraction.
        phase = now - std::floor(now);
      }
    }
    lfo.phase = phase;
  }
}

void Voice::applyLfos() noexcept {
  float* row = params.rows[2];
  // Only the slots the LFOs ever wrote can hold anything.
  for (std::uint64_t bits = lfoSlots; bits != 0; bits &= bits - 1) row[std::countr_zero(bits)] = 0.0f;
  for (const VoiceLfo& lfo : lfos) {
    if (lfo.on == 0 || lfo.dest >= static_cast<std::uint32_t>(slotCount)) continue;
    lfoSlots |= std::uint64_t{1} << lfo.dest;
    // Added, so two LFOs on one slot sum. The held value already contains the depth and must not
    // be scaled again.
    row[lfo.dest] += lfo.trigMode == 2 ? lfo.held : lfoShape(lfo.shape, lfo.phase, lfo.randomValue) * lfo.depth;
  }
}

void Voice::retriggerLfos() noexcept {
  for (VoiceLfo& lfo : lfos) {
    if (lfo.on == 0) continue;
    switch (lfo.trigMode) {
      case 1:
      case 3:
      case 4:
        lfo.phase = 0.0;
        lfo.running = 1;
        break;
      case 2:
        // In this mode the phase keeps running between notes, so each note freezes whatever point
        // the cycle has reached.
        lfo.held = lfoShape(lfo.shape, lfo.phase, lfo.randomValue) * lfo.depth;
        break;
      default:
        break;
    }
  }
  applyLfos();
}

void Voice::evaluateModEnvs(int samples) noexcept {
  for (VoiceModEnv& env : modEnvs) {
    if (env.on == 0 || env.running == 0) continue;
    double attack = env.attack;
    double decay = env.decay;
    if (env.sync != 0) {
      // Read on every evaluation, so a tempo change moves the stages of a sounding note. The hold
      // stays in seconds even when synced.
      attack = tempoDivisionSeconds(env.attackDivision, tempo);
      decay = tempoDivisionSeconds(env.decayDivision, tempo);
    }
    env.counter += samples;
    const auto a = static_cast<std::int64_t>(std::max(attack, 0.0) * sampleRate);
    const auto h = a + static_cast<std::int64_t>(std::max(static_cast<double>(env.hold), 0.0) * sampleRate);
    float level = 1.0f;
    // With no attack a is 0 and this branch is not taken, which also avoids a division by zero. An
    // attack of 0.01 s at 44100 Hz gives a = 441, so sample 220 is at about 0.5.
    if (env.counter < a) {
      level = static_cast<float>(static_cast<double>(env.counter) / static_cast<double>(a));
    } else if (env.counter >= h) {
      // The per-sample decay factor raised to the samples since the hold, in one exp.
      const double decaySamples = std::max(decay, static_cast<double>(minimumDecaySeconds)) * sampleRate;
      level = static_cast<float>(std::exp(-static_cast<double>(env.counter - h) / decaySamples));
      if (level < modEnvFloor) {
        // The zero must go into the row in this same pass: once no envelope runs,
        // advanceModulation no longer rebuilds row 5.
        level = 0.0f;
        env.running = 0;
      }
    }
    env.value = level * env.depth;
  }
  float* row = params.rows[5];
  clearRow(row);
  for (const VoiceModEnv& env : modEnvs) {
    if (env.on != 0 && env.dest < static_cast<std::uint32_t>(slotCount)) row[env.dest] += env.value;
  }
}

void Voice::advanceModEnvs(int samples) noexcept { evaluateModEnvs(samples); }

void Voice::retriggerModEnvs() noexcept {
  for (VoiceModEnv& env : modEnvs) {
    if (env.on == 0) continue;
    env.counter = 0;
    env.running = 1;
  }
  // Evaluating at sample 0 puts the start level in the row at once: 0 with an attack, full depth
  // without attack.
  evaluateModEnvs(0);
}

void Voice::advanceGlide(int samples) noexcept {
  if (glideActive == 0) return;
  const int k = std::min(samples, static_cast<int>(glideRemaining));
  // The share of the remaining distance, which makes the path linear: with 32 samples left a step
  // of 8 moves a quarter, the next one a third of what is left. glideRemaining is at least 1 while
  // a glide is active.
  const float t = static_cast<float>(k) / static_cast<float>(glideRemaining);
  float* row = params.rows[1];
  for (int p = 0; p < slotCount; ++p) row[p] += (glideTarget[p] - row[p]) * t;
  glideRemaining -= k;
  if (glideRemaining < 1) {
    // Lands on the exact targets, whatever rounding the steps gathered.
    std::copy(glideTarget.begin(), glideTarget.end(), row);
    glideActive = 0;
  }
}

void Voice::setNoteOffsets(const float values[slotCount], int glideSamples) noexcept {
  if (glideSamples > 1) {
    // Row 1 is not touched here, so the glide starts from the current offsets, even in the middle
    // of an earlier glide.
    std::copy(values, values + slotCount, glideTarget.begin());
    glideRemaining = glideSamples;
    glideActive = 1;
  } else {
    std::copy(values, values + slotCount, params.rows[1]);
    glideActive = 0;
  }
}

bool Voice::advanceModulation(int samples, bool lfoRow) noexcept {
  if (samples <= 0) return false;
  if (glideActive != 0) advanceGlide(samples);
  const bool lfosMove = hasActiveLfo();
  if (lfosMove) {
    stepLfos(samples);
    if (lfoRow) applyLfos();
  }
  if (hasActiveModEnv()) advanceModEnvs(samples);
  // After a call with lfoRow false, true tells the caller that row 2 is out of date until
  // applyLfos runs.
  return lfosMove;
}

bool Voice::flushPendingModulation(bool lfoRow) noexcept {
  const bool lfosMoved = advanceModulation(static_cast<int>(pendingSamples), lfoRow);
  // Cleared so that the same samples are not applied twice.
  pendingSamples = 0;
  return lfosMoved;
}

void Voice::applyRandomOffsets(const ParamRand* step, int stepCount, std::uint64_t seed, const ParamRand* track,
                               int trackCount) noexcept {
  float* row = params.rows[4];
  clearRow(row);
  const auto apply = [&](const ParamRand* list, int count) {
    for (int i = 0; list != nullptr && i < count; ++i) {
      const ParamInfo* info = slotInfo(list[i].param);
      if (info == nullptr || !(list[i].depth > 0.0f)) continue;
      const double u = seededUnit(info->id, seed);
      // Centred on 0: u = 0.75 with depth 0.4 on a range of 100 gives 10, out of at most 20 either
      // way.
      row[list[i].param] =
          static_cast<float>((2.0 * u - 1.0) * list[i].depth * (info->maxValue - info->minValue) * 0.5);
    }
  };
  // The track goes first because entries overwrite the slot rather than add. A step entry without
  // positive depth is skipped, so the track's offset stays.
  apply(track, trackCount);
  apply(step, stepCount);
}

void Voice::applyVelocityRoutes(float noteVelocity, const VelocityDest* routes, int count) noexcept {
  float* row = params.rows[6];
  clearRow(row);
  for (int i = 0; routes != nullptr && i < count; ++i) {
    const VelocityDest& route = routes[i];
    if (route.param >= slotCount || route.depth == 0.0f) continue;
    // Assigned, not added: of two routes to one slot the later wins. Velocity 0.5 at depth 0.5 on
    // a range of 100 gives 25.
    row[route.param] = noteVelocity * route.depth * destinationRange(route.param);
  }
}

}  // namespace tavi::tm
