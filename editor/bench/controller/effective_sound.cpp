// The sound the bench shows and plays: the current track's sound as the
// selected hit plays it, a half of it, and the auditions of both.
#include "editor/bench/controller/effective_sound.h"

#include <algorithm>

#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"

namespace tavi {
namespace {

// Works out which sound the bench is really dealing with. effectiveSound picks the current track's
// sound and, if the current step is on, has applyStepLocks write that step's locks over a copy.
// The audition methods pass the result on with the step's velocity and the track's gain, and
// auditionHalf first narrows it with halfSound. The project's own sounds are never changed here.
constexpr int kStepsPerTrack = 16;
constexpr int kLastSound = 7;

// Out-of-range indices are pulled to the nearest sound, -1 to 0 and 9 to 7. The reference points
// into the part, so callers that edit must copy first.
const tm::Sound& partSound(const tm::Part& part, int soundIndex) {
  return part.sounds[static_cast<std::size_t>(std::clamp(soundIndex, 0, kLastSound))];
}

void zeroById(tm::Sound& sound, const char* id) {
  const int index = tm::paramIndexById(sound.machine, id);
  if (index >= 0 && index < static_cast<int>(sound.params.size())) sound.params[static_cast<std::size_t>(index)] = 0.0f;
}

}  // namespace

tm::Sound applyStepLocks(const tm::Part& part, int soundIndex, const tm::Step& step) {
  tm::Sound sound = partSound(part, soundIndex);
  const int locks = std::min<int>(step.lockCount, static_cast<int>(step.locks.size()));
  // Locks are written in order, so a later one for the same parameter wins; one whose parameter
  // lies past the array is skipped.
  for (int i = 0; i < locks; ++i) {
    const tm::StepLock& lock = step.locks[static_cast<std::size_t>(i)];
    if (lock.param < sound.params.size()) sound.params[lock.param] = lock.value;
  }
  return sound;
}

tm::Sound halfSound(const tm::Sound& sound, int half) {
  tm::Sound out = sound;
  zeroById(out, "voice_rev");
  // Each half other than the chosen one loses its type: half 1 zeroes exc1_type and res_type and
  // keeps exc2_type.
  if (half != 0) zeroById(out, "exc1_type");
  if (half != 1) zeroById(out, "exc2_type");
  if (half != 2) zeroById(out, "res_type");
  return out;
}

tm::Sound BenchController::effectiveSound(const tm::Part& part, int track) const {
  const int step = context_->currentStep();
  if (track < 0 || track >= static_cast<int>(part.tracks.size())) return partSound(part, 0);
  const tm::Track& t = part.tracks[static_cast<std::size_t>(track)];
  // A step that is off contributes no locks, even while it is the current one.
  if (step >= 0 && step < kStepsPerTrack && t.steps[static_cast<std::size_t>(step)].on != 0)
    return applyStepLocks(part, t.soundIndex, t.steps[static_cast<std::size_t>(step)]);
  return partSound(part, t.soundIndex);
}

float BenchController::trackGain() const {
  const int track = context_->currentTrack();
  const tm::Part& part = context_->project().part;
  if (track < 0 || track >= static_cast<int>(part.tracks.size())) return 1.0f;
  return part.tracks[static_cast<std::size_t>(track)].gain;
}

float BenchController::auditionVelocity() const {
  const int step = context_->currentStep();
  const int track = context_->currentTrack();
  const tm::Part& part = context_->project().part;
  if (step < 0 || step >= kStepsPerTrack || track < 0 || track >= static_cast<int>(part.tracks.size())) return 1.0f;
  const tm::Step& s = part.tracks[static_cast<std::size_t>(track)].steps[static_cast<std::size_t>(step)];
  // A step that is off or has velocity 0 is auditioned at full level, so it can still be heard;
  // velocity 64 gives about 0.504.
  if (s.on == 0 || s.velocity == 0) return 1.0f;
  return static_cast<float>(s.velocity) / 127.0f;
}

void BenchController::auditionSound() {
  const int track = context_->currentTrack();
  if (context_->currentSound() < 0 || track < 0 || track > kLastSound) return;
  context_->audition(effectiveSound(context_->project().part, track), auditionVelocity(), trackGain());
}

void BenchController::auditionHalf(int half) {
  const int track = context_->currentTrack();
  if (track < 0 || track > kLastSound) return;
  context_->audition(halfSound(effectiveSound(context_->project().part, track), half), auditionVelocity(), trackGain());
}

}  // namespace tavi
