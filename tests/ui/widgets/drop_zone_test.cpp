/*
 * Checks how files dragged over the window are filtered by extension, claimed by drop zones and
 * delivered. The shared state is the DroppedFiles of the UI context: setHover and setDropped fill
 * it, the dropZone calls of a frame read it and mark it accepted, and endFrame closes the frame.
 * The tests call endFrame after each frame, and by then a drop that was offered is gone, taken or
 * not.
 */
#include "ui/widgets/drop_zone.h"
#include "ui/context/dropped_files.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/ui/headless_ui.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

constexpr std::array<std::string_view, 1> kWav = {".wav"};
const Rect kZone{100, 100, 200, 200};

TEST(DroppedFiles, ExtensionsMatchTheEndOfTheNameIgnoringCase) {
  struct Case {
    std::string_view path, extension;
    bool matches;
  };
  // The dot belongs to the match, so kickwav fails, and only the end of the name counts, so
  // kick.wav.txt fails.
  const Case cases[] = {
      {"/samples/KICK.WAV", ".wav", true}, {"/samples/snare.wav", ".WAV", true},
      {"/samples/kickwav", ".wav", false}, {"/samples/kick.wav.txt", ".wav", false},
      {"wav", ".wav", false},              {"/samples/any.aif", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(hasExtension(c.path, c.extension), c.matches) << c.path << " " << c.extension;
}

TEST(DroppedFiles, AHoverIsClaimedThenTheDropArrivesOnceInTheNextFrame) {
  HeadlessUi h;
  DroppedFiles& files = h.ui->droppedFiles;
  files.setHover({"/s/KICK.WAV", "/s/notes.txt"}, ImVec2(150, 150));
  DropResult wavZone, anyZone, outside;
  auto frame = [&] {
    h.frame([&] {
      wavZone = dropZone(kZone, kWav);
      // An empty extension list filters nothing: this zone is offered both files, while the first
      // gets only the .wav one.
      anyZone = dropZone(Rect{120, 120, 50, 50}, {});  // overlaps the first
      outside = dropZone(Rect{400, 400, 50, 50}, {});
    });
    files.endFrame();
  };

  frame();
  EXPECT_TRUE(wavZone.hovering);
  EXPECT_FALSE(wavZone.dropped);
  EXPECT_EQ(wavZone.paths, std::vector<std::string>{"/s/KICK.WAV"});
  EXPECT_EQ(anyZone.paths.size(), 2u);
  EXPECT_FALSE(outside.hovering);
  EXPECT_TRUE(files.accepted);

  // Only a position is passed here. The paths are those remembered from setHover.
  files.setDropped(ImVec2(160, 160));
  frame();
  EXPECT_TRUE(wavZone.dropped);
  EXPECT_FALSE(wavZone.hovering);
  EXPECT_EQ(wavZone.paths, std::vector<std::string>{"/s/KICK.WAV"});

  frame();
  EXPECT_FALSE(wavZone.dropped || wavZone.hovering);
  EXPECT_TRUE(files.paths.empty());
}

TEST(DroppedFiles, FilesNoZoneTakesAreRefusedAndDiscardedAfterTheDrop) {
  HeadlessUi h;
  DroppedFiles& files = h.ui->droppedFiles;
  files.setHover({"/s/notes.txt"}, ImVec2(150, 150));
  DropResult result;
  h.frame([&] { result = dropZone(kZone, kWav); });
  files.endFrame();
  EXPECT_FALSE(result.hovering);
  EXPECT_FALSE(files.accepted);

  files.setDropped(ImVec2(150, 150));
  h.frame([&] { result = dropZone(kZone, kWav); });
  files.endFrame();
  EXPECT_FALSE(result.dropped);
  EXPECT_TRUE(files.paths.empty());
  EXPECT_FALSE(files.hovering || files.dropped);
}

TEST(DroppedFiles, LeavingTheWindowForgetsTheDrag) {
  HeadlessUi h;
  DroppedFiles& files = h.ui->droppedFiles;
  files.setHover({"/s/kick.wav"}, ImVec2(150, 150));
  h.frame([&] { dropZone(kZone, kWav); });
  files.endFrame();
  // Checked first so that clear has a claimed drag to forget.
  ASSERT_TRUE(files.accepted);
  files.clear();
  EXPECT_TRUE(files.paths.empty());
  EXPECT_FALSE(files.accepted || files.hovering);
}

}  // namespace
}  // namespace tavi::ui
