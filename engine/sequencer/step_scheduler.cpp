#include "engine/sequencer/step_scheduler.h"

#include <algorithm>
#include <cmath>

namespace tavi::tm {
namespace {

constexpr double kDefaultSampleRate = 44100.0;
constexpr double kDefaultBpm = 120.0;
constexpr double kStepsPerBeat = 4.0;

// Frames per sixteenth note; a tempo that is not a positive number plays at
// the default so the clocks always move forward.
double framesPerSixteenth(const Part* part, double sampleRate) noexcept {
  const double bpm = part != nullptr && part->bpm > 0.0f && std::isfinite(part->bpm) ? part->bpm : kDefaultBpm;
  return 60.0 / bpm / kStepsPerBeat * sampleRate;
}

// Step length of each rate as a fraction of a sixteenth.
struct RateRatio {
  double num;
  double den;
};
constexpr RateRatio kRateRatios[] = {{2, 1}, {1, 1}, {1, 2}, {4, 3}, {2, 3}, {1, 3}};

RateRatio rateRatio(std::uint8_t rate) noexcept {
  return rate < std::size(kRateRatios) ? kRateRatios[rate] : RateRatio{1, 1};
}

int tracksInUse(const Part& part) noexcept {
  return std::min<int>(part.numTracks, static_cast<int>(kTracksPerPart));
}

// Moves every queued event one frame on; those due now go to `events` with
// their frame, keeping the order in which they were queued. A track's mute is
// looked at here, when its hit comes due, not when the hit was queued a step
// earlier: a mute or solo acts on the very next hit, a pause in between
// included, and a track unmuted before its hit's time plays it.
void releaseDueEvents(StepScheduler& s, std::int32_t frame, std::vector<StepEvent>& events) {
  int kept = 0;
  for (int i = 0; i < s.pendingCount; ++i) {
    PendingStepEvent& p = s.pending[static_cast<std::size_t>(i)];
    if (p.delay < 0.5) {
      if (isTrackMuted(*s.part, p.track)) continue;
      events.push_back(StepEvent{p.track, p.step, p.note, p.velocity, frame, p.isTrigger, p.stepIndex, p.partIndex,
                                 p.seed, p.counter, p.hit, p.beatTime});
    } else {
      p.delay -= 1.0;
      if (kept != i) s.pending[static_cast<std::size_t>(kept)] = p;
      ++kept;
    }
  }
  s.pendingCount = kept;
}

// How many of the next `limit` frames pass with nothing to do: no clock
// reaching its next step and no queued event coming due. Those frames only
// count the clocks and delays down, which one subtraction each does exactly
// as well as one per frame (the values are whole frames apart and far below
// where a double loses whole numbers).
std::int32_t quietFrames(const StepScheduler& s, int tracks, std::int32_t limit) noexcept {
  double quiet = std::ceil(s.countdown);  // a clock acts on the frame where it is at or below 0
  for (int t = 0; t < tracks; ++t) quiet = std::min(quiet, std::ceil(s.trackCountdown[static_cast<std::size_t>(t)]));
  for (int i = 0; i < s.pendingCount; ++i) {
    // An event goes out on the frame where its delay is below a half.
    quiet = std::min(quiet, std::floor(s.pending[static_cast<std::size_t>(i)].delay - 0.5) + 1.0);
  }
  if (!(quiet > 0.0)) return 0;
  return quiet < static_cast<double>(limit) ? static_cast<std::int32_t>(quiet) : limit;
}

void countDown(StepScheduler& s, int tracks, std::int32_t frames) noexcept {
  const auto k = static_cast<double>(frames);
  s.countdown -= k;
  for (int t = 0; t < tracks; ++t) s.trackCountdown[static_cast<std::size_t>(t)] -= k;
  for (int i = 0; i < s.pendingCount; ++i) s.pending[static_cast<std::size_t>(i)].delay -= k;
}

}  // namespace

void StepScheduler::setSampleRate(double rate) noexcept {
  sampleRate = rate > 0.0 ? rate : kDefaultSampleRate;
}

void StepScheduler::reset(const Part* newPart) noexcept {
  part = newPart;
  partIndex = 0;
  countdown = 0.0;
  counter = 0;
  stepInPart = 0;
  pendingCount = 0;
  samplesPerStep = framesPerSixteenth(part, sampleRate);
  trackCountdown.fill(0.0);
  trackCounter.fill(0);
  trackPrimed.fill(0);
  updateTrackDurations();
}

void StepScheduler::reloadPart(const Part* newPart) noexcept {
  part = newPart;
  samplesPerStep = framesPerSixteenth(part, sampleRate);
  updateTrackDurations();
}

void StepScheduler::updateTrackDurations() noexcept {
  if (part == nullptr) return;
  const int n = tracksInUse(*part);
  for (int t = 0; t < n; ++t) {
    const RateRatio r = rateRatio(part->tracks[static_cast<std::size_t>(t)].rate);
    trackStepFrames[static_cast<std::size_t>(t)] = r.num * samplesPerStep / r.den;
  }
}

void StepScheduler::emitTrackStep(std::int32_t t, std::int64_t stepCounter, double delay) noexcept {
  if (part == nullptr || t < 0 || t >= static_cast<int>(kTracksPerPart)) return;
  const Track& track = part->tracks[static_cast<std::size_t>(t)];
  const int length = trackLoopLength(track);
  // A muted track's hits are queued all the same and dropped when they come
  // due, if it is muted then (releaseDueEvents).
  if (length == 0) return;

  const auto stepIndex = static_cast<std::int32_t>(stepCounter % length);
  const Step& step = track.steps[static_cast<std::size_t>(stepIndex)];
  if (step.on == 0 || step.muted != 0) return;

  const double nominal = static_cast<double>(stepCounter) * stepBeatsForRate(track.rate);
  const int hits = step.retrigCount > 1 ? step.retrigCount : 1;
  const bool trigger = step.velocity != 0;
  const double framesPerBeat = samplesPerStep * kStepsPerBeat;

  for (int h = 0; h < hits && pendingCount < kMaxPendingEvents; ++h) {
    const StepTiming timing = timeStepHit(part, projectSeed, t, stepCounter, h, TrackMute::Ignored);
    if (trigger && timing.valid == 0) continue;
    const double due = framesPerBeat * (timing.beat - nominal) + delay;
    pending[static_cast<std::size_t>(pendingCount++)] =
        PendingStepEvent{t, &step, step.note, timing.velocity, due > 0.0 ? due : 0.0,
                         static_cast<std::uint8_t>(trigger ? 1 : 0), stepIndex, partIndex, timing.seed,
                         stepCounter, h, timing.beat};
    // A step without velocity only carries its locks and pan: one event.
    if (!trigger) break;
  }
}

StepTiming StepScheduler::stepTiming(std::int32_t t, std::int64_t stepCounter, std::int32_t hit) const noexcept {
  return timeStepHit(part, projectSeed, t, stepCounter, hit);
}

bool StepScheduler::findSlideTarget(std::int32_t t, std::int64_t stepCounter, std::int32_t hit,
                                    std::int64_t& outCounter, std::int32_t& outHit) const noexcept {
  return nextSoundingHit(part, projectSeed, t, stepCounter, hit, outCounter, outHit);
}

void scheduleBlock(StepScheduler& s, std::int32_t frames, std::vector<StepEvent>& events) {
  events.clear();
  if (s.part == nullptr) return;
  s.updateTrackDurations();  // a changed rate or tempo applies from this block on
  if (frames < 1) return;

  const Part& part = *s.part;
  const int n = tracksInUse(part);
  for (std::int32_t f = 0; f < frames; ++f) {
    if (const std::int32_t quiet = quietFrames(s, n, frames - f); quiet > 0) {
      countDown(s, n, quiet);
      f += quiet - 1;
      continue;
    }
    if (s.countdown <= 0.0) {
      if (part.length != 0) s.stepInPart = static_cast<std::int32_t>(s.counter % part.length);
      s.countdown += s.samplesPerStep;
      s.counter += 1;
    }

    // Every track in use keeps its clock running, a track of length 0 too
    // (it only queues nothing): a clock that stood still would fall behind
    // and then fire one step per frame to catch up once the track plays.
    for (int t = 0; t < n; ++t) {
      const auto i = static_cast<std::size_t>(t);
      if (s.trackCountdown[i] > 0.0) continue;
      if (s.trackPrimed[i] == 0) {
        s.emitTrackStep(t, s.trackCounter[i], s.trackCountdown[i]);  // step 0 after a reset plays now
        s.trackPrimed[i] = 1;
      }
      s.emitTrackStep(t, s.trackCounter[i] + 1, s.trackStepFrames[i] + s.trackCountdown[i]);
      s.trackCountdown[i] += s.trackStepFrames[i];
      s.trackCounter[i] += 1;
    }

    releaseDueEvents(s, f, events);

    s.countdown -= 1.0;
    for (int t = 0; t < n; ++t) s.trackCountdown[static_cast<std::size_t>(t)] -= 1.0;
  }
}

}  // namespace tavi::tm
