#include "engine/sequencer/step_scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include "engine/factory/demo_project.h"
#include "engine/host/engine.h"
#include "engine/model/edit_command.h"
#include "tests/engine/engine_test_support.h"
#include "tests/engine/groove_test_support.h"

namespace tavi {
namespace {

using testing::grooveProject;
using testing::playSteps;

// One released event with its frame counted from the last reset.
struct Hit {
  std::int64_t frame;
  int track;
  int stepIndex;
  int hit;
  bool trigger;
  float velocity;
  double beat;
  bool operator==(const Hit&) const = default;
};

// Runs the scheduler for `frames` frames in blocks of `block`.
std::vector<Hit> run(tm::StepScheduler& s, std::int64_t frames, int block = 512, std::int64_t start = 0) {
  std::vector<Hit> hits;
  std::vector<tm::StepEvent> events;
  for (std::int64_t done = 0; done < frames; done += block) {
    const int n = static_cast<int>(std::min<std::int64_t>(block, frames - done));
    tm::scheduleBlock(s, n, events);
    for (const tm::StepEvent& e : events) {
      EXPECT_TRUE(e.offset >= 0 && e.offset < n);
      hits.push_back({start + done + e.offset, e.track, e.stepIndex, e.hit, e.isTrigger != 0, e.velocity, e.beatTime});
    }
  }
  return hits;
}

std::vector<std::int64_t> framesOf(const std::vector<Hit>& hits, int track = -1) {
  std::vector<std::int64_t> frames;
  for (const Hit& h : hits) {
    if (track < 0 || h.track == track) frames.push_back(h.frame);
  }
  return frames;
}

tm::StepScheduler startedOn(const tm::Part& part, double sampleRate) {
  tm::StepScheduler s;
  s.setSampleRate(sampleRate);
  s.reset(&part);
  return s;
}

TEST(StepScheduler, StepLengthsFollowTempoRateAndSampleRate) {
  tm::Project project = grooveProject(3);
  project.part.tracks[0].rate = 0;
  project.part.tracks[2].rate = 4;
  tm::StepScheduler s = startedOn(project.part, 48000.0);
  EXPECT_DOUBLE_EQ(s.samplesPerStep, 6000.0);
  EXPECT_DOUBLE_EQ(s.trackStepFrames[0], 12000.0);
  EXPECT_DOUBLE_EQ(s.trackStepFrames[1], 6000.0);
  EXPECT_DOUBLE_EQ(s.trackStepFrames[2], 4000.0);

  s.setSampleRate(-1.0);
  EXPECT_DOUBLE_EQ(s.sampleRate, 44100.0);
  project.part.bpm = 0.0f;  // no usable tempo: 120
  s.reset(&project.part);
  EXPECT_DOUBLE_EQ(s.samplesPerStep, 5512.5);
}

TEST(StepScheduler, FourOnTheFloorLandsOnItsFrames) {
  tm::Project project = grooveProject(1);
  playSteps(project.part, 0, {0, 4, 8, 12});
  tm::StepScheduler s = startedOn(project.part, 48000.0);
  EXPECT_EQ(framesOf(run(s, 96000)), (std::vector<std::int64_t>{0, 24000, 48000, 72000}));
  EXPECT_EQ(s.currentStep(), 15);
}

// Exact frames of swing, micro-timing and retrigs at both common rates and at
// the tempo extremes.
TEST(StepScheduler, SwingMicroTimingAndRetrigsLandOnExactFrames) {
  struct Case {
    const char* name;
    double sampleRate;
    float bpm;
    float swing;
    std::int8_t micro1;   // micro-timing of step 1
    std::uint8_t retrigs;  // retrigs of step 2, a quarter step apart
    std::vector<std::int64_t> frames;
  };
  const Case cases[] = {
      {"straight 120 at 48k", 48000, 120, 50, 0, 0, {0, 6000, 12000, 18000}},
      {"swing 66 at 48k", 48000, 120, 66, 0, 0, {0, 6960, 12000, 18960}},
      {"swing 80 at 44.1k", 44100, 120, 80, 0, 0, {0, 7166, 11025, 18191}},
      {"40 bpm at 44.1k", 44100, 40, 50, 0, 0, {0, 16538, 33075, 49613}},
      {"240 bpm at 48k, micro", 48000, 240, 50, 32, 0, {0, 3750, 6000, 9000}},
      {"240 bpm at 44.1k, micro early", 44100, 240, 50, -64, 0, {0, 1378, 5513, 8269}},
      {"retrigs at 48k", 48000, 120, 50, 0, 4, {0, 6000, 12000, 13500, 15000, 16500, 18000}},
      {"retrigs at 44.1k", 44100, 120, 50, 0, 4, {0, 5513, 11025, 12403, 13781, 15159, 16538}},
      {"retrigs at 40 bpm", 48000, 40, 50, 0, 2, {0, 18000, 36000, 40500, 54000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm::Project project = grooveProject(1);
    tm::Part& part = project.part;
    part.bpm = c.bpm;
    part.swing = c.swing;
    playSteps(part, 0, {0, 1, 2, 3});
    part.tracks[0].steps[1].micro = c.micro1;
    part.tracks[0].steps[2].retrigCount = c.retrigs;
    part.tracks[0].steps[2].rateTicks = 6;
    tm::StepScheduler s = startedOn(part, c.sampleRate);
    const std::int64_t oneBar = static_cast<std::int64_t>(s.samplesPerStep * 4);  // steps 0..3 only
    EXPECT_EQ(framesOf(run(s, oneBar)), c.frames);
  }
}

TEST(StepScheduler, TheSameSeedReplaysFrameForFrameAndAnotherChangesOnlyRandomness) {
  tm::Project project = tm::buildDemoProject();
  tm::Part& part = project.part;
  tm::Step& wobbly = part.tracks[1].steps[7];  // the snare's ghost note
  wobbly.randTime = 0.5f;
  wobbly.randVel = 0.4f;
  const std::int64_t threeLoops = static_cast<std::int64_t>(44100.0 * 60 / 124 * 4 * 3);

  const auto play = [&](std::uint64_t seed) {
    tm::StepScheduler s = startedOn(part, 44100.0);
    s.projectSeed = seed;
    return run(s, threeLoops, 333);
  };
  const std::vector<Hit> first = play(7);
  EXPECT_EQ(first, play(7));

  const std::vector<Hit> other = play(8);
  ASSERT_EQ(first.size(), other.size());
  int ghostNotesDiffering = 0;
  std::vector<double> ghostOffsets;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const bool ghost = first[i].track == 1 && first[i].stepIndex == 7;
    if (ghost) {
      ghostNotesDiffering += first[i].beat != other[i].beat && first[i].velocity != other[i].velocity;
      ghostOffsets.push_back(first[i].beat - std::floor(first[i].beat / 4) * 4);
    } else {
      EXPECT_EQ(first[i], other[i]) << i;
    }
  }
  EXPECT_EQ(ghostNotesDiffering, 3);
  ASSERT_EQ(ghostOffsets.size(), 3u);
  EXPECT_NE(ghostOffsets[0], ghostOffsets[1]);  // every loop draws afresh
}

TEST(StepScheduler, ATrackOfLengthZeroPlaysNothingAndStaysInTime) {
  tm::Project project = grooveProject(2);
  tm::Part& part = project.part;
  playSteps(part, 0, {0, 4, 8, 12});
  playSteps(part, 1, {0, 4, 8, 12});
  part.tracks[1].length = 0;
  tm::StepScheduler s = startedOn(part, 48000.0);
  const std::vector<Hit> silent = run(s, 50000);
  EXPECT_EQ(framesOf(silent, 1), std::vector<std::int64_t>{});
  EXPECT_EQ(framesOf(silent, 0), (std::vector<std::int64_t>{0, 24000, 48000}));

  // Given back its loop, it plays in step with track 0, with no burst of
  // catch-up hits.
  part.tracks[1].length = 16;
  s.reloadPart(&part);
  const std::vector<Hit> later = run(s, 50000, 512, 50000);
  EXPECT_EQ(framesOf(later, 1), (std::vector<std::int64_t>{72000, 96000}));
  EXPECT_EQ(framesOf(later, 0), (std::vector<std::int64_t>{72000, 96000}));
}

TEST(StepScheduler, AMutedTrackKeepsItsClock) {
  tm::Project project = grooveProject(1);
  playSteps(project.part, 0, {0, 4, 8, 12});
  project.part.muteMask = 0b1;
  tm::StepScheduler s = startedOn(project.part, 48000.0);
  EXPECT_TRUE(run(s, 40000).empty());
  project.part.muteMask = 0;  // unmuted mid-bar: its next step comes on time
  EXPECT_EQ(framesOf(run(s, 40000, 512, 40000)), (std::vector<std::int64_t>{48000, 72000}));
}

// A hit the engine plays, at its frame counted over every block rendered.
struct Played {
  std::int64_t frame;
  int track;
  int step;
  int hit;
  bool operator==(const Played&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Played& p) {
  return os << "{frame " << p.frame << ", track " << p.track << ", step " << p.step << ", hit " << p.hit << "}";
}

// A mute or a solo, sent to the engine as the editor sends it, at each place
// relative to a queued hit: the kick's and the snare's step 4 are due at frame
// 24000 and queued a step earlier, at 18000. The hits the engine plays are
// written out, with their frames counted over every block rendered.
TEST(StepScheduler, AMuteOrSoloActsOnTheNextHitWheneverItWasQueued) {
  enum class At {
    BeforeQueued,  // sent in block 20 (frame 10240)
    Queued,        // in block 40 (frame 20480), after the hit was queued
    Paused,        // the transport is off in blocks 40 to 43 and it is sent in block 41
    InRetrigs,     // in block 49 (frame 25088), between the kick's retrigs at 24000 and 25500
  };
  constexpr std::uint8_t mute = tm::EditKind::MuteTrack;  // of track 0, the kick
  constexpr std::uint8_t solo = tm::EditKind::MuteMask;   // the tracks outside the solo muted
  struct Case {
    const char* name;
    std::uint8_t maskBefore;
    std::uint8_t kind;
    float value;
    At at;
    std::vector<Played> expected;
  };
  const Case cases[] = {
      {"mute before queueing", 0, mute, 1, At::BeforeQueued, {{0, 0, 0, 0}, {0, 1, 0, 0}, {24000, 1, 4, 0}}},
      {"mute once queued", 0, mute, 1, At::Queued, {{0, 0, 0, 0}, {0, 1, 0, 0}, {24000, 1, 4, 0}}},
      {"mute while paused", 0, mute, 1, At::Paused, {{0, 0, 0, 0}, {0, 1, 0, 0}, {26048, 1, 4, 0}}},
      {"mute between retrigs", 0, mute, 1, At::InRetrigs,
       {{0, 0, 0, 0}, {0, 1, 0, 0}, {24000, 0, 4, 0}, {24000, 1, 4, 0}}},
      {"solo the snare before queueing", 0, solo, 0b01, At::BeforeQueued,
       {{0, 0, 0, 0}, {0, 1, 0, 0}, {24000, 1, 4, 0}}},
      {"solo the snare once queued", 0, solo, 0b01, At::Queued, {{0, 0, 0, 0}, {0, 1, 0, 0}, {24000, 1, 4, 0}}},
      {"solo the snare while paused", 0, solo, 0b01, At::Paused, {{0, 0, 0, 0}, {0, 1, 0, 0}, {26048, 1, 4, 0}}},
      {"solo moved from the kick to the snare while paused", 0b10, solo, 0b01, At::Paused,
       {{0, 0, 0, 0}, {26048, 1, 4, 0}}},
      {"unmute before queueing", 0b01, mute, 0, At::BeforeQueued,
       {{0, 1, 0, 0}, {24000, 0, 4, 0}, {24000, 1, 4, 0}}},
      {"unmute once queued", 0b01, mute, 0, At::Queued, {{0, 1, 0, 0}, {24000, 0, 4, 0}, {24000, 1, 4, 0}}},
      {"unmute while paused", 0b01, mute, 0, At::Paused, {{0, 1, 0, 0}, {26048, 0, 4, 0}, {26048, 1, 4, 0}}},
      {"unmute between retrigs", 0b01, mute, 0, At::InRetrigs,
       {{0, 1, 0, 0}, {24000, 1, 4, 0}, {25500, 0, 4, 1}, {27000, 0, 4, 2}, {28500, 0, 4, 3}}},
  };
  // One engine for every case: each starts after a stop has silenced the voices of the one before.
  auto engine = testing::preparedEngine();
  testing::Block b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->process(b.left.data(), b.right.data(), testing::kTestBlock, tm::ProcessContext{0, 0});
    tm::Project project = testing::vaProject(2);
    playSteps(project.part, 0, {0, 4});
    playSteps(project.part, 1, {0, 4});
    if (c.at == At::InRetrigs) {
      project.part.tracks[0].steps[4].retrigCount = 4;  // a quarter step apart
      project.part.tracks[0].steps[4].rateTicks = 6;
    }
    project.part.muteMask = c.maskBefore;
    engine->loadProject(project);
    const auto start = static_cast<std::int64_t>(engine->sampleClock);
    tm::EditCommand cmd;
    cmd.kind = c.kind;
    cmd.track = 0;
    cmd.value = c.value;
    const int sendAt = c.at == At::BeforeQueued ? 20 : c.at == At::Queued ? 40 : c.at == At::Paused ? 41 : 49;
    std::vector<Played> played;
    for (int block = 0; block < 60; ++block) {
      if (block == sendAt) engine->queueCommand(cmd);
      const std::uint8_t on = c.at == At::Paused && block >= 40 && block < 44 ? 0 : 1;
      const auto clock = static_cast<std::int64_t>(engine->sampleClock) - start;
      engine->process(b.left.data(), b.right.data(), testing::kTestBlock, tm::ProcessContext{on, on});
      for (const tm::StepEvent& e : engine->events) played.push_back({clock + e.offset, e.track, e.stepIndex, e.hit});
    }
    EXPECT_EQ(played, c.expected);
  }
}

TEST(StepScheduler, RetrigsAndStepsWithoutVelocity) {
  tm::Project project = grooveProject(1);
  tm::Part& part = project.part;
  playSteps(part, 0, {1});
  tm::Step& step = part.tracks[0].steps[1];
  step.retrigCount = 4;
  step.rateTicks = 6;
  tm::StepScheduler s = startedOn(part, 48000.0);
  std::vector<Hit> hits = run(s, 12000);
  ASSERT_EQ(hits.size(), 4u);
  for (int h = 0; h < 4; ++h) {
    EXPECT_EQ(hits[h].frame, 6000 + 1500 * h);
    EXPECT_EQ(hits[h].hit, h);
    EXPECT_TRUE(hits[h].trigger);
  }

  step.velocity = 0;  // only its locks and pan apply: one event
  s.reset(&part);
  hits = run(s, 12000);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_FALSE(hits[0].trigger);
  EXPECT_EQ(hits[0].frame, 6000);
}

TEST(StepScheduler, ATrackComingIntoUseStartsAtItsStepZero) {
  tm::Project project = grooveProject(2);
  tm::Part& part = project.part;
  playSteps(part, 0, {0, 4, 8, 12});
  playSteps(part, 1, {0, 1});
  part.numTracks = 1;
  tm::StepScheduler s = startedOn(part, 48000.0);
  run(s, 10000);
  part.numTracks = 2;
  const std::vector<Hit> hits = run(s, 10000, 512, 10000);
  EXPECT_EQ(framesOf(hits, 1), (std::vector<std::int64_t>{10000, 16000}));
}

TEST(StepScheduler, SameFrameEventsKeepTheirQueueOrder) {
  tm::Project project = grooveProject(3);
  for (int t = 0; t < 3; ++t) playSteps(project.part, t, {0, 2});
  tm::StepScheduler s = startedOn(project.part, 44100.0);
  const std::vector<Hit> hits = run(s, 12000, 100);
  ASSERT_EQ(hits.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(hits[i].track, i % 3);
  EXPECT_EQ(hits[3].frame, 11025);
}

// The first frame queues steps 0 and 1 of every track; all their hits wait,
// 32 each, however many that makes.
TEST(StepScheduler, TheQueueHoldsEveryHitOfTheStepsItQueued) {
  tm::Project project = grooveProject(8);
  for (int t = 0; t < 8; ++t) {
    for (int i = 0; i < 16; ++i) {
      playSteps(project.part, t, {i});
      project.part.tracks[t].steps[i].retrigCount = 32;
      project.part.tracks[t].steps[i].rateTicks = 1;
    }
  }
  tm::StepScheduler s = startedOn(project.part, 48000.0);
  std::vector<tm::StepEvent> events;
  tm::scheduleBlock(s, 1, events);
  EXPECT_EQ(s.pendingCount + static_cast<int>(events.size()), 8 * 2 * 32);
  EXPECT_EQ(s.droppedHits, 0u);
}

// Every step of a track on, each firing `count` hits `ticks` apart (24 to a
// step); a count of 0 plays plain steps.
void roll(tm::Part& part, int track, std::uint8_t count, std::uint16_t ticks, std::uint8_t rate = 1) {
  tm::Track& t = part.tracks[track];
  t.rate = rate;
  for (int i = 0; i < 16; ++i) {
    playSteps(part, track, {i});
    t.steps[i].retrigCount = count;
    t.steps[i].rateTicks = ticks;
  }
}

// Eight tracks of thirty-second triplets, every step firing 32 hits.
template <std::uint16_t Ticks>
void eightRollsOnTheShortestSteps(tm::Part& part) {
  for (int t = 0; t < 8; ++t) roll(part, t, 32, Ticks, 5);
}

// Track steps in a part loop of 16 sixteenths, by track rate.
constexpr int kStepsPerLoop[] = {8, 16, 32, 12, 24, 48};

// The hits the track's first `steps` steps ask for: each step on the grid
// once, and each of its retrig hits that starts before the end of the loop
// the step starts in.
std::int64_t hitsOfSteps(const tm::Track& track, std::int64_t steps) {
  const int perLoop = kStepsPerLoop[track.rate];
  std::int64_t hits = 0;
  for (std::int64_t c = 0; c < steps; ++c) {
    const tm::Step& step = track.steps[c % track.length];
    if (step.on == 0) continue;
    const auto place = static_cast<int>(c % perLoop);
    for (int h = 0; h < std::max<int>(step.retrigCount, 1); ++h) hits += 24 * place + h * step.rateTicks < 24 * perLoop;
  }
  return hits;
}

// The hits the track's steps ask for in its first `loops` part loops.
int hitsAskedFor(const tm::Track& track, int loops) {
  return static_cast<int>(hitsOfSteps(track, std::int64_t{loops} * kStepsPerLoop[track.rate]));
}

// Grooves that keep hundreds to thousands of hits waiting at once. Each runs
// two part loops and one more for the hits that sound late; every hit of the
// first two loops must come out once, in blocks that never hold more events
// than the engine's list, and a muted track's none.
TEST(StepScheduler, EveryHitOfARollingGroovePlaysOnceAndAMutedTracksNone) {
  struct Case {
    const char* name;
    int tracks;
    void (*groove)(tm::Part&);
    std::uint8_t muted;
    float bpmAfterHalfALoop;  // 0: the tempo stays
  };
  const Case cases[] = {
      {"a roll of 32 at 1/64 beside seven plain tracks", 8,
       [](tm::Part& p) {
         roll(p, 0, 32, 6);
         for (int t = 1; t < 8; ++t) roll(p, t, 0, 0);
       },
       0, 0},
      {"two rolls of 32 at 1/32 beside six plain tracks", 8,
       [](tm::Part& p) {
         roll(p, 0, 32, 12);
         roll(p, 1, 32, 12);
         for (int t = 2; t < 8; ++t) roll(p, t, 0, 0);
       },
       0, 0},
      {"two muted rolls of 32 at 1/64 beside a plain hat", 3,
       [](tm::Part& p) {
         roll(p, 0, 32, 6);
         roll(p, 1, 32, 6);
         roll(p, 2, 0, 0);
       },
       0b011, 0},
      {"four muted rolls of 16 at 1 tick beside four open rolls of 4", 8,
       [](tm::Part& p) {
         for (int t = 0; t < 8; ++t) roll(p, t, t < 4 ? 16 : 4, 1);
       },
       0b1111, 0},
      {"eight rolls of 32 at 1 tick on the shortest steps", 8,
       eightRollsOnTheShortestSteps<1>,
       0, 0},
      {"eight rolls of 32 at 6 ticks on the shortest steps", 8,
       eightRollsOnTheShortestSteps<6>,
       0, 0},
      {"eight rolls of 32 at 24 ticks on the shortest steps", 8,
       eightRollsOnTheShortestSteps<24>,
       0, 0},
      {"eight rolls of 32 at 24 ticks, every other one muted", 8,
       eightRollsOnTheShortestSteps<24>,
       0b10101010, 0},
      {"eight rolls of 32 at 192 ticks, a track at every rate", 8,
       [](tm::Part& p) {
         for (int t = 0; t < 8; ++t) roll(p, t, 32, 192, static_cast<std::uint8_t>(t % 6));
       },
       0, 0},
      {"eight rolls of 32 at 6 ticks, micro-timing at both ends, full timing randomness, swing 80", 8,
       [](tm::Part& p) {
         p.swing = 80.0f;
         for (int t = 0; t < 8; ++t) {
           roll(p, t, 32, 6, static_cast<std::uint8_t>(t % 6));
           for (int i = 0; i < 16; ++i) {
             p.tracks[t].steps[i].micro = static_cast<std::int8_t>(i % 2 == 0 ? 63 : -64);
             p.tracks[t].steps[i].randTime = 1.0f;
           }
         }
       },
       0, 0},
      {"eight rolls of 32 at 24 ticks, from 40 to 240 bpm half a loop in", 8,
       [](tm::Part& p) {
         p.bpm = 40.0f;
         for (int t = 0; t < 8; ++t) {
           roll(p, t, 32, 24, 5);
           for (int i = 0; i < 16; ++i) p.tracks[t].steps[i].micro = 63;  // the slow hits wait longest
         }
       },
       0, 240.0f},
  };
  constexpr int loops = 2;
  const std::size_t room = tm::Engine::eventCapacity;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm::Project project = grooveProject(c.tracks);
    tm::Part& part = project.part;
    c.groove(part);
    part.muteMask = c.muted;
    tm::StepScheduler s = startedOn(part, 48000.0);
    s.projectSeed = 99;

    std::vector<std::set<std::pair<std::int64_t, int>>> played(8);  // distinct hits of the first loops
    std::vector<int> inLoops(8, 0);                                   // releases of them, to catch one twice
    std::vector<int> released(8, 0);
    std::vector<tm::StepEvent> events;
    events.reserve(room);
    const auto play = [&](std::int64_t frames) {
      while (frames > 0) {
        const std::int32_t n = tm::scheduleFrames(s, static_cast<std::int32_t>(std::min<std::int64_t>(frames, 512)),
                                                  events, room);
        ASSERT_LE(events.size(), room);
        for (const tm::StepEvent& e : events) {
          ++released[e.track];
          if (e.counter >= loops * kStepsPerLoop[part.tracks[e.track].rate]) continue;
          ++inLoops[e.track];
          played[e.track].insert({e.counter, e.hit});
        }
        frames -= n;
      }
    };
    const auto loopFrames = [&] { return static_cast<std::int64_t>(16 * 60.0 / part.bpm / 4 * 48000.0); };
    const std::int64_t slowLoop = loopFrames();
    if (c.bpmAfterHalfALoop > 0.0f) {
      play(slowLoop / 2);
      part.bpm = c.bpmAfterHalfALoop;
      s.reloadPart(&part);
      play(slowLoop);  // the hits queued at the old tempo fall due by then
    }
    play((loops + 1) * loopFrames());

    EXPECT_EQ(s.droppedHits, 0u);
    EXPECT_EQ(events.capacity(), room);
    for (int t = 0; t < c.tracks; ++t) {
      const bool muted = (c.muted >> t & 1) != 0;
      EXPECT_EQ(static_cast<int>(played[t].size()), muted ? 0 : hitsAskedFor(part.tracks[t], loops)) << "track " << t;
      EXPECT_EQ(inLoops[t], static_cast<int>(played[t].size())) << "track " << t;
      EXPECT_TRUE(!muted || released[t] == 0)          << "track " << t;
    }
  }
}

// Tempi that leave the most hits waiting: each block a new tempo at one end
// of the range or the other, or the tempo dragged up from 40 to 240 bpm over
// and over, so that the older steps were queued slower and still hold hits a
// steady tempo would have played. Eight rolls on the shortest steps, whose
// hits all run a step late. Every hit of the first two loops plays once, none
// is dropped, and no more wait at once than the bound the room is sized by.
TEST(StepScheduler, EveryHitPlaysOnceWhateverTheTempoDoesEveryBlock) {
  struct Case {
    const char* name;
    double (*bpmOfBlock)(int block);
  };
  const Case cases[] = {
      {"40 and 240 bpm in turn", [](int block) { return block % 2 == 0 ? 40.0 : 240.0; }},
      {"dragged from 40 to 240 bpm over 200 blocks, again and again",
       [](int block) { return 40.0 / (1.0 - (block % 200) / 200.0 * (1.0 - 40.0 / 240.0)); }},
  };
  constexpr int loops = 2;
  constexpr std::int64_t slowestLoop = 288000;  // 40 bpm at 48 kHz
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm::Project project = grooveProject(8);
    tm::Part& part = project.part;
    part.swing = 80.0f;
    for (int t = 0; t < 8; ++t) {
      roll(part, t, 32, 24, 5);
      for (tm::Step& step : part.tracks[t].steps) step.micro = 63;
    }
    tm::StepScheduler s = startedOn(part, 48000.0);
    std::vector<std::set<std::pair<std::int64_t, int>>> played(8);
    std::vector<int> inLoops(8, 0);
    std::vector<tm::StepEvent> events;
    events.reserve(tm::Engine::eventCapacity);
    int mostWaiting = 0;
    std::int64_t frames = 0;
    for (int block = 0; frames < (loops + 1) * slowestLoop; ++block) {
      s.samplesPerStep = 60.0 / c.bpmOfBlock(block) / 4.0 * 48000.0;  // as the engine sets it each block
      for (std::int32_t done = 0; done < 512;) {
        done += tm::scheduleFrames(s, 512 - done, events, tm::Engine::eventCapacity);
        mostWaiting = std::max(mostWaiting, static_cast<int>(s.pendingCount));
        for (const tm::StepEvent& e : events) {
          if (e.counter >= loops * kStepsPerLoop[5]) continue;
          ++inLoops[e.track];
          played[e.track].insert({e.counter, e.hit});
        }
      }
      frames += 512;
    }
    EXPECT_EQ(s.droppedHits, 0u);
    EXPECT_LE(mostWaiting, tm::kMostHitsWaiting);
    for (int t = 0; t < 8; ++t) {
      EXPECT_EQ(static_cast<int>(played[t].size()), hitsAskedFor(part.tracks[t], loops)) << "track " << t;
      EXPECT_EQ(inLoops[t], static_cast<int>(played[t].size())) << "track " << t;
    }
  }
}

// A step record outside the ranges the program keeps, given straight to the
// scheduler: 255 hits a tick apart on every step of eight tracks, the tempo
// rising from 40 to 240 bpm. The room runs out; every hit the steps ask for
// is then played, still waiting, or counted as dropped, none lost unseen.
TEST(StepScheduler, HitsPastTheRoomAreCountedAsDropped) {
  tm::Project project = grooveProject(8);
  for (int t = 0; t < 8; ++t) roll(project.part, t, 255, 1, 5);
  tm::StepScheduler s = startedOn(project.part, 48000.0);
  std::vector<tm::StepEvent> events;
  events.reserve(tm::Engine::eventCapacity);
  std::int64_t released = 0;
  for (int block = 0; block < 400; ++block) {
    s.samplesPerStep = 60.0 / (block < 100 ? 40.0 : 240.0) / 4.0 * 48000.0;
    for (std::int32_t done = 0; done < 512;) {
      done += tm::scheduleFrames(s, 512 - done, events, tm::Engine::eventCapacity);
      released += static_cast<std::int64_t>(events.size());
    }
  }
  std::int64_t asked = 0;
  for (int t = 0; t < 8; ++t) asked += hitsOfSteps(project.part.tracks[t], s.trackCounter[t] + 1);  // steps queued
  EXPECT_GT(s.droppedHits, 0u);
  EXPECT_EQ(released + s.pendingCount + static_cast<std::int64_t>(s.droppedHits), asked);
}

// A caller with less room than a frame's hits gets them over several calls:
// the same hits on the same frames in the same order as with room for all.
TEST(StepScheduler, ARoomTooSmallForAFrameSplitsItButMovesNoHit) {
  tm::Project project = grooveProject(8);
  for (int t = 0; t < 8; ++t) roll(project.part, t, 32, 24, 5);  // up to 32 hits of a track on one frame
  project.part.tracks[3].steps[5].randTime = 1.0f;
  project.part.tracks[6].steps[2].micro = -64;
  const auto play = [&](std::size_t room) {
    tm::StepScheduler s = startedOn(project.part, 44100.0);
    std::vector<Hit> hits;
    std::vector<tm::StepEvent> events;
    std::int64_t at = 0;
    std::size_t busiest = 0;
    constexpr std::int64_t end = 200000;
    while (at < end) {
      const std::int32_t n = tm::scheduleFrames(s, static_cast<std::int32_t>(std::min<std::int64_t>(512, end - at)), events, room);
      EXPECT_LE(events.size(), room);
      busiest = std::max(busiest, events.size());
      for (const tm::StepEvent& e : events) {
        hits.push_back({at + e.offset, e.track, e.stepIndex, e.hit, e.isTrigger != 0, e.velocity, e.beatTime});
      }
      at += n;
    }
    return std::pair{hits, busiest};
  };
  const auto [all, busiest] = play(100000);
  ASSERT_GT(busiest, 200u);
  for (const std::size_t room : {std::size_t{1}, std::size_t{7}, std::size_t{200}}) {
    SCOPED_TRACE(room);
    EXPECT_EQ(play(room).first, all);
  }
}

TEST(StepScheduler, NothingWithoutAPartOrFrames) {
  tm::StepScheduler s;
  std::vector<tm::StepEvent> events(3);
  tm::scheduleBlock(s, 512, events);
  EXPECT_TRUE(events.empty());
  tm::Project project = grooveProject(1);
  playSteps(project.part, 0, {0});
  s.reset(&project.part);
  tm::scheduleBlock(s, 0, events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(s.counter, 0);
}

}  // namespace
}  // namespace tavi
