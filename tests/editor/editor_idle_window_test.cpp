// The program's window left alone: with the transport stopped it waits for
// input and draws nothing, while its housekeeping goes on; playing, it draws
// every frame.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/documents/project_file_support.h"
#include "tests/editor/editor_harness.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::haveDisplay;

// User and system CPU seconds from a /proc stat file (fields 14 and 15).
double cpuSeconds(const std::string& statPath) {
  std::ifstream in(statPath);
  std::string line;
  std::getline(in, line);
  // The command name may hold spaces: the fields count from after its ')'.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0.0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stod(field);
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct CpuSample {
  double thread = 0.0;
  double process = 0.0;
  std::chrono::steady_clock::time_point at;
};

// Taken on the interface thread, inside a frame.
CpuSample sampleCpu() {
  const long tid = syscall(SYS_gettid);
  return {cpuSeconds("/proc/self/task/" + std::to_string(tid) + "/stat"), cpuSeconds("/proc/self/stat"),
          std::chrono::steady_clock::now()};
}

TEST(EditorIdle, StoppedAndUntouchedItDrawsNothingYetKeepsHouse) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const tm::testing::TempFolder folder;
  EditorHarness h({});
  CpuSample start, end;
  int framesBefore = 0, framesAfter = 0, ticksBefore = 0, ticksAfter = 0;
  std::size_t retiredBefore = 0;
  h.wait(3).then([&](EditorHarness& e) {
    e.host().running.store(0);
    // An open retires the old sample pool; only housekeeping frees it, about
    // two seconds later.
    e.view().saveProject(folder.path() / "a");
    e.view().openProject(folder.path() / "a.project.tavi");
    retiredBefore = e.host().retiredPools.size();
  });
  // Until the window has drawn out what the last input started.
  h.idleFor(1.5).then([&](EditorHarness& e) {
    framesBefore = e.frameNumber;
    ticksBefore = e.idleTicks;
    start = sampleCpu();
  });
  h.idleFor(10.0).then([&](EditorHarness& e) {
    end = sampleCpu();
    framesAfter = e.frameNumber;
    ticksAfter = e.idleTicks;
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  const double wall = std::chrono::duration<double>(end.at - start.at).count();
  const double thread = (end.thread - start.thread) / wall, process = (end.process - start.process) / wall;
  std::printf("idle for %.1f s: interface thread %.2f %% of a core, process %.2f %%; %d frames, %d idle ticks\n",
              wall, thread * 100.0, process * 100.0, framesAfter - framesBefore, ticksAfter - ticksBefore);
  EXPECT_EQ(retiredBefore, 1u);
  EXPECT_TRUE(h.host().retiredPools.empty()) << "housekeeping went on without frames";
  // Only the frame that starts the idle step (the script's previous step
  // ended in a frame) and the one that ends it.
  EXPECT_LE(framesAfter - framesBefore, 2);
  EXPECT_GT(ticksAfter - ticksBefore, 0);
  EXPECT_LT(thread, 0.05);
  EXPECT_LT(process, 0.10);
}

TEST(EditorIdle, PlayingItDrawsEveryFrameAndThePlayheadMoves) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({.audio = testing::nullBackendAudio, .args = {}, .scale = 1.0f, .width = 960, .height = 940});
  int framesBefore = 0, framesAfter = 0;
  float positionBefore = -1.0f, positionAfter = -1.0f;
  h.wait(10).then([&](EditorHarness& e) {
    framesBefore = e.frameNumber;
    positionBefore = e.view().playheadPosition();
  });
  h.idleFor(2.0).then([&](EditorHarness& e) {
    framesAfter = e.frameNumber;
    positionAfter = e.view().playheadPosition();
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_GT(framesAfter - framesBefore, 10) << "frames go on without input while playing";
  EXPECT_GE(positionBefore, 0.0f);
  EXPECT_GE(positionAfter, 0.0f);
  EXPECT_NE(positionAfter, positionBefore);
}

}  // namespace
}  // namespace tavi
