/*
 * Drives a file dialog request through its whole round trip. Widget code asks inside a frame, the
 * test plays the host by taking the pending request between frames and storing a result under its
 * key, and a later frame collects that result. The state lives in the UI context, so it carries
 * over from frame to frame.
 */
#include "ui/context/file_dialog.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "tests/ui/headless_ui.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

FileDialogRequest openWav() {
  FileDialogRequest request;
  request.title = "Load sample";
  request.filters = {{"WAV audio", {"wav"}}};
  return request;
}

TEST(FileDialog, OneRequestAtATimeAndItsOutcomeIsTakenOnce) {
  HeadlessUi h;
  FileDialogState& state = h.ui->fileDialogs;
  h.frame([] {
    EXPECT_FALSE(fileDialogBusy());
    EXPECT_TRUE(requestFileDialog("open", openWav()));
    // A different id is refused too: the limit holds for the whole UI context, not per id.
    EXPECT_FALSE(requestFileDialog("saveAs", FileDialogRequest{}));
    EXPECT_TRUE(fileDialogBusy());
  });

  auto taken = state.takePending();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->second.title, "Load sample");
  // Taking the request empties the pending slot, so a host that polls again does not open a second
  // dialog.
  EXPECT_FALSE(state.takePending().has_value());
  h.frame([] {
    // Still busy while the dialog runs: no second request gets in.
    EXPECT_TRUE(fileDialogBusy());
    EXPECT_FALSE(requestFileDialog("open", openWav()));
    EXPECT_FALSE(takeFileDialogResult("open").has_value());
  });

  // The key handed out with the request routes the answer back to its asker.
  state.storeResult(taken->first, FileDialogResult{FileDialogStatus::Cancelled, {}});
  h.frame([] {
    EXPECT_FALSE(fileDialogBusy());
    std::optional<FileDialogResult> result = takeFileDialogResult("open");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->status, FileDialogStatus::Cancelled);
    EXPECT_TRUE(result->paths.empty());
    EXPECT_FALSE(takeFileDialogResult("open").has_value());
  });
}

TEST(FileDialog, TheIdIsKeyedInTheCurrentIdScope) {
  HeadlessUi h;
  h.frame([] {
    ImGui::PushID("header");
    EXPECT_TRUE(requestFileDialog("open", openWav()));
    ImGui::PopID();
  });
  auto taken = h.ui->fileDialogs.takePending();
  ASSERT_TRUE(taken.has_value());
  h.ui->fileDialogs.storeResult(taken->first, FileDialogResult{FileDialogStatus::Chosen, {"/a.wav"}});
  h.frame([] {
    ImGui::PushID("kits");
    // The same "open" under another pushed ID makes a different key. This miss must leave the
    // result in place for the "header" scope below.
    EXPECT_FALSE(takeFileDialogResult("open").has_value());
    ImGui::PopID();
    ImGui::PushID("header");
    std::optional<FileDialogResult> result = takeFileDialogResult("open");
    ImGui::PopID();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->paths, std::vector<std::string>{"/a.wav"});
  });
}

}  // namespace
}  // namespace tavi::ui
