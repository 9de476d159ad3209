#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/model/model_limits.h"
#include "engine/model/part.h"
#include "engine/model/step.h"
#include "engine/model/track_places.h"
#include "engine/sequencer/step_timing.h"

namespace tavi::tm {

// A hit waiting in the scheduler until its frame comes.
struct PendingStepEvent {
  std::int32_t track = 0;
  const Step* step = nullptr;
  std::uint8_t note = 60;
  float velocity = 0.0f;
  std::uint8_t isTrigger = 0;
  std::int32_t stepIndex = 0;
  std::uint8_t partIndex = 0;
  std::uint64_t seed = 0;
  std::int64_t counter = 0;
  std::int32_t hit = 0;
  double beatTime = 0.0;
};

// Where a queued hit waits: its frame on the scheduler's clock, then the
// order in which it was queued, which settles hits that share a frame.
struct QueuedHit {
  std::int64_t due = 0;
  std::uint64_t order = 0;
  std::uint32_t slot = 0;  // its record in the scheduler's `pending`
};

// One hit of the groove, released at a frame of the current block.
struct StepEvent {
  std::int32_t track = 0;
  const Step* step = nullptr;  // the step record in the engine's project
  std::uint8_t note = 60;
  float velocity = 0.0f;       // 0..1, after accent, retrig curve and randomness
  std::int32_t offset = 0;     // frame within the block
  std::uint8_t isTrigger = 0;  // 0: the step only carries locks and pan
  std::int32_t stepIndex = 0;
  std::uint8_t partIndex = 0;
  std::uint64_t seed = 0;
  std::int64_t counter = 0;    // the track's step counter of the hit's step
  std::int32_t hit = 0;        // retrig hit, 0 for the step's first
  double beatTime = 0.0;       // beats since the last reset, after swing and timing
};

// The most hits a groove can keep waiting at once. A step is queued one of
// its track's steps before it starts, and its retrigs run on to the end of
// the part loop it starts in, never past it. A hit sounds at most 1.3 steps
// later than its place on the step's grid (half a step of micro-timing, half
// a step of timing randomness, 0.3 of a step of swing at 80 %). A part loop
// holds at most 48 steps (16 sixteenths of thirty-second triplets), each of
// at most 32 hits at its own retrig rate (1 to 192 ticks).
//
// A step's grid is laid at the tempo in force when it is queued, and its
// hits keep the frames they were given then: a tempo change moves only the
// steps queued after it. So of a step that started t frames ago, the hits
// still waiting are those lying more than t frames (less 1.3 of its steps)
// into its own grid. At one tempo that leaves a track the hits of its steps
// from less than 1.3 steps back, at most 651. When the tempo moves between
// 40 and 240 bpm, older steps may have been queued slower, up to six times
// as long as the newest, and so still hold hits that a steady tempo would
// have played: with each step's length and retrig rate chosen to keep the
// most hits waiting, worked out step by step back from the newest
// (bench/engine/pending_room_bound.cpp), one track waits on at most 1,106
// (1,104, 1,105 and 1,106 on ever finer grids of step lengths; 1,120 here
// for the grid's sake) and eight tracks on 8,960.
inline constexpr int kMostHitsWaiting = 8 * 1120;

// Room for the queued hits, with ample margin over kMostHitsWaiting. A hit
// past it could only come from a record outside the ranges the program
// keeps: it is dropped and counted in `droppedHits`.
inline constexpr int kPendingCapacity = 16384;
static_assert(kPendingCapacity >= kMostHitsWaiting);

// Turns the groove of the playing part into frame-exact step events on the
// audio thread. The part keeps one clock (the playhead) and every track its
// own, since each track has its own rate and loop length. A step is queued a
// whole step ahead of its nominal time, so swing, micro-timing and timing
// randomness can move a hit earlier as well as later. Queued hits wait in
// order of their frames, so a frame costs the same however many wait. The
// room is taken once, at construction; nothing afterwards allocates except
// appending to the caller's event list, and that only as far as the caller
// allows (scheduleFrames).
struct StepScheduler {
  StepScheduler();

  double sampleRate = 44100.0;
  const Part* part = nullptr;
  double samplesPerStep = 0.0;  // frames per sixteenth note
  double countdown = 0.0;       // frames until the part clock's next step
  std::int64_t counter = 0;
  std::int32_t stepInPart = 0;
  std::array<double, kTracksPerPart> trackCountdown{};
  std::array<std::int64_t, kTracksPerPart> trackCounter{};
  std::array<double, kTracksPerPart> trackStepFrames{};
  std::array<std::uint8_t, kTracksPerPart> trackPrimed{};
  std::uint64_t projectSeed = 0;
  std::uint8_t partIndex = 0;
  std::int64_t frame = 0;  // frames gone through since the last reset: the clock of `QueuedHit::due`
  // The clocks of frame `frame` have run and some of its hits are released;
  // the rest come first in the next call (the caller's room ran out).
  std::uint8_t frameOpen = 0;
  std::vector<PendingStepEvent> pending;  // kPendingCapacity records, in use or free
  std::vector<QueuedHit> queue;           // the first pendingCount: a heap, soonest first
  std::int32_t pendingCount = 0;
  std::vector<std::uint32_t> freeSlots;  // records released since the last reset, free again
  std::int32_t freeCount = 0;
  std::int32_t slotsUsed = 0;     // records below this have been handed out since the last reset
  std::uint64_t queuedHits = 0;   // hits queued since the last reset, which orders them
  std::uint64_t droppedHits = 0;  // hits that found no room (see kPendingCapacity)

  /// Sets the frame rate; anything not positive selects 44100.
  void setSampleRate(double rate) noexcept;
  /// Starts the groove of `newPart` from its beginning with nothing queued.
  void reset(const Part* newPart) noexcept;
  /// Follows a replaced part without touching the clocks or the queue.
  void reloadPart(const Part* newPart) noexcept;
  /// Follows tracks that changed places in the part (`part` already holds
  /// them where they are now): each queued hit plays as the track it was
  /// queued for, with that track's step, or is dropped when its track is
  /// gone, and each track takes its clock along. The part's clock and every
  /// countdown run on untouched, so the groove goes on in time.
  void followTracks(const TrackPlaces& places) noexcept;
  /// Recomputes the frames per step of every track in use from its rate.
  void updateTrackDurations() noexcept;
  /// Queues the hits of the track's counter-th step, due in `delay` frames.
  void emitTrackStep(std::int32_t track, std::int64_t stepCounter, double delay) noexcept;
  /// The part step that started last; the playhead.
  std::int32_t currentStep() const noexcept { return stepInPart; }
  /// Timing of one hit of the playing part.
  StepTiming stepTiming(std::int32_t track, std::int64_t stepCounter, std::int32_t hit) const noexcept;
  /// The track's next sounding hit after the given one; false when none within a loop.
  bool findSlideTarget(std::int32_t track, std::int64_t stepCounter, std::int32_t hit, std::int64_t& outCounter,
                       std::int32_t& outHit) const noexcept;
};

/// Fills `events` with the hits of the next `frames` frames, in frame order.
void scheduleBlock(StepScheduler& scheduler, std::int32_t frames, std::vector<StepEvent>& events);

/// As scheduleBlock, but puts at most `room` events into `events`. Returns the
/// frames it went through: fewer than `frames` when the room ran out, and
/// then `events` may end with hits of the frame that follows them, whose other
/// hits the next call releases first, at its offset 0.
std::int32_t scheduleFrames(StepScheduler& scheduler, std::int32_t frames, std::vector<StepEvent>& events,
                            std::size_t room);

}  // namespace tavi::tm
