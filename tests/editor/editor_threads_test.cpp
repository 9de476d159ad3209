// The editor working while the audio thread plays: every hand-over between
// the two (commands, whole projects, retired blocks, auditions) exercised at
// once. Run under ThreadSanitizer by the test command.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "app/program.h"
#include "tests/editor/editor_harness.h"
#include "tests/ui/headless_ui.h"

namespace tavi {
namespace {

TEST(EditorThreads, EditsCommitsUndoAndAuditionsWhileTheEngineRuns) {
  Program program;
  const char* argv[] = {"tavimorra"};
  startProgram(program, 1, argv, testing::nullBackendAudio);
  ASSERT_TRUE(program.audio.isOpen);
  EditorView& view = *program.view;
  ui::testing::HeadlessUi ui;

  const auto start = std::chrono::steady_clock::now();
  double ms = 0.0;
  for (int frame = 0; frame < 240; ++frame) {
    ui.begin();
    ui::FrameInfo info;
    info.time = ms / 1000.0;
    info.viewport = ui::Rect{0, 0, 960, 940};
    info.content = ui::Rect{20, 20, 920, 900};
    view.draw(info);
    ui.end();

    tm::EditCommand cmd;
    cmd.kind = frame % 3 == 0 ? tm::EditKind::ToggleStep : tm::EditKind::SoundParam;
    cmd.track = static_cast<std::uint32_t>(frame % 6);
    cmd.step = static_cast<std::uint32_t>(frame % 16);
    cmd.index = 4;
    cmd.value = 0.25f + 0.001f * frame;
    view.applyEdit(cmd);
    if (frame % 10 == 5) view.undo();
    if (frame % 10 == 7) view.redo();
    if (frame % 20 == 11) view.commitProject(true);
    if (frame % 40 == 13) view.audition(program.host->project.part.sounds[frame % 6], 0.9f, 1.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    ms += 1000.0 / 60.0;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  program.audio.close();
  // Once the device is closed the engine's copy must have caught up with the editor's.
  program.host->engine.drainRetiredBlocks();
  program.host->engine.takeSnapshot();
  program.host->engine.drainCommands();
  const auto* a = reinterpret_cast<const unsigned char*>(&program.host->engine.project);
  const auto* b = reinterpret_cast<const unsigned char*>(&program.host->project);
  std::size_t firstDifference = sizeof(tm::Project);
  for (std::size_t i = 0; i < sizeof(tm::Project) && firstDifference == sizeof(tm::Project); ++i)
    if (a[i] != b[i]) firstDifference = i;
  EXPECT_EQ(firstDifference, sizeof(tm::Project)) << "the engine's project differs from the editor's";
}

}  // namespace
}  // namespace tavi
