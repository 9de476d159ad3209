// The half browsers' presets in the program's window: a named preset picked
// from the hit's menu, a recorded hit landed on with the arrow, its undo, and
// a full pool that refuses the next one with a notice.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "engine/factory/factory_samples.h"
#include "engine/factory/factory_slots.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/editor_fixture.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;

int presetDrumIndex(const char* id) { return tm::paramIndexById(tm::MachineKind::Drum, id); }

HalfBrowser& hitBrowser(EditorHarness& e) { return page(e).anatomy.browsers[0]; }

// Reads the sound stored in the project for track 0, without any step's locks, so it shows what a
// pick really wrote.
float hitValue(EditorHarness& e, const char* id) {
  const tm::Part& part = e.host().project.part;
  return part.sounds[static_cast<std::size_t>(part.tracks[0].soundIndex)].params[static_cast<std::size_t>(presetDrumIndex(id))];
}

// The slot is stored as slot / 63 in a float; rounding undoes the division where plain truncation
// could land one slot too low.
int hitSlot(EditorHarness& e) { return static_cast<int>(std::lround(hitValue(e, "exc1_aux1") * 63.0f)); }

// The button's centre is taken 14 in from the frame's right edge and 10 below its top. The helper
// is handed to click as a function, so the position can be worked out from the layout at the time
// of the click.
ImVec2 presetsButton(EditorHarness& e) {
  const ui::Rect f = hitBrowser(e).frame;
  return testing::pixel(ImVec2(f.x + f.w - 14, f.y + 10));
}

// The arrow sits 13 in from the content's left edge, halfway between 6 above the content and the
// bottom of the frame: with content at y 100 and a frame ending at 300, that is (94 + 300) / 2 =
// 197.
ImVec2 previousArrow(EditorHarness& e) {
  const HalfBrowser& b = hitBrowser(e);
  const ui::Rect c = b.contentRect();
  return testing::pixel(ImVec2(c.x + 13, (c.y - 6 + b.frame.y + b.frame.h) / 2));
}

bool modalOpen(const char* name) {
  // Dear ImGui has no public call that finds an open popup by part of its name, so this walks the
  // internal stack. An entry's Window can be null until the popup has been begun, hence the check
  // before its name is read.
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (const ImGuiPopupData& p : g.OpenPopupStack)
    if (p.Window != nullptr && std::strstr(p.Window->Name, name) != nullptr) return true;
  return false;
}

TEST(PanelPresetsWindow, NamedPresetRecordedHitUndoAndAFullPool) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness::Options options;
  options.frameSeconds = 0.5;  // each pick its own undo step, however slowly frames come
  EditorHarness h(options);
  // The steps below capture these by reference and pass results from one to the next, so they have
  // to outlive h.run().
  std::size_t queued = 0, undo = 0;
  std::vector<std::pair<int, float>> knock;
  int recordedSlot = -1;
  std::string recordedName;
  auto beforeRefusal = std::make_unique<tm::Project>();

  h.wait(3).then([](EditorHarness& e) {
    e.view().setCurrentTrack(0);  // the demo's kick
    // With no step selected the picks are expected in the sound itself, which is what hitValue
    // reads and the SoundParam commands carry.
    e.view().setCurrentStep(-1);
    e.view().benchController().refresh();
  });
  h.wait(2).click(presetsButton).wait(3).shoot("half_browser_presets");
  h.then([&](EditorHarness& e) {
    EXPECT_TRUE(page(e).showAnatomy);
    // Marks where the queue stands before the pick, so that the next step collects only the
    // commands the preset adds.
    queued = e.queuedCommands().size();
    undo = e.view().undoHistory().size();
  });
  h.chooseMenuEntry("Knock").wait(2).then([&](EditorHarness& e) {
    const std::vector<tm::EditCommand> commands = e.queuedCommands();
    for (std::size_t i = queued; i < commands.size(); ++i)
      if (commands[i].kind == tm::EditKind::SoundParam) {
        EXPECT_EQ(commands[i].track, 0u);
        knock.emplace_back(static_cast<int>(commands[i].index), commands[i].value);
      }
    EXPECT_EQ(e.view().undoHistory().size(), undo + 1) << "a preset is one undo step";
    EXPECT_EQ(hitBrowser(e).currentPreset, 5);
  });

  // From "Silent", the first of the list, the previous arrow wraps to the last recorded hit.
  h.click(presetsButton).wait(3).chooseMenuEntry("Silent").wait(2);
  // Picking "Silent" first puts the browser at position 0, the one place from which the previous
  // arrow has to wrap.
  h.click(previousArrow).wait(3).shoot("half_browser_recorded_hit");
  h.then([&](EditorHarness& e) {
    const HalfBrowser& b = hitBrowser(e);
    EXPECT_EQ(b.currentPreset, static_cast<int>(b.presets.size()) - 1);
    EXPECT_EQ(hitValue(e, "exc1_type"), 4.0f);
    recordedSlot = hitSlot(e);
    recordedName = b.presets.back().name;
    // Recorded halves go into slots 33 to 63, so a lower number would mean the pick had landed on
    // some other slot.
    EXPECT_GE(recordedSlot, 33);
    EXPECT_EQ(e.host().project.slots[static_cast<std::size_t>(recordedSlot)].name, recordedName);
  });
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL).wait(3).then([&](EditorHarness& e) {
    EXPECT_EQ(hitValue(e, "exc1_type"), 0.0f) << "back to Silent";
    // recordedSlot was noted before the undo because exc1_aux1 has been taken back with the type
    // and no longer leads to the slot. The loop below ignores failed loads: it only has to go on
    // until nothing more fits.
    EXPECT_EQ(e.host().project.slots[static_cast<std::size_t>(recordedSlot)].name, recordedName) << "the slot stays";
    // Every other slot of 33..63 taken by halves early in the list.
    for (std::uint32_t r = 0; r < tm::kFactoryRowCount; ++r)
      for (bool body : {false, true})
        if (tm::factorySamples[r].layered) tm::loadFactoryLayer(e.host().project, e.host().pool, static_cast<int>(r), body);
  });
  // The last hit is loaded already; the one before it finds no room.
  h.click(previousArrow).wait(3).then([&](EditorHarness& e) {
    // A full pool does not block a half that already has its slot: stepping back from "Silent"
    // reaches the same recorded hit as before.
    EXPECT_EQ(hitSlot(e), recordedSlot);
    *beforeRefusal = e.host().project;
    // The snapshot and the count are taken after that successful pick, so whatever differs later
    // can only come from the refused one.
    queued = e.queuedCommands().size();
  });
  h.click(previousArrow).wait(3).shoot("half_browser_pool_full").then([&](EditorHarness& e) {
    EXPECT_TRUE(modalOpen("bench.poolFull"));
    // The arrow must not leave the browser on the refused entry; its position has to follow the
    // sound, which still plays the last recorded hit.
    const int shown = hitBrowser(e).currentPreset;
    ASSERT_GE(shown, 0);
    EXPECT_EQ(hitBrowser(e).presets[static_cast<std::size_t>(shown)].name, recordedName)
        << "the browser stays on the half the sound plays";
    EXPECT_TRUE(testing::sameProject(e.host().project, *beforeRefusal)) << "nothing changes";
    EXPECT_EQ(e.queuedCommands().size(), queued);
  });
  // The steps queued above are played here, so knock is filled only once this returns.
  EXPECT_EQ(h.run(), 0);
  // Ends the test if the script stopped early, since knock might then be empty or incomplete.
  ASSERT_TRUE(h.finished());

  const std::vector<std::pair<int, float>> expected = {
      {presetDrumIndex("exc1_type"), 2.0f},  {presetDrumIndex("exc1_tone"), 0.174f}, {presetDrumIndex("exc1_decay"), 0.03f},
      {presetDrumIndex("exc1_level"), 0.6f}, {presetDrumIndex("exc1_aux1"), 0.5f},   {presetDrumIndex("exc1_aux2"), 0.333f}};
  EXPECT_EQ(knock, expected);
}

}  // namespace
}  // namespace tavi
