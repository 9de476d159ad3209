// Edits in the program's window that must change the sound as the user asked
// and nothing else: an alt-drag retrig plays as a roll, the brightness handle
// follows the pointer, and breathe starts on a fresh drum as one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/groove/retrig_rates.h"
#include "engine/edits/edit_command_apply.h"
#include "engine/sequencer/step_scheduler.h"
#include "tests/editor/bench/anatomy/drum_layouts.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/engine/project_bytes.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;
using K = tm::EditKind;

// A tenth of a second a frame on the editor's clock: a drag's frames fall in one undo step.
EditorHarness::Options steadyOptions(float scale = 1.0f) {
  EditorHarness::Options o;
  o.frameSeconds = 0.1;
  o.scale = scale;
  if (scale > 1.0f) {
    // Small enough that the scaled window fits the test screen whole (the
    // drum graphs then have no room, the groove does).
    o.width = 900;
    o.height = 780;
  }
  return o;
}

// The handle is looked up when the returned function is called, not when the drag is queued, so a
// second drag starts from where the first one left the handle. The kind is captured by value
// because the function outlives this call. The graph must be showing such a handle, since the
// point is dereferenced unchecked.
EditorHarness::Where bodyHandle(NodeGraph::HandleKind kind) {
  return [kind](EditorHarness& e) {
    const NodeGraph& g = page(e).anatomy.graphs[AnatomyView::BodyLane];
    return testing::pixel(*g.handlePoint(testing::handleOfKind(g.handles, kind)));
  };
}

// Frames at which the part's scheduler fires the hits of one step in the part's first loop.
std::vector<std::int64_t> hitFrames(const tm::Part& part, int track, int step, double sampleRate) {
  // Runs a scheduler of its own over the part, block by block, with no audio and no window.
  tm::StepScheduler s;
  s.setSampleRate(sampleRate);
  s.reset(&part);
  std::vector<std::int64_t> out;
  std::vector<tm::StepEvent> events;
  // Fifteen steps' worth of frames, which ends the count before a sixteen-step loop comes round
  // and fires the step again. The last block may run up to 511 frames past this: at 6000 frames a
  // step the limit is 90000 and the 176 blocks cover 90112, still well short of the sixteenth
  // step's end.
  const std::int64_t bar = static_cast<std::int64_t>(s.samplesPerStep * 15);
  for (std::int64_t done = 0; done < bar; done += 512) {
    tm::scheduleBlock(s, 512, events);
    // An event's offset counts from the start of its block, so adding the frames already done
    // gives a position from the start of the part.
    for (const tm::StepEvent& e : events)
      if (e.track == track && e.stepIndex == step && e.isTrigger) out.push_back(done + e.offset);
  }
  return out;
}

TEST(KeepingEditsWindow, AnAltDragRetrigOnAFreshStepRollsSixteenthsInOneUndoStep) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h(steadyOptions(1.5f));
  // The transport is running when the window opens; the edits here are made with it stopped.
  h.host().running.store(0);
  tm::Project& project = h.host().project;
  // A reference into the host's own project, so the reads after undo, redo and the clicks below
  // see the live values.
  tm::Step& step = project.part.tracks[0].steps[0];
  auto before = std::make_shared<tm::Project>();
  std::size_t undoBefore = 0;
  std::vector<tm::EditCommand> sent;
  // The undone values start at -1 because the undo is expected to give 0: a script step that did
  // not run cannot pass for a good undo.
  int undoneCount = -1, undoneRate = -1, faster = 0, slower = 0;
  std::string fasterLabel, slowerLabel;
  h.wait(3).then([&](EditorHarness& e) {
    step.on = 1;
    step.retrigCount = 0;
    step.rateTicks = 0;  // a step never given a rate
    // The step was written directly, behind the editor's back, so the controller has to read it
    // again before the drag begins.
    e.view().benchController().refresh();
    // Empties the queue, so that what is taken after the drag holds the drag's commands alone. The
    // project copy and the undo count are taken after this setup too, and so describe the state
    // the drag starts from.
    e.takeCommands();
    *before = project;
    undoBefore = e.view().undoHistory().size();
  });
  // At 15 px a hit, 65 px makes four whole hits with 5 px to spare, so a rounded start pixel
  // cannot tip the count to three.
  h.holdModifiers(KMOD_ALT)
      .drag([](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(0)); }, 65, 0, 5)  // 4 x 15 px
      .releaseModifiers(KMOD_ALT);
  // The commands are taken before the undo and redo below, so nothing those do can be mixed in
  // with the drag's.
  h.then([&](EditorHarness& e) { sent = e.takeCommands(); }).wait(2).shoot("retrig_alt_drag_roll");
  // The redo puts the roll back, so the chip clicks start from 24 ticks and the history is as long
  // as it was after the drag.
  h.then([&](EditorHarness& e) {
    e.view().undo();
    undoneCount = step.retrigCount;
    undoneRate = step.rateTicks;
    e.view().redo();
  });
  // The chip steps from the 1/16 it shows.
  const auto chip = [](EditorHarness& e) { return testing::centreOf(page(e).groove.chipRect(0)); };
  // The pause keeps the click out of the drag's undo step. From 24 ticks, the 1/16, a click goes
  // one rate faster to 16 ticks, the triplet: two thirds of 24. The label comes from the rate the
  // cell shows, not from the step, so both are checked.
  h.pause(0.6).click(chip).then([&](EditorHarness& e) {
    faster = step.rateTicks;
    fasterLabel = retrigRates[nearestRetrigRate(page(e).groove.cells[0].retrigRate)].label;
  });
  // A right click goes the other way, from 16 ticks back to 24. Its own pause keeps it from
  // joining the click before it.
  h.pause(0.6).click(chip, SDL_BUTTON_RIGHT).then([&](EditorHarness& e) {
    slower = step.rateTicks;
    slowerLabel = retrigRates[nearestRetrigRate(page(e).groove.cells[0].retrigRate)].label;
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  std::vector<int> kinds;
  // Kind and index packed into one number for the failure message: kind 3 with index 12 prints as
  // 312.
  for (const tm::EditCommand& c : sent) kinds.push_back(c.kind * 100 + static_cast<int>(c.index));
  ASSERT_FALSE(sent.empty());
  // The last command must carry the final count, so the rate has to be sent before it.
  EXPECT_EQ(static_cast<int>(sent.back().value), 4) << ::testing::PrintToString(kinds);
  const auto rates = std::count_if(sent.begin(), sent.end(), [](const tm::EditCommand& c) {
    return c.kind == K::StepField && c.index == tm::StepFieldKind::RateTicks;
  });
  EXPECT_EQ(rates, 1) << "the rate is set once, when the roll begins";

  // The engine's copy, the commands applied to the project it had: the same
  // project, and the roll plays four hits a sixteenth apart.
  tm::Project engine = *before;
  // Applied in the order they were sent, since a later count replaces an earlier one.
  for (tm::EditCommand c : sent) tm::applyEditCommand(engine, c);
  const tm::Step& played = engine.part.tracks[0].steps[0];
  EXPECT_EQ(played.retrigCount, 4);
  EXPECT_EQ(played.rateTicks, 24);
  // Straight time, so that one step apart is a whole sixteenth (the demo swings).
  engine.part.swing = 50.0f;
  // The track has a swing field besides the part's, so both are set before the spacing is
  // measured.
  engine.part.tracks[0].swing = -1.0f;
  tm::StepScheduler clock;
  clock.setSampleRate(48000.0);
  clock.reset(&engine.part);
  // Cut down to whole frames, which is why the gaps below may be one frame off. At 120 bpm and
  // 48000 Hz a sixteenth is 6000 frames. The rate must be the one given to hitFrames.
  const auto sixteenth = static_cast<std::int64_t>(clock.trackStepFrames[0]);
  const std::vector<std::int64_t> frames = hitFrames(engine.part, 0, 0, 48000.0);
  ASSERT_EQ(frames.size(), 4u) << ::testing::PrintToString(frames);
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_NEAR(frames[i] - frames[i - 1], sixteenth, 1) << i;

  // The undo and redo cancel out, which leaves the drag and the two clicks.
  EXPECT_EQ(h.view().undoHistory().size(), undoBefore + 3) << "one step for the drag, one per chip click";
  EXPECT_EQ(undoneCount, 0) << "one undo takes back count and rate together";
  EXPECT_EQ(undoneRate, 0);
  EXPECT_EQ(faster, 16);
  EXPECT_EQ(fasterLabel, "1/16T");
  EXPECT_EQ(slower, 24);
  EXPECT_EQ(slowerLabel, "1/16");
}

TEST(KeepingEditsWindow, TheBrightnessHandleFollowsThePointerBothWays) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h(steadyOptions());
  h.host().running.store(0);
  const int tone = testing::drumParam("res_tone");
  tm::Part& part = h.host().project.part;
  // Goes through the track's sound index at every call, so it reads the value as it stands at that
  // moment.
  const auto brightness = [&] {
    return part.sounds[static_cast<std::size_t>(part.tracks[1].soundIndex)].params[static_cast<std::size_t>(tone)];
  };
  struct Reading {
    float value = 0;
    float pointerY = 0;
    float handleY = 0;
  };
  Reading start, down, up;
  float top = 0, bottom = 0;
  // Makes a script step that fills one reading. The reading and the start are held by reference
  // and filled while the script runs; dy is copied.
  const auto read = [&](Reading& r, float dy) {
    return [&r, &brightness, dy, &start](EditorHarness& e) {
      const NodeGraph& g = page(e).anatomy.graphs[AnatomyView::BodyLane];
      r.value = brightness();
      r.handleY = g.handlePoint(testing::handleOfKind(g.handles, NodeGraph::HandleKind::Brightness))->y;
      // The expected pointer is the whole pixel of the starting handle plus the drag: a handle at
      // 100.6 dragged by 9 gives 109. For the start reading r and start are the same object, so
      // the handle's height has to be stored first, as it is above.
      r.pointerY = std::floor(start.handleY) + dy;
    };
  };
  h.wait(3).then([&](EditorHarness& e) {
    e.view().setCurrentTrack(1);  // the snare: a shell body with a brightness handle
    e.view().benchController().refresh();
  });
  // The ends of the handle's travel are read once the snare's graph has had two frames to be
  // drawn. Full brightness is the upper end, hence the smaller y, which is the order the clamps
  // below need.
  h.wait(2).then([&](EditorHarness& e) {
    const NodeGraph& g = page(e).anatomy.graphs[AnatomyView::BodyLane];
    top = g.toneTiltEndY(1.0f);
    bottom = g.toneTiltEndY(0.0f);
  });
  h.then(read(start, 0));
  h.drag(bodyHandle(NodeGraph::HandleKind::Brightness), 0, 9, 5).wait(2).then(read(down, 9));
  h.shoot("brightness_dragged_down");
  h.pause(0.6).drag(bodyHandle(NodeGraph::HandleKind::Brightness), 0, -18, 6).wait(2).then([&](EditorHarness& e) {
    read(up, 0)(e);
    // The second drag begins where the first left the handle, so the pointer worked out from the
    // start is replaced: from 109 it ends at 91.
    up.pointerY = std::floor(down.handleY) - 18;
  });
  h.shoot("brightness_dragged_up");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_LT(down.value, start.value) << "down is darker";
  EXPECT_GT(down.handleY, start.handleY) << "and the handle went down with the pointer";
  // The handle stops at the ends of its travel while the pointer can go on, so the pointer is
  // clamped before the two are compared.
  EXPECT_NEAR(down.handleY, std::clamp(down.pointerY, top, bottom), 2.0f);
  EXPECT_GT(up.value, down.value) << "up is brighter";
  EXPECT_LT(up.handleY, down.handleY);
  EXPECT_NEAR(up.handleY, std::clamp(up.pointerY, top, bottom), 2.0f);
}

TEST(KeepingEditsWindow, ABreatheDragOnAFreshDrumAddsOneTrackEntryAsOneUndoStep) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h(steadyOptions());
  h.host().running.store(0);
  tm::Track& track = h.host().project.part.tracks[0];
  std::size_t undoBefore = 0;
  std::vector<tm::EditCommand> sent;
  int undone = -1;
  h.wait(3).then([&](EditorHarness& e) {
    // A fresh drum has no random entries, neither on the track nor on its steps, so whatever is
    // found afterwards came from the drag.
    track.trackRandCount = 0;
    for (tm::Step& s : track.steps) s.randCount = 0;
    // With no step selected, the drag is expected to write to the whole track; the check on the
    // command kinds below relies on it.
    e.view().setCurrentStep(-1);
    e.view().benchController().refresh();
    e.takeCommands();
    undoBefore = e.view().undoHistory().size();
  });
  h.holdModifiers(KMOD_SHIFT).drag(bodyHandle(NodeGraph::HandleKind::Length), 40, 0, 5).releaseModifiers(KMOD_SHIFT);
  h.then([&](EditorHarness& e) { sent = e.takeCommands(); }).shoot("breathe_on_fresh_drum");
  std::size_t undoAfter = 0;
  std::uint8_t entries = 0;
  tm::ParamRand entry{};
  // Count and entry are copied out before the undo, which takes them away again.
  h.then([&](EditorHarness& e) {
    undoAfter = e.view().undoHistory().size();
    entries = track.trackRandCount;
    entry = track.trackRands[0];
    e.view().undo();
    undone = track.trackRandCount;
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  ASSERT_FALSE(sent.empty());
  for (const tm::EditCommand& c : sent) EXPECT_EQ(c.kind, K::TrackRand) << "a breathe drag sets no value";
  EXPECT_EQ(entries, 1);
  // The body's length handle stands for the decay parameter, so the new entry must name that one.
  EXPECT_EQ(entry.param, testing::drumParam("res_decay"));
  EXPECT_GT(entry.depth, 0.0f);
  EXPECT_EQ(undoAfter, undoBefore + 1) << "one undo step for the whole drag";
  EXPECT_EQ(undone, 0);
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

TEST(KeepingEditsWindow, OneClickOnAnLfoChipsRateIsOneUndoStepBackToFreeRunning) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h(steadyOptions());
  h.host().running.store(0);
  // Gives an index into the lane's handles, looked up afresh at each use because the handles
  // belong to the graph as it was last laid out.
  const auto lengthHandle = [](EditorHarness& e) {
    const NodeGraph& g = page(e).anatomy.graphs[AnatomyView::HitLane];
    return testing::handleOfKind(g.handles, NodeGraph::HandleKind::Length);
  };
  auto before = std::make_unique<tm::Project>();
  std::size_t undoBefore = 0, undoAfter = 0;
  tm::TrackLfo clicked{};
  // Starts as a text that cannot pass, so the check at the end fails if the undo step did not run.
  std::string undone = "not undone";
  h.wait(3).then([&](EditorHarness& e) {
    // The kick's first LFO, free running, on the hit's length.
    const NodeGraph& g = page(e).anatomy.graphs[AnatomyView::HitLane];
    tm::TrackLfo& lfo = e.host().project.part.tracks[0].lfos[0];
    // Reset to the defaults first, so that nothing the demo project set on this LFO, such as sync
    // or a division, is left over.
    lfo = tm::TrackLfo{};
    lfo.on = 1;
    lfo.dest = static_cast<std::uint8_t>(g.handles[static_cast<std::size_t>(lengthHandle(e))].param);
    lfo.depth = 0.5f;
    e.view().setCurrentTrack(0);
    e.view().setCurrentStep(-1);
    e.view().commitProject(true);
    e.view().revalidateSelection();
  });
  // Taken after the commit above, so the new LFO is part of the state the undo must return to and
  // is not counted as the click's step.
  h.wait(2).then([&](EditorHarness& e) {
    *before = e.host().project;
    undoBefore = e.view().undoHistory().size();
  });
  // The rate is the chip's right-hand part.
  h.click([&](EditorHarness& e) {
    const NodeGraph& g = page(e).anatomy.graphs[AnatomyView::HitLane];
    // If there is no chip the click lands near the window's corner, and the test fails at its
    // checks instead of reading an empty optional.
    const ui::Rect chip = g.chipRect(lengthHandle(e)).value_or(ui::Rect{});
    // Six pixels in from the right edge, scaled with the window, and halfway down: a chip at x
    // 100, 40 wide, is clicked at 134 at scale 1.
    return testing::pixel(ImVec2(chip.x + chip.w - 6 * e.lastFrame.scale, chip.y + chip.h / 2));
  });
  h.wait(2).shoot("lfo_rate_clicked").then([&](EditorHarness& e) {
    clicked = e.host().project.part.tracks[0].lfos[0];
    undoAfter = e.view().undoHistory().size();
    e.view().undo();
    // Compares the whole project, so a change the click made outside the LFO and the undo left
    // behind would show up as well.
    undone = testing::projectDifference(*before, e.host().project);
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(clicked.sync, 1) << "the click synced the LFO";
  EXPECT_EQ(clicked.rateDiv, 0) << "at the first division";
  EXPECT_EQ(undoAfter, undoBefore + 1) << "one undo step";
  EXPECT_EQ(undone, "") << "one undo gives back free running";
}

}  // namespace
}  // namespace tavi
