/*
 * Checks the kit library from file names up to the popup: naming, loading, saving, deleting,
 * filtering, stepping and choosing a folder. Tests without a window call the code directly or
 * through an editor fixture. Window tests queue clicks, keys and callbacks on an editor harness;
 * nothing queued happens until run(), and the callbacks copy what they see into locals that the
 * expectations read afterwards. The working directory is shared by the whole process, so a scratch
 * folder is made before the editor and outlives it, which keeps the default "kits" folder away
 * from real files. Click places are computed from the open popup's content rectangle.
 */
#include "editor/pages/kit_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "documents/kits/kit_details.h"
#include "documents/kits/kit_files.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/library_test_support.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::openPopupCount;
using testing::ScratchFolder;
using testing::topPopupContent;

// Reads at most the array's own size, so a name that fills it without a terminating zero is still
// read within bounds.
std::string kitName(EditorHarness& h) {
  const tm::Part& part = h.host().project.part;
  return std::string(part.kitName, strnlen(part.kitName, sizeof part.kitName));
}

// Places in the browser popup, from the top of its content: the header row
// (20) with the folder button at its right end, the folder line (14), a gap
// (4), the filter field (24), a gap (8), then rows of 40; "Delete" sits in
// the bottom 26.
ImVec2 browserRow(int row) {
  // The 70 above the rows is 20 + 14 + 4 + 24 + 8, and the last 20 is half a row: row 2 is hit 70
  // + 80 + 20 = 170 below the content's top. The rectangle is empty when no popup is open, so this
  // and the helpers below are called from the click's callback, once the popup has been drawn, and
  // not while the steps are being queued.
  const ui::Rect c = topPopupContent();
  return ImVec2(c.x + 60, c.y + 70 + 40.0f * static_cast<float>(row) + 20);
}
// Half of the header row's 20 gives the 10; the x is counted from the right edge, so it holds for
// a popup of another width.
ImVec2 folderButton() {
  const ui::Rect c = topPopupContent();
  return ImVec2(c.x + c.w - 40, c.y + 10);
}
// The field starts at 20 + 14 + 4 = 38 and is 24 high, so its middle lies at 50.
ImVec2 filterField() {
  const ui::Rect c = topPopupContent();
  return ImVec2(c.x + 100, c.y + 50);
}
// Counted from the bottom, as the list above takes a varying height: 13 is half of the 26 that
// "Delete" sits in.
ImVec2 deleteButton() {
  const ui::Rect c = topPopupContent();
  return ImVec2(c.x + 35, c.y + c.h - 13);
}
// The save popup: title (20), gap (4), name field (24), gap (4), tags field
// (24), gap (8), the "Save" button (24) at the right end.
ImVec2 nameField() {
  // 20 + 4 puts the field's top at 24, and half its height of 24 makes 36.
  const ui::Rect c = topPopupContent();
  return ImVec2(c.x + 100, c.y + 36);
}
// 20 + 4 + 24 + 4 + 24 + 8 = 84 is the button's top, plus half of its 24 makes 96.
ImVec2 saveButton() {
  const ui::Rect c = topPopupContent();
  return ImVec2(c.x + c.w - 50, c.y + 96);
}

// Writes a kit file with a name and tags into a folder.
void writeKit(const std::filesystem::path& file, const char* name, const char* tags) {
  // The part starts zeroed, so a kit written here holds one drum sound at its reset values, played
  // by track 0, and nothing else but the name and tags.
  tm::Part kit{};
  kit.numTracks = 1;  // a kit without a sound does not load
  tm::resetSound(kit.sounds[0], tm::MachineKind::Drum);
  kit.tracks[0].soundIndex = 0;
  tm::setKitName(kit, name);
  tm::setKitTags(kit, tags);
  // The "kits" folder does not exist in a fresh scratch folder, so it is made before the file is
  // written.
  std::filesystem::create_directories(file.parent_path());
  std::string error;
  // A fatal assertion needs a function returning void, and on failure it leaves this helper, not
  // the test that called it.
  ASSERT_TRUE(tm::saveKitFile(file.string(), kit, &error)) << error;
}

TEST(KitFileName, RefusedCharactersAndControlBytesBecomeUnderscores) {
  struct Case {
    std::string name;
    std::string file;
  };
  // Each refused byte becomes one underscore, with no runs joined: the nine characters of the
  // third case give nine underscores. The fourth case passes its length, 13, so that the string is
  // taken by count up to the control byte 0x1F. Dots are kept, so ".." plus the ending gives three
  // dots in a row. An empty name gives the bare ending; the fallback to "kit" belongs to saving,
  // which a window test below covers.
  const Case cases[] = {
      {"Deep House", "Deep House.kit.tavi"},
      {"a/b:c", "a_b_c.kit.tavi"},
      {"\\/:*?\"<>|", "_________.kit.tavi"},
      {std::string("tab\there\nand\x1f", 13), "tab_here_and_.kit.tavi"},
      {"Caf\xC3\xA9 \xE2\x80\x94 Kit", "Caf\xC3\xA9 \xE2\x80\x94 Kit.kit.tavi"},  // UTF-8 passes
      {"..", "...kit.tavi"},
      {"", ".kit.tavi"},
  };
  for (const Case& c : cases) EXPECT_EQ(kitFileName(c.name), c.file) << c.name;
}

TEST(KitBrowser, ANewKitHasADrumSoundPerTrackInUseAndReadsAsSaved) {
  ScratchFolder scratch;
  testing::EditorFixture f;
  const int tracks = f.host->project.part.numTracks;
  // With a single track the loop below could not tell one sound per track from one sound shared by
  // all.
  ASSERT_GT(tracks, 1);
  // A sound edit first, so that the kit differs from the one opened and the mark's being off at
  // the end comes from newKit() itself.
  f.edit(testing::EditorFixture::command(tm::EditKind::SoundParam, 3, 0.777f));
  // Counted after the edit above, so the difference below is newKit()'s step alone.
  const std::size_t undoBefore = f.view->undoHistory().size();
  KitBrowser& kits = f.view->kitBrowser();
  kits.newKit();
  const tm::Part& part = f.host->project.part;
  EXPECT_EQ(part.numTracks, tracks);
  // Track t plays sound t, so no two tracks in use share a sound and editing one leaves the others
  // as they are.
  for (int t = 0; t < tracks; ++t) {
    EXPECT_EQ(part.tracks[static_cast<std::size_t>(t)].soundIndex, t);
    EXPECT_EQ(part.sounds[static_cast<std::size_t>(t)].machine, tm::MachineKind::Drum);
  }
  EXPECT_EQ(f.view->undoHistory().size(), undoBefore + 1);
  ASSERT_TRUE(kits.status.has_value());
  EXPECT_EQ(kits.status->text, "New kit");
  EXPECT_FALSE(kits.isModified(f.view->editCounter));
}

TEST(KitBrowserWindow, OneClickLoadsABuiltInKitAndKeepsTheEditedGroove) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  EditorHarness h({});
  tm::Part before{};
  std::size_t undoBefore = 0;
  // Start values that no expectation accepts: if a callback is not reached, the test fails instead
  // of passing on a default.
  int popupsAfter = -1, reopenedRow = -2;
  std::size_t undoAfter = 0;
  std::string status, loadedName;
  bool statusIsError = true, grooveKept = false;

  h.wait(3).then([&](EditorHarness& e) {
    // One step is toggled before the load, so the groove differs from the one the project opened
    // with and a load that put back the opening groove would be noticed.
    tm::EditCommand toggle;
    toggle.kind = tm::EditKind::ToggleStep;
    toggle.track = 0;
    toggle.step = 3;
    e.view().applyEdit(toggle);
    // The copy and the undo count are taken after the toggle, so both describe the state just
    // before the load.
    before = e.host().project.part;
    undoBefore = e.view().undoHistory().size();
    e.view().kitBrowser().openBrowser();
  });
  // The click alone must load: no button is pressed afterwards. Row 2 is the third entry with no
  // filter set.
  h.wait(4).click([](EditorHarness&) { return browserRow(2); });
  h.wait(2).then([&](EditorHarness& e) {
    popupsAfter = openPopupCount();
    status = e.view().statusText();
    statusIsError = e.view().statusIsError();
    undoAfter = e.view().undoHistory().size();
    loadedName = kitName(e);
    grooveKept = true;
    // Compares the steps of each track the part can hold, not just of those in use, byte for byte.
    for (std::size_t t = 0; t < before.tracks.size(); ++t)
      grooveKept = grooveKept && std::memcmp(&before.tracks[t].steps, &e.host().project.part.tracks[t].steps,
                                             sizeof before.tracks[t].steps) == 0;
    // Opened a second time because the selection is worked out from the current kit on opening;
    // the click's own selection would prove less.
    e.view().kitBrowser().openBrowser();
  });
  h.wait(3).then([&](EditorHarness& e) { reopenedRow = e.view().kitBrowser().selectedRow(); });
  // Runs the queued steps. The callbacks hold references to the locals above, which is why those
  // are declared before the steps and read only after this call.
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(loadedName, "Lo-fi Hip-hop");
  EXPECT_EQ(status, "Loaded Lo-fi Hip-hop");
  EXPECT_FALSE(statusIsError);
  EXPECT_EQ(undoAfter, undoBefore + 1) << "one undo step for the load";
  EXPECT_TRUE(grooveKept) << "the edited groove stays";
  EXPECT_EQ(popupsAfter, 0) << "the browser closes after the load";
  EXPECT_EQ(reopenedRow, 2) << "reopened, the loaded kit's row is selected";
}

TEST(KitBrowserWindow, TheModifiedMarkFollowsSoundEditsUndoAndMutes) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  EditorHarness h({});
  std::vector<bool> marks;
  // The mark is asked for with the view's current edit counter, which goes up with edits, so each
  // sample is taken at the state of its own step.
  const auto mark = [&marks](EditorHarness& e) {
    marks.push_back(e.view().kitBrowser().isModified(e.view().editCounter));
  };
  // Only the kind and the step are set; the track stays at the command's default.
  const auto toggleStep = [](EditorHarness& e, std::uint32_t step) {
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::ToggleStep;
    cmd.step = step;
    e.view().applyEdit(cmd);
  };

  h.wait(3).then(mark);  // 0: as opened
  h.then([&](EditorHarness& e) { toggleStep(e, 5); }).wait(1).then(mark);  // 1: the first step edit
  // A baseline taken over an edited groove: further step edits do not count.
  h.then([](EditorHarness& e) { e.view().kitBrowser().markSaved(); }).wait(1).then(mark);  // 2
  // The same kind of edit as at mark 1, but with the opposite result, as the baseline now already
  // lies over an edited groove.
  h.then([&](EditorHarness& e) { toggleStep(e, 6); }).wait(1).then(mark);                  // 3
  h.then([](EditorHarness& e) {
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::SoundParam;
    cmd.index = 3;
    cmd.value = 0.123f;
    e.view().applyEdit(cmd);
  });
  h.wait(1).then(mark);  // 4: a sound edit
  // Undo must bring the mark back to off by comparing contents: counting edits would leave it on,
  // since undo is a change too.
  h.then([](EditorHarness& e) { e.view().undo(); }).wait(1).then(mark);                // 5: undone
  h.then([](EditorHarness& e) { e.view().toggleTrackMute(1); }).wait(1).then(mark);  // 6: a mute
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  // By index: 0 off as opened, 1 on after a step edit, 2 off at the new baseline, 3 still off
  // after another step, 4 on after a sound edit, 5 off once that is undone, 6 on after a mute.
  // Mutes therefore count as part of the kit, while steps over an edited groove do not.
  EXPECT_EQ(marks, (std::vector<bool>{false, true, false, false, true, false, true}));
}

// Where a button labelled `label` was drawn last inside the innermost open
// popup (a modal's), from the texts the probe saw.
struct ShownText {
  ui::Rect box;
  std::string text;
};
ImVec2 popupButton(const std::vector<ShownText>& texts, const std::string& label) {
  const ui::Rect c = topPopupContent();
  // Newest text first, so a button that moved between frames is found where it was last drawn. The
  // rectangle test is on the text's top left corner and keeps out a like-named button outside the
  // popup, such as the browser's own "Delete" while the question is open.
  for (auto t = texts.rbegin(); t != texts.rend(); ++t)
    if (t->text == label && t->box.x >= c.x && t->box.y >= c.y && t->box.x <= c.x + c.w && t->box.y <= c.y + c.h)
      return ImVec2(t->box.x + t->box.w / 2, t->box.y + t->box.h / 2);
  // The failure is recorded without stopping the run, and the point lies off the window so that
  // the click that follows hits no other control.
  ADD_FAILURE() << "no " << label << " in the popup";
  return ImVec2(-100, -100);
}

TEST(KitBrowserWindow, SavingSanitisesTheFileNameAndDeletingAsksAndKeepsTheBrowserOpen) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  const std::filesystem::path kits = scratch.path() / "kits";
  EditorHarness h({});
  std::string savedStatus, savedName, emptyStatus, emptyName, deletedStatus, keptStatus;
  bool savedFile = false, emptyFile = false, deleteEnabledRowSelected = false, fileGone = false, fileKept = false;
  bool askedAfterEnter = false, fileKeptAfterEnter = false;
  int popupsAfterDelete = -1, selectedAfterDelete = -2, popupsAfterKeep = -1;
  std::size_t entriesBefore = 0, entriesAfter = 0;
  std::vector<ShownText> texts;
  // The probe is global and writes into this test's local vector, so it has to be taken off before
  // that vector goes.
  ui::setTextProbe([&texts](const ui::Rect& box, std::string_view shown) { texts.push_back({box, std::string(shown)}); });
  // Both deletions wait for the question itself and not for a fixed time, so a late modal does not
  // send the next click to the browser behind it.
  const auto asked = [](EditorHarness&) { return EditorHarness::openModal() == "kits.delete"; };

  // Opens the save popup, replaces the name and saves. With clear the field is left empty and text
  // is not read, so it may be null; otherwise text replaces whatever name the popup came up with.
  const auto saveAs = [&h](bool clear, const char* text) {
    h.chord(SDL_SCANCODE_S, KMOD_CTRL);  // the header's shortcut for the save popup
    h.wait(4).click([](EditorHarness&) { return nameField(); });
    // Selects the name already in the field, so that the typing or the Backspace after it replaces
    // the whole of it.
    h.chord(SDL_SCANCODE_A, KMOD_CTRL);
    if (clear) h.chord(SDL_SCANCODE_BACKSPACE, 0);
    else h.type(text);
    h.click([](EditorHarness&) { return saveButton(); });
  };

  h.wait(3);
  saveAs(false, "a/b:c");
  h.wait(2).then([&](EditorHarness& e) {
    savedStatus = e.view().statusText();
    savedName = kitName(e);
    savedFile = std::filesystem::exists(kits / "a_b_c.kit.tavi");
    e.view().kitBrowser().openBrowser();
  });
  h.wait(4).then([&](EditorHarness& e) {
    const KitBrowser& kb = e.view().kitBrowser();
    entriesBefore = kb.entries().size();
    // Two steps of indexing: selectedRow() is a place among the visible rows, and a visible row
    // holds an index into entries(). The test for >= 0 comes first, because -1 means that no row
    // is selected.
    deleteEnabledRowSelected = kb.selectedRow() >= 0 && !kb.entries()[kb.visibleRows()[kb.selectedRow()]].builtIn;
  });
  h.shoot("kit_browser_file_selected");
  // Delete asks first; Keep leaves the file and the browser as they were.
  h.click([](EditorHarness&) { return deleteButton(); });
  // Texts gathered before the question opened are dropped, and the wait lets it be drawn again, so
  // popupButton() finds the modal's labels among fresh ones.
  h.until(asked).then([&](EditorHarness&) { texts.clear(); }).wait(2);
  h.shoot("kit_browser_delete_asks");
  // Enter does not delete: the question stays and so does the file.
  h.chord(SDL_SCANCODE_RETURN, 0).chord(SDL_SCANCODE_KP_ENTER, 0).wait(3).then([&](EditorHarness&) {
    // Both Enter keys were pressed, the main one and the keypad's; the modal must still be there,
    // and the file too, since either could go without the other.
    askedAfterEnter = EditorHarness::openModal() == "kits.delete";
    fileKeptAfterEnter = std::filesystem::exists(kits / "a_b_c.kit.tavi");
  });
  h.click([&](EditorHarness&) { return popupButton(texts, "Keep"); });
  h.wait(2).then([&](EditorHarness& e) {
    keptStatus = e.view().statusText();
    fileKept = std::filesystem::exists(kits / "a_b_c.kit.tavi");
    // Counted after "Keep": one open popup means that the modal has gone and the browser has not.
    popupsAfterKeep = openPopupCount();
  });
  h.click([](EditorHarness&) { return deleteButton(); });
  h.until(asked).then([&](EditorHarness&) { texts.clear(); }).wait(2);
  h.click([&](EditorHarness&) { return popupButton(texts, "Delete"); });
  h.wait(2).then([&](EditorHarness& e) {
    deletedStatus = e.view().statusText();
    fileGone = !std::filesystem::exists(kits / "a_b_c.kit.tavi");
    // Read from the browser after the deletion, so the list itself must have dropped the file
    // without being reopened.
    entriesAfter = e.view().kitBrowser().entries().size();
    selectedAfterDelete = e.view().kitBrowser().selectedRow();
    popupsAfterDelete = openPopupCount();
  });
  h.click(700, 600);  // outside the browser, which closes it
  saveAs(true, nullptr);
  h.wait(2).then([&](EditorHarness& e) {
    emptyStatus = e.view().statusText();
    emptyName = kitName(e);
    // An empty name cannot serve as a file name, so saving falls back to "kit" for the file and
    // the message, while the name stored in the kit stays empty.
    emptyFile = std::filesystem::exists(kits / "kit.kit.tavi");
  });
  EXPECT_EQ(h.run(), 0);
  // Taken off before the first fatal assertion: that one may return early, and the probe would
  // then write into a vector that no longer exists.
  ui::setTextProbe({});
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(savedStatus, "Saved a/b:c");
  EXPECT_TRUE(askedAfterEnter) << "Enter leaves the question asking";
  EXPECT_TRUE(fileKeptAfterEnter) << "Enter deleted the file";
  EXPECT_TRUE(fileKept) << "Keep keeps the file";
  EXPECT_EQ(keptStatus, "Saved a/b:c") << "and says nothing";
  EXPECT_EQ(popupsAfterKeep, 1) << "the browser stays open";
  EXPECT_EQ(savedName, "a/b:c");
  EXPECT_TRUE(savedFile);
  EXPECT_TRUE(deleteEnabledRowSelected) << "the saved kit's row is selected on opening";
  // Nine built-in kits and the one just saved; after the deletion the nine are left.
  EXPECT_EQ(entriesBefore, 10u);
  EXPECT_EQ(deletedStatus, "Deleted a/b:c");
  EXPECT_TRUE(fileGone);
  EXPECT_EQ(entriesAfter, 9u) << "rescanned";
  EXPECT_EQ(selectedAfterDelete, -1);
  EXPECT_EQ(popupsAfterDelete, 1) << "the browser stays open";
  EXPECT_EQ(emptyStatus, "Saved kit");
  EXPECT_EQ(emptyName, "");
  EXPECT_TRUE(emptyFile);
}

TEST(KitBrowserWindow, ANameTheFileSystemRefusesIsReportedAndKeptWithItsUndoStep) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  EditorHarness h({});
  const std::string chunk(30, 'x');  // 300 bytes: longer than any file name may be
  std::string status, name;
  bool isError = false;
  std::size_t undoBefore = 0, undoAfter = 0;
  h.wait(3).then([&](EditorHarness& e) { undoBefore = e.view().undoHistory().size(); });
  h.chord(SDL_SCANCODE_S, KMOD_CTRL);
  h.wait(4).click([](EditorHarness&) { return nameField(); });
  h.chord(SDL_SCANCODE_A, KMOD_CTRL);
  // Ten pieces of 30 make the 300 bytes; the first piece replaces the selected name and the others
  // are added at its end.
  for (int i = 0; i < 10; ++i) h.type(chunk);
  h.click([](EditorHarness&) { return saveButton(); });
  h.wait(2).then([&](EditorHarness& e) {
    status = e.view().statusText();
    isError = e.view().statusIsError();
    undoAfter = e.view().undoHistory().size();
    name = kitName(e);
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  // The message carries the file name in full, not the shortened kit name. What follows the colon
  // is the system's reason, whose wording differs between platforms, so only its presence is
  // checked.
  const std::string prefix = "Could not save " + std::string(300, 'x') + ".kit.tavi: ";
  EXPECT_EQ(status.substr(0, prefix.size()), prefix);
  EXPECT_GT(status.size(), prefix.size()) << "with the reason";
  EXPECT_TRUE(isError);
  // Naming the kit is an edit of its own, made even though the file could not be written, and one
  // undo takes it back.
  EXPECT_EQ(undoAfter, undoBefore + 1);
  EXPECT_EQ(name, std::string(47, 'x')) << "the name stays, as much as the kit holds";
}

// The list shows what the filter field shows: Escape in the field takes back
// what was typed since the field was clicked, and the kits come back with it.
TEST(KitBrowserWindow, AFilterInCapitalsFindsALowerCaseTagAndAnEmptiedFilterShowsEveryKit) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  // Written before the editor starts, so the kit is there at the first scan. Its name has no
  // "rock" in it: only the tag can match the filter.
  writeKit(scratch.path() / "kits" / "mine.kit.tavi", "Garage Set", "rockish, dusty");
  EditorHarness h({});
  std::vector<std::string> shown;
  // The defaults differ from each expected value, so a step that is not reached shows up as a
  // failure.
  struct Seen {
    std::string filter = "not reached";
    std::size_t rows = 99;
    int popups = -1;
  };
  Seen typed, escaped, reopened;
  // Makes a callback that fills the given record when its step runs. It keeps a reference, so the
  // record has to live until run() returns.
  const auto see = [](Seen& seen) {
    return [&seen](EditorHarness& e) {
      const KitBrowser& kb = e.view().kitBrowser();
      seen = {kb.filterText(), kb.visibleRows().size(), openPopupCount()};
    };
  };
  h.wait(3).chord(SDL_SCANCODE_O, KMOD_CTRL);  // the header's shortcut for the kit list
  h.wait(4).click([](EditorHarness&) { return filterField(); });
  h.type("ROCK").wait(2).then([&](EditorHarness& e) {
    const KitBrowser& kb = e.view().kitBrowser();
    for (int i : kb.visibleRows()) shown.push_back(kb.entries()[static_cast<std::size_t>(i)].name);
  });
  h.shoot("kit_browser_filtered");
  // Replaces "ROCK" while the field stays active, so both texts belong to one entry, and it
  // matches no kit.
  h.chord(SDL_SCANCODE_A, KMOD_CTRL).type("zzz").wait(2).then(see(typed));
  // Escape goes back to the text from when the field was clicked, which was empty, and not to
  // "ROCK", the text before the last replacement.
  h.chord(SDL_SCANCODE_ESCAPE, 0).wait(3).then(see(escaped));
  h.shoot("kit_browser_filter_escaped");
  // The browser is still open at this point; the shortcut must leave one popup, not a second one
  // on top.
  h.chord(SDL_SCANCODE_O, KMOD_CTRL).wait(4).then(see(reopened));
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  // By tag ("rock", "rockish") or by name ("70s Rock").
  EXPECT_EQ(shown, (std::vector<std::string>{"Modern Acoustic", "70s Rock", "Garage Set"}));
  EXPECT_EQ(typed.filter, "zzz");
  EXPECT_EQ(typed.rows, 0u);
  EXPECT_EQ(escaped.filter, "") << "Escape takes back what this entry typed";
  EXPECT_EQ(escaped.rows, 10u) << "and the list follows the field: nine built-in kits and the one file";
  EXPECT_EQ(escaped.popups, 1) << "the field took the Escape";
  EXPECT_EQ(reopened.filter, "");
  EXPECT_EQ(reopened.rows, 10u);
  EXPECT_EQ(reopened.popups, 1);
}

TEST(KitBrowserWindow, SteppingWrapsAroundTheLibrary) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  // Kits from the folder come after the built-in ones, so this one file is the last entry, index 9
  // of ten.
  writeKit(scratch.path() / "kits" / "last.kit.tavi", "Zed", "");
  EditorHarness h({});
  std::string fromUnknown, pastTheEnd, status;
  // Steps without opening the browser, so the library has to be scanned by the stepping itself or
  // earlier. From no entry, -1 goes to index 9, "Zed"; from there +1 passes the end and comes to
  // index 0.
  h.wait(3).then([&](EditorHarness& e) {
    e.view().kitBrowser().stepKit(-1);  // the demo kit is no entry: the last one
    fromUnknown = kitName(e);
    e.view().kitBrowser().stepKit(+1);
    pastTheEnd = kitName(e);
  });
  h.wait(2).then([&](EditorHarness& e) { status = e.view().statusText(); });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(fromUnknown, "Zed");
  EXPECT_EQ(pastTheEnd, "Crushed Techno") << "built-in kit 0";
  EXPECT_EQ(status, "Loaded Crushed Techno");
}

TEST(KitBrowserWindow, AFolderChosenInTheDialogIsScanned) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  const std::filesystem::path other = scratch.path() / "elsewhere";
  // Put outside "kits", the default library folder, so it can turn up only once the chosen folder
  // is scanned.
  writeKit(other / "found.kit.tavi", "Found Kit", "dusty, tape");
  EditorHarness h({});
  // Queued before the run: the harness answers the folder dialog with it, so no system dialog is
  // needed.
  h.dialogAnswers.push_back({other.string()});
  std::filesystem::path scanned;
  h.wait(3).chord(SDL_SCANCODE_O, KMOD_CTRL);  // the header's shortcut for the kit list
  h.wait(4).click([](EditorHarness&) { return folderButton(); });
  // The default folder holds no kit here, which leaves nine entries; ten are reached when the
  // chosen folder's one kit has been added.
  h.until([](EditorHarness& e) { return e.view().kitBrowser().entries().size() == 10; });
  h.then([&](EditorHarness& e) { scanned = e.view().kitBrowser().libraryFolder(); });
  h.shoot("kit_browser");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  ASSERT_EQ(h.dialogRequests.size(), 1u);
  EXPECT_EQ(h.dialogRequests[0].mode, ui::FileDialogMode::Folder);
  EXPECT_EQ(h.dialogRequests[0].title, "Select kit library folder");
  // The dialog starts in the library folder in use at the time, as an absolute path.
  EXPECT_EQ(h.dialogRequests[0].folder, (scratch.path() / "kits").string());
  EXPECT_EQ(scanned, other);
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

// Kit files keep slot numbers and no audio: a kit whose sound plays the
// user's own audio says so when saved, and names the sound that plays an
// empty slot where it is loaded without that audio.
TEST(KitBrowserWindow, AKitOfTheUsersOwnAudioSaysSoAndNamesItsSilentSoundWhereThatAudioIsMissing) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  const std::string wav = testing::writeToneWav(scratch.path() / "mine.wav");
  EditorHarness h({});
  int slot = -1;
  std::string savedStatus;
  bool savedIsError = false;
  h.wait(3).then([&](EditorHarness& e) {
    // An imported WAV played by the snare (track 2).
    SamplesView& samples = e.view().samplesView();
    // assignToTrack() takes a track and no slot, so the slot is picked first. Tracks count from 0
    // here: 1 is the second track.
    slot = samples.loadWav(wav);
    samples.previewSlot(slot);
    samples.assignToTrack(1);
  });
  h.chord(SDL_SCANCODE_S, KMOD_CTRL);
  h.wait(4).click([](EditorHarness&) { return nameField(); });
  h.chord(SDL_SCANCODE_A, KMOD_CTRL).type("Mine");
  h.click([](EditorHarness&) { return saveButton(); });
  h.wait(2).then([&](EditorHarness& e) {
    savedStatus = e.view().statusText();
    savedIsError = e.view().statusIsError();
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  // Fatal, because the slot is used as an index further down and a failed import would leave it
  // negative.
  ASSERT_GE(slot, 0);
  const std::string number = std::to_string(slot);
  EXPECT_EQ(savedStatus, "Saved Mine: its sounds play your own audio in slot " + number +
                             "; kit files keep only slot numbers");
  EXPECT_TRUE(savedIsError) << "a warning, kept in the header like a failure";

  // The kit loaded where that slot holds nothing, as after a restart: the
  // demo project, whose slots are the factory samples.
  testing::EditorFixture f;
  // This second editor runs in the same scratch folder, so its library holds the kit file saved
  // above, but its project has none of the imported audio.
  f.frameAt(0);
  KitBrowser& kits = f.view->kitBrowser();
  kits.stepKit(-1);  // the current kit is not in the library: the last entry, the one file
  ASSERT_TRUE(kits.status.has_value());
  EXPECT_EQ(kits.status->text, "Loaded Mine: Snare plays empty slot " + number);
  EXPECT_TRUE(kits.status->isError);  // kept in the header like a failure

  // Where the audio is there, the load says nothing more.
  f.host->project.slots[static_cast<std::size_t>(slot)] = h.host().project.slots[static_cast<std::size_t>(slot)];
  // Grows the pool so that index slot exists and never shrinks it: slot 12, say, needs at least 13
  // places. The slot count below is raised by the same rule.
  f.host->pool.samples.resize(std::max<std::size_t>(f.host->pool.samples.size(), static_cast<std::size_t>(slot) + 1));
  // A short constant signal is enough: what matters to the load is that the slot holds audio, not
  // how it sounds.
  auto audio = std::make_unique<tm::Sample>();
  audio->left.assign(64, 0.25f);
  audio->frames = 64;
  f.host->pool.samples[static_cast<std::size_t>(slot)] = std::move(audio);
  f.host->project.slotCount = std::max<std::uint8_t>(f.host->project.slotCount, static_cast<std::uint8_t>(slot + 1));
  // The message is made when a kit is loaded, so filling the slot does not change it by itself.
  // One step away and one back load the kit again.
  kits.stepKit(-1);
  kits.stepKit(1);  // past the last entry and back to it
  ASSERT_TRUE(kits.status.has_value());
  EXPECT_EQ(kits.status->text, "Loaded Mine");
  EXPECT_FALSE(kits.status->isError);
}

}  // namespace
}  // namespace tavi
