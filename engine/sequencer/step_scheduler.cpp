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

// The queue is a heap with the soonest hit on top; among hits of one frame
// the one queued first.
bool comesLater(const QueuedHit& a, const QueuedHit& b) noexcept {
  return a.due != b.due ? a.due > b.due : a.order > b.order;
}

// Frames from now until a hit queued `delay` frames ahead goes out: the
// first frame on which what is left of the delay is below a half. Delays are
// far below where a double loses whole numbers, so this is exactly where
// counting the delay down frame by frame would release it.
std::int64_t framesUntilDue(double delay) noexcept {
  constexpr double never = 1.0e15;  // longer than any groove plays
  if (!(delay >= 0.5)) return 0;
  if (!(delay < never)) return static_cast<std::int64_t>(never);
  return static_cast<std::int64_t>(std::floor(delay - 0.5)) + 1;
}

// Releases the hits due on the current frame into `events`, at offset
// `frame` of the call, in the order they were queued, while `events` has
// room. A track's mute is looked at here, when its hit comes due, not when
// the hit was queued a step earlier: a mute or solo acts on the very next
// hit, a pause in between included, and a track unmuted before its hit's
// time plays it. False when the room ran out with hits of the frame still
// waiting.
bool releaseDueEvents(StepScheduler& s, std::int32_t frame, std::vector<StepEvent>& events, std::size_t room) {
  while (s.pendingCount > 0 && s.queue.front().due <= s.frame) {
    const QueuedHit top = s.queue.front();
    const PendingStepEvent& p = s.pending[top.slot];
    const bool muted = isTrackMuted(*s.part, p.track);
    if (!muted && events.size() >= room) return false;
    if (!muted) {
      events.push_back(StepEvent{p.track, p.step, p.note, p.velocity, frame, p.isTrigger, p.stepIndex, p.partIndex,
                                 p.seed, p.counter, p.hit, p.beatTime});
    }
    std::pop_heap(s.queue.begin(), s.queue.begin() + s.pendingCount, comesLater);
    --s.pendingCount;
    s.freeSlots[static_cast<std::size_t>(s.freeCount++)] = top.slot;
  }
  return true;
}

// Puts a hit in a free record and into the queue, due on frame `due`.
void queueHit(StepScheduler& s, std::int64_t due, const PendingStepEvent& hit) noexcept {
  std::uint32_t slot = 0;
  if (s.freeCount > 0) {
    slot = s.freeSlots[static_cast<std::size_t>(--s.freeCount)];
  } else if (s.slotsUsed < kPendingCapacity) {
    slot = static_cast<std::uint32_t>(s.slotsUsed++);
  } else {
    ++s.droppedHits;
    return;
  }
  s.pending[slot] = hit;
  s.queue[static_cast<std::size_t>(s.pendingCount++)] = QueuedHit{due, s.queuedHits++, slot};
  std::push_heap(s.queue.begin(), s.queue.begin() + s.pendingCount, comesLater);
}

// How many of the next `limit` frames pass with nothing to do: no clock
// reaching its next step and no queued hit coming due. Those frames only
// count the clocks down, which one subtraction each does exactly as well as
// one per frame (the values are whole frames apart and far below where a
// double loses whole numbers).
std::int32_t quietFrames(const StepScheduler& s, int tracks, std::int32_t limit) noexcept {
  double quiet = std::ceil(s.countdown);  // a clock acts on the frame where it is at or below 0
  for (int t = 0; t < tracks; ++t) quiet = std::min(quiet, std::ceil(s.trackCountdown[static_cast<std::size_t>(t)]));
  if (s.pendingCount > 0) quiet = std::min(quiet, static_cast<double>(s.queue.front().due - s.frame));
  if (!(quiet > 0.0)) return 0;
  return quiet < static_cast<double>(limit) ? static_cast<std::int32_t>(quiet) : limit;
}

void countDown(StepScheduler& s, int tracks, std::int32_t frames) noexcept {
  const auto k = static_cast<double>(frames);
  s.countdown -= k;
  for (int t = 0; t < tracks; ++t) s.trackCountdown[static_cast<std::size_t>(t)] -= k;
  s.frame += frames;
}

// Starts the steps whose clocks have run out on the current frame, the part's
// and every track's, queueing each track's next step.
void runClocks(StepScheduler& s, const Part& part, int tracks) noexcept {
  if (s.countdown <= 0.0) {
    if (part.length != 0) s.stepInPart = static_cast<std::int32_t>(s.counter % part.length);
    s.countdown += s.samplesPerStep;
    s.counter += 1;
  }
  // Every track in use keeps its clock running, a track of length 0 too
  // (it only queues nothing): a clock that stood still would fall behind
  // and then fire one step per frame to catch up once the track plays.
  for (int t = 0; t < tracks; ++t) {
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
}

}  // namespace

StepScheduler::StepScheduler()
    : pending(kPendingCapacity), queue(kPendingCapacity), freeSlots(kPendingCapacity) {}

void StepScheduler::setSampleRate(double rate) noexcept {
  sampleRate = rate > 0.0 ? rate : kDefaultSampleRate;
}

void StepScheduler::reset(const Part* newPart) noexcept {
  part = newPart;
  partIndex = 0;
  countdown = 0.0;
  counter = 0;
  stepInPart = 0;
  frame = 0;
  frameOpen = 0;
  pendingCount = 0;
  freeCount = 0;
  slotsUsed = 0;
  queuedHits = 0;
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

void StepScheduler::followTracks(const TrackPlaces& places) noexcept {
  if (places.unchanged()) return;
  // A clock goes where its track went; a place no track came to keeps its
  // own, as a place that comes into use again does.
  const auto moveAlong = [&places](auto& perTrack) {
    const auto before = perTrack;
    for (std::size_t t = 0; t < before.size(); ++t) {
      if (places.to[t] != kTrackGone) perTrack[static_cast<std::size_t>(places.to[t])] = before[t];
    }
  };
  moveAlong(trackCountdown);
  moveAlong(trackCounter);
  moveAlong(trackStepFrames);
  moveAlong(trackPrimed);

  // Only the waiting hits are walked; their frames and order stay, so the
  // queue is a heap again once the dropped ones are out.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < pendingCount; ++i) {
    const QueuedHit queued = queue[static_cast<std::size_t>(i)];
    PendingStepEvent& hit = pending[queued.slot];
    const std::int8_t to = places.to[static_cast<std::size_t>(hit.track)];
    if (to == kTrackGone || part == nullptr) {
      freeSlots[static_cast<std::size_t>(freeCount++)] = queued.slot;
      continue;
    }
    hit.track = to;
    hit.step = &part->tracks[static_cast<std::size_t>(to)].steps[static_cast<std::size_t>(hit.stepIndex)];
    queue[static_cast<std::size_t>(kept++)] = queued;
  }
  if (kept != pendingCount) {
    pendingCount = kept;
    std::make_heap(queue.begin(), queue.begin() + pendingCount, comesLater);
  }

  // A place's clock ran at the rate of the track that stood there, and had
  // queued that track's next step. A track new to the place takes the
  // groove's time instead: its clock stands where one of its rate would
  // stand had it played since the start, and its next step is queued now,
  // so it plays from that step on, in time with the others.
  if (part == nullptr || places.newcomers == 0) return;
  updateTrackDurations();
  const double sixteenths =
      static_cast<double>(counter) - (samplesPerStep > 0.0 ? countdown / samplesPerStep : 0.0);
  for (int t = 0; t < tracksInUse(*part); ++t) {
    if ((places.newcomers >> t & 1u) == 0) continue;
    const auto i = static_cast<std::size_t>(t);
    const RateRatio r = rateRatio(part->tracks[i].rate);
    const double steps = std::max(sixteenths * r.den / r.num, 0.0);
    const double next = std::ceil(steps - 1e-9);
    trackCounter[i] = static_cast<std::int64_t>(next);
    trackCountdown[i] = (next - steps) * trackStepFrames[i];
    trackPrimed[i] = 1;
    emitTrackStep(t, trackCounter[i], trackCountdown[i]);
  }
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

  for (int h = 0; h < hits; ++h) {
    const StepTiming timing = timeStepHit(part, projectSeed, t, stepCounter, h, TrackMute::Ignored);
    if (trigger && timing.valid == 0) continue;
    const double due = framesPerBeat * (timing.beat - nominal) + delay;
    queueHit(*this, frame + framesUntilDue(due > 0.0 ? due : 0.0),
             PendingStepEvent{t, &step, step.note, timing.velocity, static_cast<std::uint8_t>(trigger ? 1 : 0),
                              stepIndex, partIndex, timing.seed, stepCounter, h, timing.beat});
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
  scheduleFrames(s, frames, events, events.max_size());
}

std::int32_t scheduleFrames(StepScheduler& s, std::int32_t frames, std::vector<StepEvent>& events, std::size_t room) {
  events.clear();
  if (s.part == nullptr) return std::max(frames, 0);  // nothing plays in them
  s.updateTrackDurations();  // a changed rate or tempo applies from this block on
  if (frames < 1) return 0;

  const Part& part = *s.part;
  const int n = tracksInUse(part);
  for (std::int32_t f = 0; f < frames; ++f) {
    if (s.frameOpen == 0) {
      if (const std::int32_t quiet = quietFrames(s, n, frames - f); quiet > 0) {
        countDown(s, n, quiet);
        f += quiet - 1;
        continue;
      }
      runClocks(s, part, n);
      s.frameOpen = 1;
    }
    if (!releaseDueEvents(s, f, events, room)) return f;
    s.frameOpen = 0;
    countDown(s, n, 1);
  }
  return frames;
}

}  // namespace tavi::tm
