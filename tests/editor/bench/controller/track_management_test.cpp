// Tracks from the bench: the track menu's items and commands, life, the slice
// fill, and a track added through "+ TRACK" in the program's window.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/controller/slice_edits.h"
#include "engine/param_catalogue.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/editor_harness.h"

namespace tavi {
namespace {

using testing::EditorFixture;
using testing::EditorHarness;

// These must match the numbers the controller gives its menu items, since the tests both find
// items and run actions by them. The choke groups lie above kChokeNone: 13 sets the stored group
// 2.
constexpr std::uint32_t kRemove = 1, kFillInOrder = 2, kDuplicate = 4, kLife = 5, kChokeNone = 10;

// Looks at the top level only, so items inside a submenu such as the choke groups are not found.
// The pointer leads into the menu's own vector, so it has to be fetched again after each
// openTrackMenu.
const ui::MenuItem* itemWithCommand(const std::vector<ui::MenuItem>& items, std::uint32_t command) {
  for (const ui::MenuItem& item : items)
    if (item.kind == ui::MenuItemKind::Action && item.command == command) return &item;
  return nullptr;
}

TEST(TrackMenu, SaysWhyATrackCannotGo) {
  EditorFixture f;
  tm::Part& part = f.host->project.part;
  BenchController& bench = f.view->benchController();
  part.tracks[2].soundIndex = part.tracks[0].soundIndex;  // track 3 plays track 1's sound
  bench.openTrackMenu(0);
  const ui::MenuItem* remove = itemWithCommand(bench.trackMenu, kRemove);
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->label, "Can't remove - track 3 uses this sound");
  EXPECT_FALSE(remove->enabled);
  EXPECT_TRUE(bench.openMenuRequested);

  part.numTracks = 1;
  // Gives track 3 another sound again, so that having a single track is the one reason left for
  // refusing.
  part.tracks[2].soundIndex = 2;
  bench.openTrackMenu(0);
  remove = itemWithCommand(bench.trackMenu, kRemove);
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->label, "Can't remove - a Part needs one track");
  EXPECT_FALSE(remove->enabled);
  // Runs the command directly, as a disabled item could not, to show that the refusal does not
  // rest on the menu alone.
  bench.runTrackAction(0, kRemove);
  EXPECT_EQ(part.numTracks, 1) << "checked again before removing";
}

TEST(TrackMenu, RemoveDuplicateAndChokeKeepTheSelectionSensible) {
  EditorFixture f;
  f.frameAt(0);
  tm::Part& part = f.host->project.part;
  BenchController& bench = f.view->benchController();
  const int tracks = part.numTracks;
  // Track 3 is selected and a track before it goes, so the same track is then found at index 2. An
  // index left at 3 would point at its neighbour.
  f.view->setCurrentTrack(3);
  bench.runTrackAction(1, kRemove);
  EXPECT_EQ(part.numTracks, tracks - 1);
  EXPECT_EQ(f.view->currentTrack(), 2) << "the selected track moved up with the others";
  bench.runTrackAction(0, kDuplicate);
  EXPECT_EQ(part.numTracks, tracks);
  EXPECT_EQ(f.view->currentTrack(), tracks - 1) << "the copy is appended and selected";
  bench.runTrackAction(0, kChokeNone);
  // 255 stands for no choke group, since the stored groups count from 0.
  EXPECT_EQ(part.tracks[0].chokeGroup, 255);
  bench.runTrackAction(0, 13);
  EXPECT_EQ(part.tracks[0].chokeGroup, 2);
  bench.openTrackMenu(0);
  const auto choke = std::find_if(bench.trackMenu.begin(), bench.trackMenu.end(),
                                  [](const ui::MenuItem& i) { return i.label == "Choke group"; });
  ASSERT_NE(choke, bench.trackMenu.end());
  // The label counts from 1 and the stored group from 0, so group 2 reads "3". It is child 3, in
  // step with its command, kChokeNone + 3.
  EXPECT_TRUE(choke->children[3].checked);
  EXPECT_EQ(choke->children[3].label, "3");
}

// Track randomisations now coalesce like the other drag edits, so the seven
// of "Add life" no longer take a step each; each route still takes its own.
TEST(TrackMenu, LifeAddsItsRandomisationsInOneCoalescedUndoStepAndItsRoutesAndTakesThemAway) {
  EditorFixture f;
  f.frameAt(0);
  tm::Part& part = f.host->project.part;
  BenchController& bench = f.view->benchController();
  tm::Track& track = part.tracks[0];
  tm::Sound& sound = part.sounds[static_cast<std::size_t>(track.soundIndex)];
  ASSERT_EQ(sound.machine, tm::MachineKind::Drum);
  // Both lists start empty, so the counts after the command are exactly what it added, and the
  // menu has to offer "Add life".
  track.trackRandCount = 0;
  sound.velDestCount = 0;
  EXPECT_FALSE(bench.hasLife(part, 0));
  bench.openTrackMenu(0);
  EXPECT_EQ(itemWithCommand(bench.trackMenu, kLife)->label, "Add life");
  const std::size_t undo = f.view->undoHistory().size();
  bench.runTrackAction(0, kLife);
  EXPECT_EQ(track.trackRandCount, 7) << "six drum parameters and the room's mix";
  EXPECT_EQ(sound.velDestCount, 6);
  // This 7 is six routes at one step each plus one step for all the randomisations; that there are
  // also seven randomisations is a coincidence.
  EXPECT_EQ(f.view->undoHistory().size(), undo + 7) << "a step per route and one more";
  EXPECT_TRUE(bench.hasLife(part, 0));
  bench.openTrackMenu(0);
  EXPECT_EQ(itemWithCommand(bench.trackMenu, kLife)->label, "Remove life");
  // The same command number now removes: what it does depends on whether the track has life when
  // it runs.
  bench.runTrackAction(0, kLife);
  EXPECT_EQ(track.trackRandCount, 0);
  EXPECT_EQ(sound.velDestCount, 0);
}

TEST(TrackMenu, SlicesFillTheOnStepsInOrderOrAtRandom) {
  EditorFixture f;
  f.frameAt(0);
  tm::Project& project = f.host->project;
  tm::Part& part = project.part;
  tm::Track& track = part.tracks[0];
  tm::Sound& sound = part.sounds[static_cast<std::size_t>(track.soundIndex)];
  tm::resetSound(sound, tm::MachineKind::Sample);
  sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Sample, "window_mode"))] = 1.0f;
  sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Sample, "slot"))] = 4.0f;
  // Only the count is set, because the fill locks slice indices below it and this test never looks
  // at marker positions.
  project.slots[4].sliceCount = 4;
  f.view->setCurrentTrack(0);
  // Clearing the steps also drops their locks, so the single lock found on each hit later can only
  // come from the fill.
  track.steps = {};
  track.length = 16;
  // Six hits for four slices, so the ordered fill has to wrap: hits 0, 4, 8 and 12 take slices 0
  // to 3, then 13 and 14 take 0 and 1.
  for (int i : {0, 4, 8, 12, 13, 14}) track.steps[static_cast<std::size_t>(i)].on = 1;
  f.view->benchController().fillSlicesAcrossTrigs(0, false, 0);
  const int slice = tm::paramIndexById(tm::MachineKind::Sample, "slice");
  std::vector<float> locked;
  for (int i : {0, 4, 8, 12, 13, 14}) {
    const tm::Step& s = track.steps[static_cast<std::size_t>(i)];
    ASSERT_EQ(s.lockCount, 1);
    EXPECT_EQ(s.locks[0].param, slice);
    locked.push_back(s.locks[0].value);
  }
  EXPECT_EQ(locked, (std::vector<float>{0, 1, 2, 3, 0, 1}));
  f.view->benchController().fillSlicesAcrossTrigs(0, true, 12345);
  for (int i : {0, 4, 8, 12, 13, 14}) {
    EXPECT_EQ(track.steps[static_cast<std::size_t>(i)].lockCount, 1) << "the slice lock is rewritten, not added";
    // A random fill promises no order, so the values are only held below the slice count of 4.
    EXPECT_LT(track.steps[static_cast<std::size_t>(i)].locks[0].value, 4.0f);
  }
  // One step per fill, not one for each of the six hits it locks, and the second fill does not
  // merge into the first.
  EXPECT_EQ(f.view->undoHistory().size(), 2u);
}

TEST(TrackWindow, PlusTrackThenDrumAddsAndSelectsASoundingTrack) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  const int before = h.host().project.part.numTracks;
  // The clicks and waits are a script that plays in h.run() below, so each target is a function,
  // worked out when the page has been laid out and its rectangles are known.
  h.wait(3).click([](EditorHarness& e) {
    const ui::Rect r = e.view().benchPage().addTrackRow;
    return ImVec2(std::floor(r.x + r.w / 2), std::floor(r.y + r.h / 2));
  });
  h.wait(3).shoot("bench_add_track_picker");
  // The first row of the picker, "Drum".
  h.click([](EditorHarness&) {
    // The popup's position is read from ImGui's own stack of open popups. With no popup open the
    // click goes to -100, -100, outside the window, and the track count below then fails instead
    // of a null pointer being followed here.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* popup = g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
    return popup == nullptr ? ImVec2(-100, -100)
                            : ImVec2(std::floor(popup->DC.CursorStartPos.x + 40), std::floor(popup->DC.CursorStartPos.y + 12));
  });
  h.wait(3);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  const tm::Part& part = h.host().project.part;
  ASSERT_EQ(part.numTracks, before + 1);
  // Tracks count from 0 and the new one is appended, so its index is the old number of tracks.
  EXPECT_EQ(h.view().currentTrack(), before);
  const tm::Sound& sound = part.sounds[static_cast<std::size_t>(part.tracks[static_cast<std::size_t>(before)].soundIndex)];
  EXPECT_EQ(sound.machine, tm::MachineKind::Drum);
  EXPECT_EQ(sound.params[static_cast<std::size_t>(tm::paramIndexById(tm::MachineKind::Drum, "res_tune"))], 55.0f);
}

}  // namespace
}  // namespace tavi
