/*
 * Tests the samples page at three depths: a plain function fed hand-built projects, the view
 * driven frame by frame through a fixture, and the whole window driven by a script of clicks,
 * drops and menu choices. In the window tests the calls on the harness only queue steps, and run()
 * plays them; the lambdas store what they see in locals captured by reference, which are checked
 * once finished() has confirmed that the script got to its end. Those tests skip where there is no
 * display. They also count on the starting project using slots 0 to 32, so the first import lands
 * in slot 33.
 */
#include "editor/pages/samples_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "documents/project/project_writer.h"
#include "engine/factory/demo_project.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/library_test_support.h"
#include "tests/engine/project_bytes.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::ScratchFolder;
using testing::writeToneWav;

// Resets the slot first, so nothing of its old name or tags remains and the copies, one byte short
// of each field, stay terminated. It leaves slotCount alone, and the caller must not pass more
// tags than the slot has room for.
void setSlot(tm::Project& project, int i, const char* name, std::initializer_list<const char*> tags) {
  tm::SampleSlot& slot = project.slots[static_cast<std::size_t>(i)];
  slot = tm::SampleSlot{};
  std::strncpy(slot.name, name, sizeof slot.name - 1);
  for (const char* tag : tags) std::strncpy(slot.tags[slot.tagCount++], tag, tm::kShortTextBytes - 1);
}

// Reads the project as it stands at the call: inside a script step that is the current frame,
// after run() the final state. The length is bounded, so a name that fills its field without a
// terminator is still read correctly.
std::string slotName(EditorHarness& h, int i) {
  const tm::SampleSlot& slot = h.host().project.slots[static_cast<std::size_t>(i)];
  return std::string(slot.name, strnlen(slot.name, sizeof slot.name));
}

std::vector<std::string> slotTags(EditorHarness& h, int i) {
  const tm::SampleSlot& slot = h.host().project.slots[static_cast<std::size_t>(i)];
  std::vector<std::string> tags;
  for (int j = 0; j < slot.tagCount; ++j) tags.emplace_back(slot.tags[j], strnlen(slot.tags[j], tm::kShortTextBytes));
  return tags;
}

TEST(CollectSlotTags, EveryTagOnceSortedByBytesFromTheSlotsInUse) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::vector<const char*>>> slots;  // name and tags, from slot 0
    // Kept apart from slots.size() so that a case can fill more slots than the project counts, as
    // the last one does with two filled and one counted.
    int slotCount;
    std::vector<std::string> expected;
  };
  // In the second case the four tags snare, Kick, kick, snare come down to three. 'K' is byte 75
  // and 'k' is byte 107, so the two spellings stay separate and the capital sorts first.
  const Case cases[] = {
      {"no slots", {}, 0, {}},
      {"repeats once, sorted by bytes (capitals first)",
       {{"a", {"snare", "Kick"}}, {"b", {"kick", "snare"}}},
       2,
       {"Kick", "kick", "snare"}},
      {"an emptied slot's leftover tags count", {{"", {"ghost"}}, {"b", {"acoustic"}}}, 2, {"acoustic", "ghost"}},
      {"slots past the count do not", {{"a", {"one"}}, {"b", {"two"}}}, 1, {"one"}},
  };
  for (const Case& c : cases) {
    tm::Project project{};
    for (std::size_t i = 0; i < c.slots.size(); ++i) {
      // The tags are appended below instead of being passed here, because a vector cannot be
      // turned into the initializer_list that setSlot takes.
      setSlot(project, static_cast<int>(i), c.slots[i].first, {});
      for (const char* tag : c.slots[i].second)
        std::strncpy(project.slots[i].tags[project.slots[i].tagCount++], tag, tm::kShortTextBytes - 1);
    }
    project.slotCount = static_cast<std::uint8_t>(c.slotCount);
    EXPECT_EQ(collectSlotTags(project), c.expected) << c.what;
  }
}

// The footer's failure is about the project it happened in: opening another, making a new kit or loading one clears
// it, as the header's status moves on. An open that fails replaces nothing, so the failure still stands.
TEST(SamplesPage, AFailureLineGoesWithTheProjectOrKitItWasAbout) {
  ScratchFolder scratch;  // an empty kit library beside the built-in kits
  const std::filesystem::path other = scratch.path() / "other.project.tavi";
  std::string error;
  // Written once, ahead of the cases. If this failed, opening the file would fail too and the old
  // footer would rightly stay, which would look like a fault of the page, so the test stops here.
  ASSERT_TRUE(tm::writeProjectFile(other.string(), tm::buildDemoProject(), tm::SamplePool{}, &error)) << error;
  struct Case {
    const char* way;
    std::function<void(testing::EditorFixture&)> act;
    std::string footerAfter;
  };
  const std::string failure = "Could not split zero.wav: that slot holds no sample";
  // The lambdas refer to `other` and `scratch` by reference; both outlive the loop that calls
  // them.
  const Case cases[] = {
      {"opening a project", [&](testing::EditorFixture& f) { f.view->openProject(other); }, ""},
      {"a new kit", [](testing::EditorFixture& f) { f.view->kitBrowser().newKit(); }, ""},
      {"loading a kit", [](testing::EditorFixture& f) { f.view->kitBrowser().stepKit(1); }, ""},
      {"an open that fails",
       [&](testing::EditorFixture& f) { f.view->openProject(scratch.path() / "missing.project.tavi"); }, failure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // A new fixture for each case, so a footer left or cleared by one way cannot affect the next.
    testing::EditorFixture f;
    f.frameAt(0);
    // A slot named in the project whose audio the pool does not hold.
    setSlot(f.host->project, 60, "zero.wav", {});
    // The split takes no slot argument. Previewing slot 60 first is what makes it the slot being
    // split, as the name in the failure text shows.
    f.view->samplesView().previewSlot(60);
    f.view->samplesView().splitHitBody();
    f.frameAt(16);
    // The failure has to be showing before the act; otherwise the cases that expect an empty
    // footer would pass without anything having been cleared.
    ASSERT_EQ(f.view->samplesView().statusText(), failure);
    c.act(f);
    f.frameAt(32);
    EXPECT_EQ(f.view->samplesView().statusText(), c.footerAfter);
  }
}

// --- Places on the samples page, read from where the page drew ---

ImVec2 cellCentre(EditorHarness& e, int slot) {
  // The rectangle is known only once the page has been drawn, so tests pass this inside a lambda
  // that runs with its step, not while the script is being queued. A cell at x 10 and 40 wide
  // gives 30.
  const ui::Rect c = e.view().samplesView().cellRect(slot);
  return ImVec2(c.x + c.w / 2, c.y + c.h / 2);
}

// The toolbar's buttons in order: load, assign, filter, tags, split.
ImVec2 toolbarButton(EditorHarness& h, int index) {
  // Indices start at 0, so the tests below use 1 for assign, 3 for tags and 4 for split.
  const ui::Rect slot = h.view().samplesView().toolbarButton(index);
  return ImVec2(slot.x + slot.w / 2, slot.y + slot.h / 2);
}

// Clicks the page rail's second tab and goes on once the page is shown, so a
// click that missed stops the script here rather than in the steps after it.
void openSamplesPage(EditorHarness& h, float scale = 1.0f) {
  // The position is given for scale 1 and multiplied up: at 1.5 the click goes to 196.5, 130.5.
  // Pages count from 0, so the second tab is page 1.
  h.wait(3).click(131 * scale, 87 * scale).until([](EditorHarness& e) { return e.view().page() == 1; });
}

TEST(SamplesWindow, DroppedWavsLoadThePlayableOnesAndTheLastIsHeard) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  // The three extensions differ in case on purpose. The last file must load in spite of its
  // spelling, while the middle one has to be turned down for its content.
  const std::string first = writeToneWav(scratch.path() / "first.wav");
  const std::string broken = testing::writeTextFile(scratch.path() / "broken.WAV", "not audio at all");
  // 8000 is the length that the sample table must report for slot 34 at the end, which ties that
  // entry to this very file.
  const std::string third = writeToneWav(scratch.path() / "third.Wav", 8000);
  EditorHarness h({});
  std::uint32_t previewsBefore = 0, previewsAfter = 0;
  std::uint64_t editsBefore = 0, editsAfter = 0;
  std::size_t undoBefore = 0, undoAfter = 0;
  // Starts as something other than the expected empty text, so a step that never ran cannot pass
  // for a cleared footer.
  std::string status = "unset";
  openSamplesPage(h);
  h.pointAt([](EditorHarness& e) { return cellCentre(e, 27); });
  // The baselines are taken after the page has opened and the pointer is in place, so the
  // differences below come from the drop alone.
  h.then([&](EditorHarness& e) {
    previewsBefore = e.host().preview.requestCount();
    editsBefore = e.view().editCounter;
    undoBefore = e.view().undoHistory().size();
  });
  h.drop({first, broken, third}).wait(2).then([&](EditorHarness& e) {
    previewsAfter = e.host().preview.requestCount();
    editsAfter = e.view().editCounter;
    undoAfter = e.view().undoHistory().size();
    status = e.view().samplesView().statusText();
  });
  h.shoot("samples_page");
  EXPECT_EQ(h.run(), 0);
  // If an until step is never met, the later steps record nothing and the locals keep their
  // starting values; stopping here avoids comparing those.
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(slotName(h, 33), "first.wav");
  EXPECT_EQ(slotName(h, 34), "third.Wav");
  // 33 slots at the start plus the two playable files; the broken one takes no slot and leaves no
  // gap between them.
  EXPECT_EQ(h.host().project.slotCount, 35);
  EXPECT_EQ(h.view().samplesView().selectedSlot(), 34);
  EXPECT_EQ(previewsAfter, previewsBefore + 1) << "the third is auditioned";
  EXPECT_EQ(status, "") << "the footer shows its hint again";
  EXPECT_EQ(undoAfter, undoBefore) << "an import takes no snapshot";
  EXPECT_EQ(editsAfter, editsBefore) << "nor posts the project";
  // The engine plays from this table, not from the project's slots, so the names checked above do
  // not prove that the audio arrived.
  const tm::SampleTable* table = h.host().engine.sampleTable.load();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->entries[34].frames, 8000) << "the table was published";
}

TEST(SamplesWindow, AnEmptyCellAsksForAFileAndLoadsTheAnswer) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  EditorHarness h({});
  // The answer must be waiting before run(), as the script has no step that fills in the file
  // dialog.
  h.dialogAnswers.push_back({writeToneWav(scratch.path() / "picked.wav")});
  openSamplesPage(h);
  h.click([](EditorHarness& e) { return cellCentre(e, 60); });
  // Waits for the selection instead of a fixed number of frames, so the script goes on only once
  // the answer has been loaded.
  h.until([](EditorHarness& e) { return e.view().samplesView().selectedSlot() == 33; });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  ASSERT_EQ(h.dialogRequests.size(), 1u);
  const ui::FileDialogRequest& request = h.dialogRequests[0];
  EXPECT_EQ(request.mode, ui::FileDialogMode::Open);
  EXPECT_EQ(request.title, "Load a WAV sample");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].label, "WAV audio");
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"wav"});
  EXPECT_EQ(slotName(h, 33), "picked.wav") << "the next free slot, not the clicked cell";
}

TEST(SamplesWindow, AssigningASlotMakesTheTracksDrumASampleSoundOfTheSameName) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  openSamplesPage(h);
  // Moves away from track 0, so that finding it current at the end shows the assignment selected
  // it.
  h.then([](EditorHarness& e) { e.view().setCurrentTrack(3); });
  h.click([](EditorHarness& e) { return cellCentre(e, 5); });
  h.click([](EditorHarness& e) { return toolbarButton(e, 1); });
  h.wait(3).chooseMenuEntry("Track 1:  Kick");
  h.wait(2);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  const tm::Sound& sound = h.host().project.part.sounds[0];
  EXPECT_EQ(sound.machine, tm::MachineKind::Sample);
  EXPECT_STREQ(sound.name, "Kick");
  // Looked up by id, so the test does not depend on the parameter's row. The check that follows
  // keeps a negative result from being cast to a huge index.
  const int slotParam = tm::paramIndexById(tm::MachineKind::Sample, "slot");
  ASSERT_GE(slotParam, 0);
  EXPECT_EQ(sound.params[static_cast<std::size_t>(slotParam)], 5.0f);
  EXPECT_EQ(h.view().currentTrack(), 0) << "the track is selected";
  const std::vector<tm::EditCommand> queued = h.queuedCommands();
  // Only the last two commands matter, as others may have been queued earlier. The machine goes
  // first because the slot index that follows is a row of the Sample machine's catalogue.
  ASSERT_GE(queued.size(), 2u);
  EXPECT_EQ(queued[queued.size() - 2].kind, tm::EditKind::SoundMachine);
  EXPECT_EQ(queued.back().kind, tm::EditKind::SoundParam);
}

TEST(SamplesWindow, AssigningFromASelectedHitMakesTheTrackCurrentWithNoHitAndIsOneUndoStep) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  h.host().running.store(0);
  auto before = std::make_unique<tm::Project>();
  std::size_t undoBefore = 0, undoAfter = 0;
  // The starting values differ from the expected 3, -1 and -1, so each has to be set by the
  // script.
  int track = -1, step = 99, grooveCell = 99;
  std::string title, undone = "not undone";
  // Kick's fifth hit selected on the bench, as a click on its cell does.
  h.wait(3).then([](EditorHarness& e) {
    e.view().benchPage().onSelectTrack(0);
    e.view().benchPage().onSelectStep(4);
  });
  openSamplesPage(h);
  // The cell is clicked before the copy and the undo count are taken, so only the assignment lies
  // between them and the later readings.
  h.click([](EditorHarness& e) { return cellCentre(e, 5); }).wait(2).then([&](EditorHarness& e) {
    *before = e.host().project;
    undoBefore = e.view().undoHistory().size();
  });
  h.click([](EditorHarness& e) { return toolbarButton(e, 1); });
  h.wait(3).chooseMenuEntry("Track 4:  Open hat");
  h.wait(2).then([&](EditorHarness& e) {
    track = e.view().currentTrack();
    step = e.view().currentStep();
    grooveCell = e.view().benchPage().groove.selectedStep;
    title = e.view().benchPage().hitsTitle;
    undoAfter = e.view().undoHistory().size();
  });
  // Back to the first tab, page 0, for the picture of the bench. The undo comes after all the
  // other readings, since it takes back the state they describe.
  h.click(63, 87).until([](EditorHarness& e) { return e.view().page() == 0; });
  h.wait(2).shoot("samples_assigned_from_a_hit").then([&](EditorHarness& e) {
    e.view().undo();
    undone = testing::projectDifference(*before, e.host().project);
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(track, 3) << "the target track is current";
  EXPECT_EQ(step, -1) << "with no hit selected";
  EXPECT_EQ(grooveCell, -1);
  EXPECT_EQ(title, "Open hat / base") << "the card names the sound alone";
  // The assignment changes both the machine and its slot parameter, yet a single undo has to
  // revert the two together.
  EXPECT_EQ(undoAfter, undoBefore + 1) << "one undo step";
  EXPECT_EQ(undone, "") << "one undo gives the project back";
}

TEST(SamplesWindow, TagsAreAddedAndRemovedThroughTheMenuWithUndo) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  const std::string wav = writeToneWav(scratch.path() / "tom.wav");
  EditorHarness h({});
  std::vector<std::size_t> undoSizes;
  std::vector<std::vector<std::string>> tags;
  // Each call appends one entry to both lists, so the numbers in the notes below are indices into
  // undoSizes and tags alike.
  const auto record = [&](EditorHarness& e) {
    undoSizes.push_back(e.view().undoHistory().size());
    tags.push_back(slotTags(e, 33));
  };
  // Only queues steps. The waits give the menu, and then the text field, frames to appear before
  // the script uses them.
  const auto addTag = [&h](const char* text) {
    h.click([](EditorHarness& e) { return toolbarButton(e, 3); });
    h.wait(3).chooseMenuEntry("Add tag...");
    h.wait(3).type(text).chord(SDL_SCANCODE_RETURN, 0).wait(2);
  };
  openSamplesPage(h);
  h.pointAt([](EditorHarness& e) { return cellCentre(e, 20); });
  h.drop({wav}).wait(2).then(record);  // 0: imported, selected
  addTag("   ");
  h.then(record);  // 1: blanks only change nothing
  addTag("  snare  ");
  h.then(record);  // 2: trimmed and added
  h.click([](EditorHarness& e) { return toolbarButton(e, 3); });
  h.wait(3).shoot("samples_tag_menu");
  // The label is matched as the menu shows it, with its double spaces and the multiplication sign.
  h.chooseMenuEntry("Remove  \u00D7  snare");
  h.wait(2).then(record);                                       // 3: removed
  h.then([](EditorHarness& e) { e.view().undo(); }).wait(1).then(record);  // 4: back
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  using Tags = std::vector<std::string>;
  EXPECT_EQ(tags, (std::vector<Tags>{{}, {}, {"snare"}, {}, {"snare"}}));
  ASSERT_EQ(undoSizes.size(), 5u);
  EXPECT_EQ(undoSizes[1], undoSizes[0]) << "no snapshot for a blank tag";
  EXPECT_EQ(undoSizes[2], undoSizes[0] + 1);
  EXPECT_EQ(undoSizes[3], undoSizes[0] + 2);
  // With n snapshots at the start the sizes run n, n, n+1, n+2, n+1: adding and removing each
  // store one, and undo takes one off.
  EXPECT_EQ(undoSizes[4], undoSizes[0] + 1);
}

TEST(SamplesWindow, ASplitSelectsTheNewHit) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  std::string source;
  openSamplesPage(h);
  h.click([](EditorHarness& e) { return cellCentre(e, 0); });
  // Read while the script runs and before the split, so the expected names follow whatever sample
  // the starting project has in slot 0.
  h.then([&](EditorHarness& e) { source = slotName(e, 0); });
  h.click([](EditorHarness& e) { return toolbarButton(e, 4); });
  h.wait(2);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(h.view().samplesView().statusText(), "");
  // The split appends two slots, the hit at 33 and the body at 34, and selects the first of them.
  EXPECT_EQ(h.view().samplesView().selectedSlot(), 33);
  EXPECT_EQ(slotName(h, 33), source + " hit");
  EXPECT_EQ(slotName(h, 34), source + " body");
}

// An import takes no snapshot, so the undo goes back to one made when only 33 slots were in use.
// Restoring it whole would drop slot 33; the test requires the parameter to go back while the slot
// and its audio stay.
TEST(SamplesWindow, UndoingAnEditMadeBeforeAnImportKeepsTheImportedSlot) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  const std::string wav = writeToneWav(scratch.path() / "clap.wav");
  EditorHarness h({});
  float valueAfterUndo = -1.0f;
  openSamplesPage(h);
  h.then([](EditorHarness& e) {
    // The fields not set here keep their defaults, which address sound 0; its parameter 3 is read
    // back after the undo.
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::SoundParam;
    cmd.index = 3;
    cmd.value = 0.777f;
    e.view().applyEdit(cmd);
  });
  h.pointAt([](EditorHarness& e) { return cellCentre(e, 20); });
  h.drop({wav}).wait(2).then([&](EditorHarness& e) {
    e.view().undo();
    valueAfterUndo = e.host().project.part.sounds[0].params[3];
  });
  h.wait(2).shoot("samples_after_undo");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_NE(valueAfterUndo, 0.777f) << "the edit was undone";
  EXPECT_EQ(slotName(h, 33), "clap.wav") << "the import stays";
  EXPECT_EQ(h.host().project.slotCount, 34);
  const tm::SampleTable* table = h.host().engine.sampleTable.load();
  ASSERT_NE(table, nullptr);
  EXPECT_GT(table->entries[33].frames, 0) << "and the engine still plays it";
}

TEST(SamplesWindow, ThePageScalesWithTheInterface) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  // Width and height are given before scaling, so the window is 960 by 1140 pixels.
  EditorHarness h({.audio = testing::failingAudio, .args = {}, .scale = 1.5f, .width = 640, .height = 760});
  openSamplesPage(h, 1.5f);
  // Needs no factor of 1.5, unlike the tab's fixed position, because the rectangle comes from what
  // was drawn.
  h.click([](EditorHarness& e) { return cellCentre(e, 9); });
  h.shoot("samples_page_scale150");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(h.view().page(), 1);
  EXPECT_EQ(h.view().samplesView().selectedSlot(), 9);
}

}  // namespace
}  // namespace tavi
