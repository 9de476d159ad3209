#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dsp/core/chain_params.h"
#include "engine/factory/demo_project.h"
#include "engine/host/engine.h"
#include "engine/edits/edit_command_apply.h"
#include "engine/model/copy_bounded.h"
#include "engine/model/edit_command.h"
#include "tests/engine/engine_test_support.h"

namespace tavi::tm {
namespace {

using testing::Block;
using testing::kFramesPerStep;
using testing::kTestBlock;
using testing::preparedEngine;
using testing::renderBlocks;
using testing::vaProject;

bool anyVoiceActive(const Engine& engine) {
  for (const Voice& v : engine.voices) {
    if (v.active != 0) return true;
  }
  return false;
}

TEST(EngineBlock, AHitStartsOnItsExactFrameInsideABlock) {
  auto engine = preparedEngine();
  Project project = vaProject(1);
  project.part.tracks[0].steps[1].on = 1;  // due at frame 6000: block 11, offset 368
  engine->loadProject(project);

  const std::vector<float> out = renderBlocks(*engine, 13);
  for (int i = 0; i < kFramesPerStep; ++i) ASSERT_EQ(out[static_cast<std::size_t>(i)], 0.0f) << "frame " << i;
  bool sounded = false;
  for (int i = kFramesPerStep; i < kFramesPerStep + 64; ++i) sounded = sounded || out[static_cast<std::size_t>(i)] != 0.0f;
  EXPECT_TRUE(sounded);
}

TEST(EngineBlock, ScheduledOffsetsMatchAnUncutRender) {
  // Cutting a block at event frames must give the same audio as playing the
  // same hit on its own in a block that starts at that frame.
  auto cut = preparedEngine();
  Project project = vaProject(1);
  project.part.tracks[0].steps[1].on = 1;
  cut->loadProject(project);
  const std::vector<float> whole = renderBlocks(*cut, 14);

  auto direct = preparedEngine();
  project.part.tracks[0].steps[1].on = 0;
  direct->loadProject(project);
  std::vector<float> aligned;
  Block b;
  std::int32_t done = 0;
  bool triggered = false;
  while (done < 14 * kTestBlock) {
    // Blocks that end exactly on the hit's frame; then the hit by hand.
    std::int32_t n = std::min(kTestBlock, kFramesPerStep - done);
    if (n <= 0) n = kTestBlock;
    if (!triggered && done == kFramesPerStep) {
      StepEvent e;
      e.track = 0;
      e.step = &direct->project.part.tracks[0].steps[1];
      e.velocity = 100.0f / 127.0f;
      e.isTrigger = 1;
      direct->handleEvent(e);
      triggered = true;
    }
    direct->process(b.left.data(), b.right.data(), n, ProcessContext{});
    aligned.insert(aligned.end(), b.left.begin(), b.left.begin() + n);
    done += n;
  }
  ASSERT_TRUE(triggered);
  // The velocity of a scheduled hit comes from the timing code; compare shapes where both sound.
  double dot = 0.0, a2 = 0.0, b2 = 0.0;
  for (int i = kFramesPerStep; i < 14 * kTestBlock; ++i) {
    dot += whole[static_cast<std::size_t>(i)] * aligned[static_cast<std::size_t>(i)];
    a2 += whole[static_cast<std::size_t>(i)] * whole[static_cast<std::size_t>(i)];
    b2 += aligned[static_cast<std::size_t>(i)] * aligned[static_cast<std::size_t>(i)];
  }
  ASSERT_GT(a2, 0.0);
  EXPECT_NEAR(dot / std::sqrt(a2 * b2), 1.0, 1e-6);
}

// The demo with long room tails, played for 40 blocks.
std::unique_ptr<Engine> demoWithTailsPlayed() {
  auto engine = preparedEngine();
  Project demo = buildDemoProject();
  for (Sound& s : demo.part.sounds) {
    const auto chainBase = paramCountForKind(s.machine) - static_cast<std::uint32_t>(chainParamCount());
    s.params[chainBase + chainSpaceMix] = 0.8f;
  }
  engine->loadProject(demo);
  renderBlocks(*engine, 40);
  return engine;
}

TEST(EngineBlock, TransportStopFadesEveryVoiceOutOver3MsAndThenSilencesIt) {
  constexpr int fade = 144;  // 3 ms at 48 kHz
  auto stopped = demoWithTailsPlayed();
  auto ringing = demoWithTailsPlayed();
  ASSERT_TRUE(anyVoiceActive(*stopped));

  // The same block with the transport still on but no new hit: what the stop fades.
  Block on;
  ringing->process(on.left.data(), on.right.data(), kTestBlock, ProcessContext{1, 0});
  ASSERT_GT(std::fabs(on.left[0]), 0.01f);
  Block b;
  b.left.assign(kTestBlock, 9.0f);
  stopped->process(b.left.data(), b.right.data(), kTestBlock, ProcessContext{0, 0});
  for (int i = 0; i < fade; ++i) {
    const float gain = static_cast<float>(fade - 1 - i) / fade;  // silence on the fade's last frame
    ASSERT_NEAR(b.left[i], on.left[i] * gain, 1e-7f) << "frame " << i;
    ASSERT_NEAR(b.right[i], on.right[i] * gain, 1e-7f) << "frame " << i;
  }
  for (int i = fade; i < kTestBlock; ++i) {
    ASSERT_EQ(b.left[i], 0.0f) << "frame " << i;  // overwritten, not added to
    ASSERT_EQ(b.right[i], 0.0f) << "frame " << i;
  }
  EXPECT_FALSE(anyVoiceActive(*stopped));
}

// Blocks of 48 frames, so the 144 frames of a stop's fade span three of them.
TEST(EngineBlock, AStartWithinTheStopsFadeStartsAtItsEndOnStoppedVoices) {
  constexpr int block = 48;
  constexpr int fade = 144;
  std::vector<float> outs[2];
  const int startBlocks[2] = {1, 3};  // within the fade, and at its end
  for (int c = 0; c < 2; ++c) {
    auto engine = demoWithTailsPlayed();
    Block b;
    for (int i = 0; i < 400; ++i) {
      const std::uint8_t playing = i >= startBlocks[c] ? 1 : 0;  // stopped in block 0
      engine->process(b.left.data(), b.right.data(), block, ProcessContext{playing, playing});
      for (const StepEvent& e : engine->events) EXPECT_GE(i * block + e.offset, fade) << "a hit within the fade";
      const int end = (i + 1) * block;
      if (end < fade) {
        EXPECT_TRUE(anyVoiceActive(*engine)) << "still fading after frame " << end;
      } else if (end == fade) {
        EXPECT_FALSE(anyVoiceActive(*engine)) << "stopped at the fade's end";
      }
      outs[c].insert(outs[c].end(), b.left.begin(), b.left.begin() + block);
    }
  }
  EXPECT_EQ(0, std::memcmp(outs[0].data(), outs[1].data(), outs[1].size() * sizeof(float)));
  float after = 0.0f;
  for (std::size_t i = fade; i < outs[1].size(); ++i) after = std::max(after, std::fabs(outs[1][i]));
  EXPECT_GT(after, 0.01f) << "the groove plays on after the start";
}

TEST(EngineBlock, PanLawGivesEqualPowerWithHeadroom) {
  struct Case {
    float pan;
    float left;
    float right;
  };
  const float centre = std::cos(std::numbers::pi_v<float> / 4.0f) * 0.55f;
  const Case cases[] = {{0.0f, centre, centre}, {1.0f, 0.0f, 0.55f}, {-1.0f, 0.55f, 0.0f}};
  for (const Case& c : cases) {
    auto engine = preparedEngine();
    Project project = vaProject(1);
    project.part.tracks[0].pan = c.pan;
    project.part.tracks[0].steps[0].on = 1;
    engine->loadProject(project);
    renderBlocks(*engine, 2);
    EXPECT_NEAR(engine->gainLeftA[0], c.left, 1e-6f) << c.pan;
    EXPECT_NEAR(engine->gainRightA[0], c.right, 1e-6f) << c.pan;
  }
}

TEST(EngineBlock, MacrosMoveTheirDestinationsLinearlyAndAddUp) {
  auto engine = preparedEngine();
  Project project = vaProject(1);
  project.part.sounds[0].params[2] = 100.0f;
  for (int m = 0; m < 2; ++m) {
    Macro& macro = project.part.macros[static_cast<std::size_t>(m)];
    macro.value = 0.5f;
    macro.destCount = 1;
    macro.dests[0] = MacroDest{0, 2, 200.0f};
  }
  project.part.macros[1].value = 0.0f;
  engine->loadProject(project);
  EXPECT_FLOAT_EQ(engine->voiceA[0]->params.rows[0][2] + engine->voiceA[0]->params.rows[3][2], 150.0f);

  engine->project.part.macros[1].value = 0.5f;
  engine->refreshVoices();
  EXPECT_FLOAT_EQ(engine->voiceA[0]->params.rows[0][2] + engine->voiceA[0]->params.rows[3][2], 200.0f);
}

TEST(EngineBlock, CommandsReachTheVoicesOnlyForTheCurrentPart) {
  auto engine = preparedEngine();
  engine->loadProject(vaProject(2));
  EditCommand cmd;
  cmd.kind = EditKind::SoundParam;
  cmd.track = 1;
  cmd.index = 4;
  cmd.value = 0.3f;
  cmd.part = 1;
  engine->applyCommand(cmd);
  EXPECT_EQ(engine->project.part.sounds[1].params[4], 0.3f);
  EXPECT_NE(engine->voiceA[1]->params.rows[0][4], 0.3f);
  cmd.part = 0;
  cmd.value = 0.4f;
  engine->applyCommand(cmd);
  EXPECT_EQ(engine->voiceA[1]->params.rows[0][4], 0.4f);
}

TEST(EngineBlock, ATempoCommandRetimesTheSequencerAtOnce) {
  auto engine = preparedEngine();
  EditCommand cmd;
  cmd.kind = EditKind::Tempo;
  cmd.value = 150.0f;
  engine->applyCommand(cmd);
  EXPECT_DOUBLE_EQ(engine->scheduler.samplesPerStep, 60.0 / 150.0 / 4.0 * 48000.0);
}

TEST(EngineBlock, TracksPastNumTracksAreNeitherRenderedNorAdvanced) {
  auto engine = preparedEngine();
  engine->loadProject(vaProject(3));
  Voice& outside = *engine->voiceA[3];
  outside.startNote(60.0f, 1.0f);
  const std::uint32_t pending = outside.pendingSamples;
  const std::uint32_t counter = outside.blockCounter;

  Block b;
  engine->process(b.left.data(), b.right.data(), kTestBlock, ProcessContext{0, 0});
  EXPECT_EQ(outside.pendingSamples, pending);  // the idle path would have advanced it
  EXPECT_EQ(outside.blockCounter, counter);
  EXPECT_EQ(outside.active, 1);
  for (const float x : b.left) ASSERT_EQ(x, 0.0f);
}

TEST(EngineBlock, AnIdleEngineKeepsTheVoicesOnTheControlGrid) {
  auto engine = preparedEngine();
  engine->loadProject(vaProject(1));
  Block b;
  engine->process(b.left.data(), b.right.data(), 13, ProcessContext{0, 0});
  EXPECT_EQ(engine->sampleClock, 13u);
  engine->process(b.left.data(), b.right.data(), 7, ProcessContext{0, 0});
  for (const Voice& v : engine->voices) EXPECT_EQ(v.controlPos, 4u);  // 20 mod 8
}

TEST(EngineBlock, ADenseGrooveNeverGrowsTheEventList) {
  auto engine = preparedEngine();
  Project project = vaProject(8);
  for (Track& track : project.part.tracks) {
    track.rate = 5;  // 1/32 triplets
    for (Step& s : track.steps) {
      s.on = 1;
      s.retrigCount = 16;
      s.rateTicks = 1;
    }
  }
  engine->loadProject(project);
  const std::size_t capacity = engine->events.capacity();
  ProcessContext fast;
  fast.tempo = 2000.0;
  renderBlocks(*engine, 50, fast);
  EXPECT_EQ(engine->events.capacity(), capacity);
}

// At a tempo so fast that a step's retrigs all fall within one frame, the
// very first frame is due 449 hits, the last queued the only hit of track 7:
// a one-frame block plays every one of them before it renders that frame,
// without the event list growing.
TEST(EngineBlock, AFrameWithMoreHitsThanTheEventListHoldsPlaysThemAll) {
  auto engine = preparedEngine();
  Project project = vaProject(8);
  for (int t = 0; t < 7; ++t) {
    for (int i = 0; i < 2; ++i) {
      Step& s = project.part.tracks[t].steps[i];
      s.on = 1;
      s.retrigCount = 32;
      s.rateTicks = 1;
    }
    project.part.tracks[t].steps[1].micro = -64;  // half a step early: due at once as well
  }
  project.part.tracks[7].steps[0].on = 1;
  engine->loadProject(project);
  const std::size_t capacity = engine->events.capacity();
  ProcessContext flat;
  flat.tempo = 4.0e6;  // 0.18 frames a step
  Block b;
  engine->process(b.left.data(), b.right.data(), 1, flat);
  EXPECT_EQ(engine->scheduler.pendingCount, 0);
  for (int t = 0; t < 8; ++t) EXPECT_NE(engine->voiceA[t]->active, 0) << "track " << t;
  EXPECT_EQ(engine->events.capacity(), capacity);
}

TEST(EngineBlock, TheDemoGrooveRendersDeterministically) {
  constexpr int eightBars = 8 * 16 * 60 * 48000 / (124 * 4) / kTestBlock + 1;
  Project demo = buildDemoProject();
  demo.seed = 0x1234567890abcdefULL;
  std::vector<float> renders[2];
  for (std::vector<float>& out : renders) {
    auto engine = preparedEngine();
    engine->loadProject(demo);
    out = renderBlocks(*engine, eightBars);
  }
  ASSERT_EQ(renders[0].size(), renders[1].size());
  EXPECT_EQ(0, std::memcmp(renders[0].data(), renders[1].data(), renders[0].size() * sizeof(float)));
  float peak = 0.0f;
  for (const float x : renders[0]) peak = std::max(peak, std::fabs(x));
  EXPECT_GT(peak, 0.01f);
}

// --- Tracks that move while the groove plays ---

// A kick; a snare rolling 32 hits a quarter step apart from step 0 (they end
// half a loop in, inside the loop); a hat; an open hat of sixteenth
// triplets, whose own clock must travel with it when it changes places.
Project movingGroove() {
  Project project = vaProject(4);
  Part& part = project.part;
  testing::playSteps(part, 0, {0, 4, 8, 12});
  testing::playSteps(part, 1, {0, 8});
  part.tracks[1].steps[0].retrigCount = 32;
  part.tracks[1].steps[0].rateTicks = 6;
  testing::playSteps(part, 2, {2, 6, 10, 14});
  part.tracks[3].rate = 4;
  testing::playSteps(part, 3, {0, 3, 5, 9});
  return project;
}

// One hit, by the id of the track that released it.
struct TrackHit {
  std::int64_t counter;
  int hit;
  std::int64_t frame;
  auto operator<=>(const TrackHit&) const = default;
};

// The hits a track's steps ask for on the grid (no swing or timing here):
// those of the steps that start at frame `from` or later, falling before
// frame `until`.
void askedFor(const Track& track, std::int64_t from, std::int64_t until, std::vector<TrackHit>& out) {
  const std::int64_t stepFrames = track.rate == 4 ? 4000 : kFramesPerStep;
  for (std::int64_t c = (from + stepFrames - 1) / stepFrames; c * stepFrames < until; ++c) {
    const Step& step = track.steps[static_cast<std::size_t>(c % track.length)];
    if (step.on == 0) continue;
    for (int h = 0; h < std::max<int>(step.retrigCount, 1); ++h) {
      const std::int64_t frame = c * stepFrames + h * step.rateTicks * stepFrames / 24;
      if (frame < until) out.push_back({c, h, frame});
    }
  }
}

// Removals, their undo and redo, and a kit of fewer tracks, sent as the
// window sends them while the groove plays: the command queued and the edited
// project posted with the position kept (undo and redo post the project
// alone). Every hit must come from the track that asked for it, with that
// track's step, exactly once; a track that is gone releases nothing, and one
// that comes back plays from its next step on.
TEST(EngineBlock, WaitingHitsFollowTheirTrackWhenTracksMove) {
  enum class Move { Remove, Undo, Redo, FewerTracks };
  struct At {
    int block;
    Move move;
  };
  struct Case {
    const char* name;
    int track;         // the track removed
    int postLater;     // blocks between the command and the project's post
    std::vector<At> moves;
  };
  // Block 47 is a quarter into the loop, with the snare's roll half played;
  // block 190 is a block into the next loop's roll.
  const std::vector<At> removeUndoRedo = {{47, Move::Remove}, {70, Move::Undo}, {190, Move::Redo}};
  const Case cases[] = {
      {"the rolling track", 1, 0, removeUndoRedo},
      {"the track before it", 0, 0, removeUndoRedo},
      {"the track after it", 2, 0, removeUndoRedo},
      {"the rolling track, the project posted a block after the command", 1, 1, removeUndoRedo},
      {"a kit of two other tracks", 0, 0, {{47, Move::FewerTracks}}},
  };
  constexpr int blocks = 400;
  constexpr std::int64_t end = std::int64_t{blocks} * kTestBlock;
  const Project groove = movingGroove();
  Project kit = groove;  // new sounds on the first two tracks' steps
  kit.part.numTracks = 2;
  for (int t = 2; t < 8; ++t) kit.part.tracks[t] = Track{};
  copyBounded(kit.part.tracks[0].id, "v-bongo", kShortTextBytes);
  copyBounded(kit.part.tracks[1].id, "v-conga", kShortTextBytes);

  auto engine = preparedEngine();
  Block b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->loadProject(groove);
    const auto start = static_cast<std::int64_t>(engine->sampleClock);
    Project window = groove;
    std::vector<Project> undo, redo;
    std::map<std::string, std::vector<TrackHit>> played;
    int postAt = -1;
    for (int block = 0; block < blocks; ++block) {
      for (const At& at : c.moves) {
        if (at.block != block) continue;
        if (at.move == Move::Remove) {
          undo.push_back(window);
          EditCommand cmd;
          cmd.kind = EditKind::RemoveTrack;
          cmd.track = static_cast<std::uint32_t>(c.track);
          applyEditCommand(window, cmd);
          engine->queueCommand(cmd);
          postAt = block + c.postLater;
        } else {
          std::vector<Project>& from = at.move == Move::Undo ? undo : redo;
          if (at.move == Move::FewerTracks) {
            undo.push_back(window);
            window = kit;
          } else {
            (at.move == Move::Undo ? redo : undo).push_back(window);
            window = from.back();
            from.pop_back();
          }
          postAt = block;
        }
      }
      if (block == postAt) engine->postProjectSnapshot(new Project(window), true);
      const std::int64_t clock = static_cast<std::int64_t>(engine->sampleClock) - start;
      engine->process(b.left.data(), b.right.data(), kTestBlock, ProcessContext{});
      engine->drainRetiredBlocks();
      for (const StepEvent& e : engine->events) {
        const Track& track = engine->project.part.tracks[static_cast<std::size_t>(e.track)];
        ASSERT_LT(e.track, engine->project.part.numTracks);
        EXPECT_EQ(e.step, &track.steps[static_cast<std::size_t>(e.stepIndex)]);
        played[track.id].push_back({e.counter, e.hit, clock + e.offset});
      }
    }

    // Where each track stood over the run: from which frame it plays, and
    // until which frame its hits may sound.
    std::map<std::string, std::vector<TrackHit>> expected;
    const std::int64_t f1 = std::int64_t{c.moves[0].block} * kTestBlock;
    const bool fewer = c.moves[0].move == Move::FewerTracks;
    for (int t = 0; t < groove.part.numTracks; ++t) {
      const Track& track = groove.part.tracks[t];
      std::vector<TrackHit>& hits = expected[track.id];
      if (fewer) {
        askedFor(track, 0, f1, hits);
      } else if (t != c.track) {
        askedFor(track, 0, end, hits);
      } else {
        const std::int64_t f2 = std::int64_t{c.moves[1].block} * kTestBlock;
        const std::int64_t f3 = std::int64_t{c.moves[2].block} * kTestBlock;
        askedFor(track, 0, f1, hits);   // until it is removed
        askedFor(track, f2, f3, hits);  // back from the undo until the redo
      }
    }
    if (fewer) {
      for (int t = 0; t < 2; ++t) askedFor(kit.part.tracks[t], f1, end, expected[kit.part.tracks[t].id]);
    }
    for (auto& [id, hits] : played) std::sort(hits.begin(), hits.end());
    for (auto& [id, hits] : expected) std::sort(hits.begin(), hits.end());
    EXPECT_EQ(played, expected);
  }
}

}  // namespace
}  // namespace tavi::tm
