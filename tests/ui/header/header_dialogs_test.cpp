/*
 * Checks how the header saves, opens and asks for files, without drawing a whole header. The name
 * and folder helpers are called directly; the other tests go through a fixture that wraps its
 * options, state and result in a HeaderCall. A request goes from an action into the context's
 * fileDialogs, pending() takes it out with its key, storeResult() files an answer under that key,
 * and a later drawHeaderDialogs() turns the answer into a result field. State lasts from call to
 * call, while the result starts empty each time.
 */
#include "ui/header/header_dialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/ui/chrome_script.h"
#include "ui/context/ui_context.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

// Two extensions, so that a proposed name shows which of them was appended: the first, kit.tavi,
// and not tvk.
const std::vector<FileFilter> kKitFilters = {{"Kit", {"kit.tavi", "tvk"}}};

TEST(HeaderDialogs, DefaultSaveNameAppendsTheFirstExtensionOnce) {
  struct Case {
    std::string_view name;
    std::vector<FileFilter> filters;
    const char* expected;
  };
  // An empty name becomes Untitled before the extension goes on. No filters, or a filter without
  // extensions, leaves the name as it is.
  const Case cases[] = {
      {"Groove", kKitFilters, "Groove.kit.tavi"},
      {"Groove.kit.tavi", kKitFilters, "Groove.kit.tavi"},
      {"", kKitFilters, "Untitled.kit.tavi"},
      {"Groove.KIT.TAVI", kKitFilters, "Groove.KIT.TAVI.kit.tavi"},  // byte for byte
      {"Groove", {}, "Groove"},
      {"Groove", {{"Any", {}}}, "Groove"},
  };
  for (const Case& c : cases) {
    HeaderDocument document;
    document.name = c.name;
    document.filters = c.filters;
    EXPECT_EQ(defaultSaveName(document), c.expected) << c.name;
  }
}

TEST(HeaderDialogs, ParentFolderCutsAtTheLastSeparatorOfEitherKind) {
  struct Case {
    const char* path;
    const char* folder;
  };
  // The separator itself is cut off too, so a file directly under the root gives the same empty
  // folder as a bare file name.
  const Case cases[] = {{"C:\\music\\a.kit.tavi", "C:\\music"},
                        {"/home/me/kits/a.kit.tavi", "/home/me/kits"},
                        {"/home/me\\odd/a.kit", "/home/me\\odd"},
                        {"a.kit.tavi", ""},
                        {"/a.kit.tavi", ""},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(parentFolder(c.path), c.folder) << c.path;
}

// One header call inside a frame, with the dialog state of a fresh context.
class HeaderDialogsCall : public ::testing::Test {
 protected:
  HeaderDialogsCall() {
    HeaderDocument document;
    document.name = "Groove";
    document.filters = kKitFilters;
    document.defaultFolder = "/kits";
    options.document = document;
  }
  void run(const std::function<void(HeaderCall&)>& body) {
    // Without this reset a value reported by an earlier call would still be there and could pass
    // for this call's answer.
    result = {};
    h.frame([&] {
      // Each call runs under the same ID, so whatever a body derives from ImGui's ID stack comes
      // out the same in a later call.
      ImGui::PushID("tavi.header");
      HeaderCall call{options, state, result};
      body(call);
      ImGui::PopID();
    });
  }
  // Takes the waiting request as a host would and keeps its key. It has to run before
  // storeResult(), which needs that key to address the answer.
  std::optional<FileDialogRequest> pending() {
    auto taken = h.ui->fileDialogs.takePending();
    if (!taken) return std::nullopt;
    key = taken->first;
    return taken->second;
  }

  HeadlessUi h;
  HeaderOptions options;
  HeaderState state;
  HeaderResult result;
  std::uint32_t key = 0;
};

TEST_F(HeaderDialogsCall, SaveUsesTheKnownPathElseAsksWithAProposedName) {
  options.document->path = "/home/me/Groove.kit.tavi";
  run([](HeaderCall& call) { saveDocument(call); });
  EXPECT_EQ(result.savePath, "/home/me/Groove.kit.tavi");
  EXPECT_FALSE(h.ui->fileDialogs.pending);

  // An empty path counts as no file yet, so the same action now asks instead of reporting a path.
  options.document->path = "";
  run([](HeaderCall& call) { saveDocument(call); });
  EXPECT_FALSE(result.savePath);
  std::optional<FileDialogRequest> request = pending();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->mode, FileDialogMode::Save);
  EXPECT_EQ(request->title, "Save as");
  EXPECT_EQ(request->defaultName, "Groove.kit.tavi");
  EXPECT_EQ(request->folder, "/kits");
  EXPECT_EQ(request->filters.size(), 1u);

  // The answer arrives in a later header call.
  h.ui->fileDialogs.storeResult(key, FileDialogResult{FileDialogStatus::Chosen, {"/kits/Groove.kit.tavi"}});
  run([](HeaderCall& call) { drawHeaderDialogs(call); });
  EXPECT_EQ(result.savePath, "/kits/Groove.kit.tavi");
}

TEST_F(HeaderDialogsCall, CallerHandledDocumentsOnlyReportCommands) {
  // This kind leaves the work to the caller. The document is also made dirty and guarded, to show
  // that the kind wins over the guard: nothing is parked and no dialog is asked for.
  options.document->kind = 1;
  options.document->dirty = true;
  options.document->confirmDocumentActions = true;
  struct Case {
    void (*action)(HeaderCall&);
    HeaderCommand command;
  };
  const Case cases[] = {{openDocument, HeaderCommand::Browse},
                        {saveDocument, HeaderCommand::Save},
                        {saveDocumentAs, HeaderCommand::SaveAs}};
  for (const Case& c : cases) {
    run([&](HeaderCall& call) { c.action(call); });
    EXPECT_EQ(result.command, c.command);
    EXPECT_EQ(state.pendingAction, HeaderAction::None);
    EXPECT_FALSE(h.ui->fileDialogs.pending);
  }
}

TEST_F(HeaderDialogsCall, GuardedActionsWaitOnlyWhenChangesWouldBeLost) {
  struct Case {
    bool dirty, confirm;
    bool parked;
  };
  // Only dirty and confirm together park the action in state.pendingAction; with one of them
  // missing the command is reported in the same call.
  for (Case c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
    options.document->dirty = c.dirty;
    options.document->confirmDocumentActions = c.confirm;
    state = {};
    run([](HeaderCall& call) { requestHeaderAction(call, HeaderAction::New, 0); });
    EXPECT_EQ(result.command.has_value(), !c.parked);
    EXPECT_EQ(state.pendingAction, c.parked ? HeaderAction::New : HeaderAction::None);
  }
  // Open parks too, and asks for no dialog yet.
  state = {};
  // Relies on the loop's last case, which left the document dirty with confirmation on.
  run([](HeaderCall& call) { openDocument(call); });
  EXPECT_EQ(state.pendingAction, HeaderAction::Open);
  EXPECT_FALSE(h.ui->fileDialogs.pending);
}

TEST_F(HeaderDialogsCall, ItemsReportTheirIdOrAskWithTheirOwnDialog) {
  HeaderItem plain;
  plain.item = MenuItem("Reset", 3, false, true, "");
  HeaderItem open;
  open.item = MenuItem("Open project...", 1, false, true, "");
  // A dialog of 1 makes the item ask for a file to open. The plain item leaves this field alone,
  // so its id is reported at once.
  open.dialog = 1;
  open.filters = {{"Tavi project", {"project.tavi"}}};
  HeaderItem save;
  save.item = MenuItem("Save project...", 2, false, true, "");
  save.dialog = 2;
  const HeaderItem items[] = {plain, open, save};
  options.items = items;
  // The dialog is expected in this file's folder, /home/me, ahead of the document's default /kits.
  options.document->path = "/home/me/a.kit.tavi";

  run([](HeaderCall& call) { runHeaderItem(call, 3); });
  EXPECT_EQ(result.itemCommand, 3u);
  run([](HeaderCall& call) { runHeaderItem(call, 99); });  // unknown ids are reported as they are
  EXPECT_EQ(result.itemCommand, 99u);

  run([](HeaderCall& call) { runHeaderItem(call, 1); });
  // No command is reported yet; the id waits in state.itemId until the dialog is answered.
  EXPECT_FALSE(result.itemCommand);
  EXPECT_EQ(state.itemId, 1u);
  // While that dialog waits, another item cannot claim its answer.
  run([](HeaderCall& call) { runHeaderItem(call, 2); });
  EXPECT_EQ(state.itemId, 1u);
  std::optional<FileDialogRequest> request = pending();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->mode, FileDialogMode::Open);
  EXPECT_EQ(request->title, "Open project...");
  EXPECT_EQ(request->folder, "/home/me");
  EXPECT_EQ(request->filters[0].label, "Tavi project");
  EXPECT_TRUE(request->defaultName.empty());
  h.ui->fileDialogs.storeResult(key, FileDialogResult{FileDialogStatus::Chosen, {"/p/a.project.tavi"}});
  run([](HeaderCall& call) { drawHeaderDialogs(call); });
  ASSERT_TRUE(result.itemFile);
  // The path comes back paired with the id that was waiting, so the caller can tell which item it
  // belongs to.
  EXPECT_EQ(result.itemFile->command, 1u);
  EXPECT_EQ(result.itemFile->path, "/p/a.project.tavi");
}

TEST_F(HeaderDialogsCall, CancelledDialogsAreTakenAndDropped) {
  // Performs the action directly instead of requesting it, so the guard for unsaved changes plays
  // no part here.
  run([](HeaderCall& call) { performHeaderAction(call, HeaderAction::Open, 0); });
  ASSERT_TRUE(pending());
  h.ui->fileDialogs.storeResult(key, FileDialogResult{FileDialogStatus::Cancelled, {}});
  run([](HeaderCall& call) { drawHeaderDialogs(call); });
  EXPECT_FALSE(result.openPath);
  // The answer has to be removed even though it reports nothing, or it would stay behind in the
  // context.
  EXPECT_TRUE(h.ui->fileDialogs.results.empty());
}

}  // namespace
}  // namespace tavi::ui
