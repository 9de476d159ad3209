#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/model/model_limits.h"
#include "engine/model/part.h"
#include "engine/model/step.h"
#include "engine/sequencer/step_timing.h"

namespace tavi::tm {

// A hit waiting in the scheduler until its frame comes.
struct PendingStepEvent {
  std::int32_t track = 0;
  const Step* step = nullptr;
  std::uint8_t note = 60;
  float velocity = 0.0f;
  double delay = 0.0;         // frames until due
  std::uint8_t isTrigger = 0;
  std::int32_t stepIndex = 0;
  std::uint8_t partIndex = 0;
  std::uint64_t seed = 0;
  std::int64_t counter = 0;
  std::int32_t hit = 0;
  double beatTime = 0.0;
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

inline constexpr int kMaxPendingEvents = 128;

// Turns the groove of the playing part into frame-exact step events on the
// audio thread. The part keeps one clock (the playhead) and every track its
// own, since each track has its own rate and loop length. A step is queued a
// whole step ahead of its nominal time, so swing, micro-timing and timing
// randomness can move a hit earlier as well as later. Nothing here allocates
// except appending to the caller's event list.
struct StepScheduler {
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
  std::array<PendingStepEvent, kMaxPendingEvents> pending{};
  std::int32_t pendingCount = 0;

  /// Sets the frame rate; anything not positive selects 44100.
  void setSampleRate(double rate) noexcept;
  /// Starts the groove of `newPart` from its beginning with nothing queued.
  void reset(const Part* newPart) noexcept;
  /// Follows a replaced part without touching the clocks or the queue.
  void reloadPart(const Part* newPart) noexcept;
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

}  // namespace tavi::tm
