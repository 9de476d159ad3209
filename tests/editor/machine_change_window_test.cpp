// A track's sound turned into a sample sound in the program's window: the
// macros of a built-in kit keep driving the same parameters, through undo,
// save and open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/pages/kit_browser.h"
#include "editor/pages/samples_view.h"
#include "engine/edits/edit_command_apply.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_harness.h"
#include "tests/editor/library_test_support.h"
#include "tests/engine/project_bytes.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::ScratchFolder;

// Used to find the row to click and again to check that this kit, and no neighbour, was loaded.
constexpr const char* kKit = "Lo-fi Hip-hop";
// Counted from 0, so it is the "Track 6" of the assign menu.
constexpr int kBell = 5;  // the kit's sixth track
// Places in the part's macro list. Three are followed: one whose parameter on the Bell both
// machines have, and two whose parameter the sample machine lacks.
constexpr int kRoom = 0, kBody = 1, kGrit = 2;

// A macro as the user reads it: its card's name and count, and the parameter
// ids its destinations on the Bell name.
struct MacroSeen {
  std::string name;
  int destCount = 0;
  std::vector<std::string> bellIds;
};

// Goes through the track's sound index, so it is the sound the Bell plays at the moment. The
// reference points into the live project; macroSeen() copies what it needs, as later edits, undo
// and opening change what is there.
const tm::Sound& bellSound(EditorHarness& h) {
  const tm::Part& part = h.host().project.part;
  return part.sounds[static_cast<std::size_t>(part.tracks[kBell].soundIndex)];
}
tm::MachineKind bellMachine(EditorHarness& h) { return bellSound(h).machine; }

MacroSeen macroSeen(EditorHarness& h, int i) {
  const tm::Part& part = h.host().project.part;
  const tm::Macro& m = part.macros[static_cast<std::size_t>(i)];
  const tm::Sound& bell = bellSound(h);
  // destCount covers destinations on all tracks, bellIds those on the Bell alone, so a lost
  // destination shows in the count and a redirected one in the ids.
  MacroSeen seen{std::string(m.name, strnlen(m.name, sizeof m.name)), m.destCount, {}};
  for (int d = 0; d < m.destCount; ++d) {
    // A destination stores a parameter by number, and the number is looked up under the Bell's
    // present machine. Comparing ids shows whether the macro still drives the same parameter after
    // the machine has changed, even if its number differs.
    if (m.dests[static_cast<std::size_t>(d)].track == kBell)
      seen.bellIds.emplace_back(tm::paramInfoAt(bell.machine, m.dests[static_cast<std::size_t>(d)].param).id);
  }
  return seen;
}

// The kit browser's row of a kit, from the top of the popup's content.
ImVec2 browserRowOf(EditorHarness& h, const std::string& name) {
  const KitBrowser& kits = h.view().kitBrowser();
  const auto& rows = kits.visibleRows();
  // The search gives a place among the visible rows, which is what the popup draws; the values in
  // rows are indices into the entries.
  const auto at = std::find_if(rows.begin(), rows.end(), [&](int r) {
    return kits.entries()[static_cast<std::size_t>(r)].name == name;
  });
  const ui::Rect c = testing::topPopupContent();
  // The 90 is the 70 above the first row plus half a row of 40: place 2 is hit at 90 + 80 = 170.
  // The popup has to be open when this is called.
  return ImVec2(c.x + 60, c.y + 90 + 40.0f * static_cast<float>(at - rows.begin()));
}

ImVec2 stepCentre(EditorHarness& e, int slot) {
  const ui::Rect c = e.view().samplesView().cellRect(slot);
  return ImVec2(c.x + c.w / 2, c.y + c.h / 2);
}

ImVec2 assignButton(EditorHarness& h) {
  const ui::Rect slot = h.view().samplesView().toolbarButton(1);
  return ImVec2(slot.x + slot.w / 2, slot.y + slot.h / 2);
}

TEST(MachineChangeWindow, AssigningASampleToTheBellKeepsItsRoomThroughUndoSaveAndOpen) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ScratchFolder scratch;
  const std::string wav = testing::writeToneWav(scratch.path() / "bell.wav");
  const auto after = scratch.path() / "after.project.tavi";
  EditorHarness h({});
  std::string loaded;
  MacroSeen roomBefore, roomAssigned, roomUndone, bodyUndone, roomOpened, bodyAssigned, gritAssigned, bodyOpened, gritOpened;
  // Stands in for the engine's copy of the project: it is taken before the assignment and brought
  // up to date by nothing but the commands the editor sends.
  auto beforeAssign = std::make_unique<tm::Project>();
  std::vector<tm::EditCommand> commands;
  // Starts as text and not empty, since an empty difference means equal and would pass without a
  // comparison.
  std::string opened, engineDifference = "not compared";
  int undos = 0;

  h.wait(3).then([](EditorHarness& e) { e.view().kitBrowser().openBrowser(); });
  h.wait(4).click([](EditorHarness& e) { return browserRowOf(e, kKit); });
  h.wait(2).then([&](EditorHarness& e) {
    const tm::Part& part = e.host().project.part;
    loaded = std::string(part.kitName, strnlen(part.kitName, sizeof part.kitName));
    roomBefore = macroSeen(e, kRoom);
    e.view().saveProject(scratch.path() / "before.project.tavi");
  });
  // Load a WAV on the samples page and assign it to the Bell.
  h.click(131, 87).until([](EditorHarness& e) { return e.view().page() == 1; });
  // A drop lands where the pointer is, so the pointer is put over the cell first.
  h.pointAt([](EditorHarness& e) { return stepCentre(e, 40); });
  h.drop({wav}).wait(2).then([&](EditorHarness& e) {
    *beforeAssign = e.host().project;
    // Throws away the commands queued so far. The copy above already includes their effect, and
    // replaying them would mix the kit load and the import with the assignment.
    e.takeCommands();
  });
  h.click(assignButton).wait(3).chooseMenuEntry("Track 6:  Bell").wait(2).then([&](EditorHarness& e) {
    // Takes the commands of the assignment alone and replays them in order on the copy. If the
    // editor changed its macros without telling the engine, the two projects would differ here.
    commands = e.takeCommands();
    for (const tm::EditCommand& cmd : commands) tm::applyEditCommand(*beforeAssign, cmd);
    engineDifference = testing::projectDifference(*beforeAssign, e.host().project);
    roomAssigned = macroSeen(e, kRoom);
    bodyAssigned = macroSeen(e, kBody);
    gritAssigned = macroSeen(e, kGrit);
  });
  h.shoot("machine_change_bell_assigned");
  // The assignment is one or two undo steps, as the slot edit joins it or not.
  h.then([&](EditorHarness& e) {
    // Stops as soon as the Bell is a drum again, so a step from before the assignment is not
    // undone. The limits on history and count end the loop if the machine does not come back.
    while (bellMachine(e) != tm::MachineKind::Drum && !e.view().undoHistory().empty() && undos < 2) {
      e.view().undo();
      ++undos;
    }
    roomUndone = macroSeen(e, kRoom);
    bodyUndone = macroSeen(e, kBody);
    // Redoes as many steps as were undone, so the project saved next has the sample sound again.
    for (int i = 0; i < undos; ++i) e.view().redo();
  });
  h.wait(2).then([&](EditorHarness& e) {
    e.view().saveProject(after);
    e.view().openProject(after);
  });
  // Waits for the message to begin with "Opened", so the macros are read from the opened project
  // and not from the one still in memory.
  h.until([](EditorHarness& e) { return e.view().statusText().rfind("Opened", 0) == 0; });
  h.then([&](EditorHarness& e) {
    opened = e.view().statusText();
    roomOpened = macroSeen(e, kRoom);
    bodyOpened = macroSeen(e, kBody);
    gritOpened = macroSeen(e, kGrit);
  });
  h.shoot("machine_change_bell_opened");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  // Fatal, since the macro expectations below hold for this kit alone.
  ASSERT_EQ(loaded, kKit);
  const std::vector<std::string> room = {"space_mix"};
  EXPECT_EQ(roomBefore.name, "Room");
  EXPECT_EQ(roomBefore.destCount, 6);
  EXPECT_EQ(roomBefore.bellIds, room);

  // The editor's project is what the queued commands make of the engine's copy.
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front().kind, tm::EditKind::SoundMachine);
  EXPECT_EQ(commands.front().track, static_cast<std::uint32_t>(kBell));
  EXPECT_EQ(engineDifference, "");

  EXPECT_EQ(roomAssigned.destCount, 6);
  EXPECT_EQ(roomAssigned.bellIds, room);
  // A destination whose parameter the new machine lacks is dropped, not moved to whatever
  // parameter has the same number there.
  EXPECT_TRUE(bodyAssigned.bellIds.empty()) << "the sample machine has no bleed";
  EXPECT_TRUE(gritAssigned.bellIds.empty()) << "nor a distortion";
  EXPECT_GE(undos, 1);
  EXPECT_EQ(roomUndone.bellIds, room);
  EXPECT_EQ(roomUndone.destCount, 6);
  // The undo has to restore the macros along with the sound, or the drum would come back without
  // its "bleed" destination.
  EXPECT_EQ(bodyUndone.bellIds, std::vector<std::string>{"bleed"}) << "undo gives the drum its bleed back";

  EXPECT_EQ(opened, "Opened after.project.tavi");
  EXPECT_EQ(bellMachine(h), tm::MachineKind::Sample);
  EXPECT_EQ(roomOpened.name, "Room");
  EXPECT_EQ(roomOpened.destCount, 6) << "Room (6) stays";
  EXPECT_EQ(roomOpened.bellIds, room);
  EXPECT_TRUE(bodyOpened.bellIds.empty());
  EXPECT_TRUE(gritOpened.bellIds.empty());
  // Compared with the counts right after the assignment, so the file must neither lose
  // destinations nor bring back the dropped ones.
  EXPECT_EQ(bodyOpened.destCount, bodyAssigned.destCount);
  EXPECT_EQ(gritOpened.destCount, gritAssigned.destCount);
}

}  // namespace
}  // namespace tavi
