// The program's window left alone: with the transport stopped it waits for
// input and draws nothing, while its housekeeping goes on; playing, it draws
// at a calm rate; without sound, it rests even with Play pressed.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <miniaudio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/documents/project_file_support.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/window_screens.h"
#include "ui/draw/text.h"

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

TEST(EditorIdle, PlayingUntouchedItDrawsAtACalmRateAndThePlayheadMoves) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({.audio = testing::nullBackendAudio, .args = {}, .scale = 1.0f, .width = 960, .height = 940});
  int framesBefore = 0, framesAfter = 0;
  double timeBefore = 0.0, timeAfter = 0.0;
  float positionBefore = -1.0f, positionAfter = -1.0f;
  // A second and more without input first: the window is calm from then on.
  h.wait(10).idleFor(1.5).then([&](EditorHarness& e) {
    framesBefore = e.frameNumber;
    timeBefore = e.lastFrame.time;
    positionBefore = e.view().playheadPosition();
  });
  h.idleFor(2.0).then([&](EditorHarness& e) {
    framesAfter = e.frameNumber;
    timeAfter = e.lastFrame.time;
    positionAfter = e.view().playheadPosition();
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  const int frames = framesAfter - framesBefore;
  std::printf("%d frames in %.2f s while playing untouched\n", frames, timeAfter - timeBefore);
  EXPECT_GT(frames, 10) << "frames go on without input while playing";
  // Calm frames start at least 33 ms apart on the frames' own clock.
  EXPECT_LE(frames, static_cast<int>((timeAfter - timeBefore) / 0.033) + 1);
  EXPECT_GE(positionBefore, 0.0f);
  EXPECT_GE(positionAfter, 0.0f);
  EXPECT_NE(positionAfter, positionBefore);
}

// Playing at 60 bpm, a step lasts 250 ms: over 4 s every step the playhead
// moves to is in a frame shown on the window, and the frames in between,
// which show nothing new, are built but not shown. The Friday lights, which
// move at 30 a second on a Friday night, are off.
TEST(EditorIdle, PlayingEveryStepIsShownAndFramesThatShowNothingNewAreNot) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({.audio = testing::nullBackendAudio, .args = {}, .scale = 1.0f, .width = 960, .height = 940});
  struct Built {
    std::int32_t step;
    std::uint64_t shownBefore;
  };
  std::vector<Built> built;
  h.wait(3).then([](EditorHarness& e) {
    tm::EditCommand tempo{};
    tempo.kind = tm::EditKind::Tempo;
    tempo.value = 60.0f;
    e.view().applyEdit(tempo);
    e.program.jam->enabled = 0;
  });
  h.idleFor(1.5).then([&](EditorHarness& e) {
    e.eachFrame = [&built](EditorHarness& f) { built.push_back({f.view().displayedStep(), f.shownFrames()}); };
  });
  h.idleFor(4.0).then([](EditorHarness& e) { e.eachFrame = nullptr; });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  ASSERT_GT(built.size(), 2u);

  // Whether a frame was shown is known in the next one. Each run of frames
  // at one step after the first (whose start may have been shown before)
  // has a frame shown.
  int changes = 0, shown = 0;
  bool runShown = false;
  std::vector<std::int32_t> unseen;
  for (std::size_t k = 0; k + 1 < built.size(); ++k) {
    if (k > 0 && built[k].step != built[k - 1].step) {
      if (!runShown && changes > 0) unseen.push_back(built[k - 1].step);
      runShown = false;
      ++changes;
    }
    const bool wasShown = built[k + 1].shownBefore != built[k].shownBefore;
    shown += wasShown ? 1 : 0;
    runShown = runShown || wasShown;
  }
  if (!runShown && changes > 0) unseen.push_back(built[built.size() - 2].step);
  std::printf("%zu frames built over 4 s at 60 bpm, %d shown, %d step changes\n", built.size() - 1, shown, changes);
  EXPECT_GE(changes, 12) << "the playhead moved every 250 ms";
  EXPECT_LE(shown, changes + 2);
  EXPECT_TRUE(unseen.empty()) << unseen.size() << " steps never shown, the first " << unseen.front();
}

// A device that is not there, then comes and goes again: without sound Play
// leaves the window at rest, sound comes back without a restart, and a lost
// device is said in the header beside its other texts, down to the least
// window. One program start.
TEST(EditorIdle, WithoutSoundPlayRestsTheWindowAndALostDeviceIsSaid) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  bool deviceThere = false;
  EditorHarness::Options options;
  options.audio = [&deviceThere](tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam) {
    return deviceThere ? testing::nullBackendAudio(output, host, jam) : testing::failingAudio(output, host, jam);
  };
  EditorHarness h(options);
  struct RowText {
    ui::Rect box;
    std::string shown;
  };
  std::vector<RowText> texts;
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  // The header's first row of one frame: the audio status and the texts beside it.
  struct Row {
    std::optional<RowText> audio;
    std::vector<RowText> others;
  };
  std::vector<Row> rows;
  const auto look = [&](EditorHarness&) {
    Row row;
    for (const RowText& t : texts) {
      if (t.box.y > 70 || t.box.w <= 0.0f) continue;
      if (t.shown.rfind("No sound", 0) == 0) row.audio = t;
      else row.others.push_back(t);
    }
    rows.push_back(row);
  };

  std::string atStart, afterLoss;
  int framesBefore = 0, framesAfter = 0;
  float playheadWhileIdle = 0.0f, playheadBack = -1.0f;
  std::uint8_t runningWhileIdle = 0;
  h.wait(3).then([&](EditorHarness& e) { atStart = e.view().audioStatus; });
  h.click(694, 87);  // Play
  h.idleFor(1.5).then([&](EditorHarness& e) { framesBefore = e.frameNumber; });
  h.idleFor(3.0).then([&](EditorHarness& e) {
    framesAfter = e.frameNumber;
    playheadWhileIdle = e.view().playheadPosition();
    runningWhileIdle = e.host().running.load();
  });
  // Headphones plugged in: the next try finds them.
  h.then([&](EditorHarness&) { deviceThere = true; });
  h.until([&](EditorHarness& e) {
    playheadBack = e.view().playheadPosition();
    return e.view().audioStatus.empty() && playheadBack >= 0.0f;
  });
  // And pulled out: the device stops under the output.
  h.then([&](EditorHarness& e) {
    deviceThere = false;
    ma_device_stop(e.program.audio.device());
  });
  h.until([&](EditorHarness& e) { return !e.view().audioStatus.empty(); }).then([&](EditorHarness& e) {
    afterLoss = e.view().audioStatus;
  });
  h.wait(2).then([&](EditorHarness&) { texts.clear(); });
  h.shoot("no_sound_device_stopped").then(look);
  testing::resizeWindow(h, 480, 360).wait(4).then([&](EditorHarness&) { texts.clear(); });
  h.shoot("no_sound_device_stopped_minimum").then(look);
  EXPECT_EQ(h.run(), 0);
  ui::setTextProbe({});
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(atStart, "No sound: no output device could be opened");
  EXPECT_LE(framesAfter - framesBefore, 3) << "three seconds without sound after Play";
  EXPECT_LT(playheadWhileIdle, 0.0f) << "no playhead without sound";
  EXPECT_EQ(runningWhileIdle, 1) << "the transport as the user left it";
  EXPECT_GE(playheadBack, 0.0f);
  EXPECT_EQ(afterLoss, "No sound: the output device stopped");
  EXPECT_LT(h.view().playheadPosition(), 0.0f);
  ASSERT_EQ(rows.size(), 2u);
  for (const Row& row : rows) {
    ASSERT_TRUE(row.audio.has_value()) << "the audio status shows";
    EXPECT_FALSE(row.others.empty());
    for (const RowText& t : row.others) {
      const ui::Rect& a = row.audio->box;
      const bool apart = t.box.x + t.box.w <= a.x + 0.5f || a.x + a.w <= t.box.x + 0.5f || t.box.y + t.box.h <= a.y ||
                         a.y + a.h <= t.box.y;
      EXPECT_TRUE(apart) << "\"" << t.shown << "\" overlaps \"" << row.audio->shown << "\"";
    }
  }
}

}  // namespace
}  // namespace tavi
