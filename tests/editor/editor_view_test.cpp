/*
 * Feeds the editor view frames at chosen times in milliseconds and checks how the playhead follows
 * the engine's step and how retired pools count down to removal. The tests store currentStep,
 * running and releaseAcknowledged in the host themselves, call frameAt, then read the view or the
 * host. A stored value shows only in the next frame, so the order of stores and frames is the
 * scenario.
 */
#include <gtest/gtest.h>

#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorFixture;

void setEngineStep(EditorFixture& f, int step) { f.host->engine.currentStep.store(step); }

TEST(EditorPlayhead, RunsThroughAStepInItsLengthAtTheTempo) {
  struct Case {
    float bpm;
    double stepMs;
  };
  // 120 bpm: a 16th lasts 125 ms; below 20 bpm, the length of 20 bpm.
  for (const Case c : {Case{120.0f, 125.0}, Case{10.0f, 750.0}, Case{20.0f, 750.0}}) {
    EditorFixture f;
    f.host->project.part.bpm = c.bpm;
    setEngineStep(f, 4);
    f.frameAt(1000.0);
    EXPECT_EQ(f.view->stepChange(), 4);
    EXPECT_FLOAT_EQ(f.view->playheadPosition(), 4.0f);
    // Half a step in: at 120 bpm this is 1062.5 ms, so the position is 4 + 62.5 / 125 = 4.5. The
    // step is unchanged since the frame before, hence the -1.
    f.frameAt(1000.0 + c.stepMs / 2);
    EXPECT_NEAR(f.view->playheadPosition(), 4.5f, 1e-4) << c.bpm;
    EXPECT_EQ(f.view->stepChange(), -1);
    f.frameAt(1000.0 + c.stepMs * 3);
    EXPECT_FLOAT_EQ(f.view->playheadPosition(), 5.0f) << "never past the end of the step";
  }
}

TEST(EditorPlayhead, OutputLatencyDelaysTheStepThatIsShown) {
  EditorFixture f;
  f.host->outputLatencyMs = 30.0;
  f.host->project.part.bpm = 120.0f;
  setEngineStep(f, 2);
  f.frameAt(1000.0);
  EXPECT_EQ(f.view->stepChange(), 2);
  // Step 3 is first seen at 1140, so with 30 ms of latency it is due at 1170. Until then step 2
  // runs on: 110 / 125 = 0.88 at 1140, and 130 / 125 is held at 1 at 1160.
  setEngineStep(f, 3);
  f.frameAt(1140.0);  // the engine moved on; the ear has not yet
  EXPECT_EQ(f.view->displayedStep(), 2);
  EXPECT_EQ(f.view->stepChange(), -1);
  EXPECT_NEAR(f.view->playheadPosition(), 2.0f + (1140.0 - 30.0 - 1000.0) / 125.0, 1e-4);
  f.frameAt(1160.0);
  EXPECT_EQ(f.view->displayedStep(), 2);
  EXPECT_FLOAT_EQ(f.view->playheadPosition(), 3.0f) << "the fraction stops at 1";
  f.frameAt(1171.0);
  EXPECT_EQ(f.view->stepChange(), 3);
  EXPECT_NEAR(f.view->playheadPosition(), 3.0f + 1.0 / 125.0, 1e-4);
  EXPECT_EQ(f.view->benchPage().groove.playingStep, 3);
}

TEST(EditorPlayhead, StoppingClearsThePlayingStepOnce) {
  EditorFixture f;
  setEngineStep(f, 6);
  f.frameAt(0);
  EXPECT_EQ(f.view->benchPage().groove.playingStep, 6);
  f.host->running.store(0);
  f.frameAt(20);
  EXPECT_EQ(f.view->benchPage().groove.playingStep, -1);
  EXPECT_FLOAT_EQ(f.view->playheadPosition(), -1.0f);
  // A marker: if stopped frames kept clearing the step, it would turn back to -1.
  f.view->benchPage().groove.playingStep = 9;
  f.frameAt(40);
  EXPECT_EQ(f.view->benchPage().groove.playingStep, 9) << "nothing is written while stopped";
}

tm::RetiredPool retired(std::uint32_t ticket) {
  tm::RetiredPool r;
  r.releaseTicket = ticket;
  return r;
}

TEST(EditorHousekeeping, AnAcknowledgedPoolGoesSixtyTicksLater) {
  EditorFixture f;
  f.host->retiredPools.push_back(retired(1));
  f.host->retiredPools.push_back(retired(2));
  f.host->engine.releaseAcknowledged.store(1);
  // One frame per 30 Hz tick; the first tick sees the acknowledgement.
  double t = 0.0;
  // The tick that sees the acknowledgement already takes the countdown to 59, so 59 ticks leave 1
  // and the frame after the loop is the sixtieth.
  for (int tick = 1; tick <= 59; ++tick, t += 1000.0 / 30.0) f.frameAt(t + 1.0);
  ASSERT_EQ(f.host->retiredPools.size(), 2u);
  EXPECT_EQ(f.host->retiredPools[0].countdown, 1);
  f.frameAt(t + 1.0);
  ASSERT_EQ(f.host->retiredPools.size(), 1u);
  EXPECT_EQ(f.host->retiredPools[0].releaseTicket, 2u) << "not acknowledged: stays";
  EXPECT_EQ(f.host->retiredPools[0].countdown, -1);
}

TEST(EditorHousekeeping, RunsAtThirtyHertzWhateverTheFrameRate) {
  struct Case {
    double fps;
    int frames;
    int expectedTicks;
  };
  // At 20 frames a second every frame ticks; at 144 about every fifth does.
  for (const Case c : {Case{20.0, 20, 20}, Case{144.0, 144, 30}}) {
    EditorFixture f;
    f.host->retiredPools.push_back(retired(1));
    f.host->engine.releaseAcknowledged.store(1);
    for (int i = 0; i < c.frames; ++i) f.frameAt(i * 1000.0 / c.fps);
    // The countdown starts from 60, so the difference is the number of ticks run. At 20 fps,
    // frames are 50 ms apart and the tick time missed between them is not made up.
    EXPECT_EQ(60 - f.host->retiredPools[0].countdown, c.expectedTicks) << c.fps << " fps";
  }
}

TEST(EditorHousekeeping, AWrappedTicketCountsAsAcknowledged) {
  EditorFixture f;
  // Compared as plain numbers, 1 is below 0xFFFFFFFF and the pool would wait. The difference
  // modulo 2^32 is 2, so the ticket counts as passed.
  f.host->retiredPools.push_back(retired(0xFFFFFFFFu));
  f.host->engine.releaseAcknowledged.store(1);  // two requests later, past the wrap
  f.frameAt(0);
  EXPECT_EQ(f.host->retiredPools[0].countdown, 59);
}

}  // namespace
}  // namespace tavi
