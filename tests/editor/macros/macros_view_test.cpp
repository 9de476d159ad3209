// The macros strip as the user meets it in the program's window: faders,
// selection, renaming, destination rows and the destination browser, checked
// in the project, the undo history and the commands queued for the engine.
#include "editor/macros/macros_view.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/param_catalogue.h"
#include "tests/editor/editor_harness.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::haveDisplay;

// Where the strip puts its cards at 100 % in the 960 x 940 window: four
// quarters of the panel, a name row over a fader bar.
constexpr float kCardX = 41, kCardPitch = 221.5f, kCardWidth = 213.5f;
constexpr float kNameY = 806, kFaderY = 821;
// The destinations area under the cards, rows from its top; "+ add destination" at the right of the panel's title row.
constexpr float kFirstRowY = 842, kAddX = 890, kAddY = 781;

float cardX(int i) { return kCardX + kCardPitch * static_cast<float>(i); }

std::string macroName(EditorHarness& h, int i) {
  const tm::Macro& m = h.host().project.part.macros[static_cast<std::size_t>(i)];
  return std::string(m.name, strnlen(m.name, sizeof m.name));
}

int drumIndex(const char* id) { return tm::paramIndexById(tm::MachineKind::Drum, id); }

TEST(MacrosWindow, TheCardsSitWhereTheTestsPointAndTheFaderIsOneUndoStep) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  ui::Rect card1{};
  float value = -1;
  std::size_t undoSteps = 0;
  std::vector<tm::EditCommand> commands;
  int selected = -1;
  float afterUndo = -1;
  h.wait(3).then([&](EditorHarness& e) { card1 = e.view().macrosView().cardRects[1]; });
  // From the bar's left end to well past its right end, in one gesture.
  h.drag(cardX(1) + 1, kFaderY, kCardWidth + 60, 0, 20).then([&](EditorHarness& e) {
    value = e.host().project.part.macros[1].value;
    undoSteps = e.view().undoHistory().size();
    commands = e.queuedCommands();
    selected = e.view().macrosView().selectedMacro;
  });
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL).then([&](EditorHarness& e) { afterUndo = e.host().project.part.macros[1].value; });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_FLOAT_EQ(card1.x, cardX(1));
  EXPECT_FLOAT_EQ(card1.w, kCardWidth);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(undoSteps, 1u) << "a fader drag is one undo step";
  EXPECT_EQ(selected, 1) << "the press selects the card";
  ASSERT_GE(commands.size(), 2u);
  for (const tm::EditCommand& c : commands) {
    EXPECT_EQ(c.kind, tm::EditKind::MacroValue);
    EXPECT_EQ(c.index, 1u);
  }
  // The press lands on the knob at 0, which it grabs: the first value is the first move's.
  EXPECT_GT(commands.front().value, 0.0f);
  EXPECT_LT(commands.front().value, 0.1f);
  EXPECT_EQ(commands.back().value, 1.0f);
  EXPECT_EQ(afterUndo, 0.0f);
}

TEST(MacrosWindow, ClicksToggleTheSelectionAndADoubleClickOnTheNameRenames) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  int afterFirst = -2, afterSecond = -2, renaming = -2;
  std::string longName, cutName;
  std::size_t undoSteps = 0;
  std::vector<tm::EditCommand> commands;
  h.wait(3);
  h.click(cardX(2) + 60, kNameY).then([&](EditorHarness& e) { afterFirst = e.view().macrosView().selectedMacro; });
  h.click(cardX(2) + 60, kNameY).then([&](EditorHarness& e) { afterSecond = e.view().macrosView().selectedMacro; });
  h.shoot("macros_strip_nothing_selected");
  h.pause(0.5);

  // Thirty characters: the name keeps its first 23.
  h.doubleClick(cardX(2) + 20, kNameY).wait(2).then([&](EditorHarness& e) {
    renaming = e.view().macrosView().renameMacro;
  });
  h.shoot("macros_rename_popup");
  h.type("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234").chord(SDL_SCANCODE_RETURN, 0).then([&](EditorHarness& e) {
    longName = macroName(e, 2);
    commands = e.queuedCommands();
  });
  // 22 letters and two two-byte characters: the cut falls before the first of them, never inside it.
  h.doubleClick(cardX(3) + 20, kNameY).wait(2);
  h.type("abcdefghijklmnopqrstuv\xC3\xA9\xC3\xA9").chord(SDL_SCANCODE_RETURN, 0).then([&](EditorHarness& e) {
    cutName = macroName(e, 3);
    undoSteps = e.view().undoHistory().size();
  });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(afterFirst, 2);
  EXPECT_EQ(afterSecond, -1) << "a click on the selected card deselects it";
  EXPECT_EQ(renaming, 2);
  EXPECT_EQ(longName, "ABCDEFGHIJKLMNOPQRSTUVW");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].kind, tm::EditKind::MacroName);
  EXPECT_EQ(commands[0].index, 2u);
  EXPECT_STREQ(commands[0].text, "ABCDEFGHIJKLMNOPQRSTUVW");
  EXPECT_EQ(cutName, "abcdefghijklmnopqrstuv");
  EXPECT_EQ(undoSteps, 2u) << "each rename is one undo step";
}

TEST(MacrosWindow, DestinationRowsDragTheirTargetAndARightClickRemovesOne) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  // The demo's "Open up" drives the closed hat's first hit length and the snare's body length.
  const tm::Macro before = h.host().project.part.macros[0];
  ASSERT_EQ(before.destCount, 2);
  int selected = -1;
  std::vector<tm::EditCommand> removal, drag;
  tm::Macro afterRemoval{}, afterDrag{};
  std::size_t undoAfterRemoval = 0;
  h.wait(3);
  h.click(cardX(0) + 60, kNameY).then([&](EditorHarness& e) { selected = e.view().macrosView().selectedMacro; });
  h.shoot("macros_strip_destinations");
  h.click(cardX(0) + 40, kFirstRowY, SDL_BUTTON_RIGHT).then([&](EditorHarness& e) {
    afterRemoval = e.host().project.part.macros[0];
    removal = e.queuedCommands();
    undoAfterRemoval = e.view().undoHistory().size();
  });
  // The remaining row's target bar, from its middle to past its right end.
  h.drag(630, kFirstRowY, 400, 0, 10).then([&](EditorHarness& e) {
    afterDrag = e.host().project.part.macros[0];
    drag = e.queuedCommands();
  });
  h.shoot("macros_strip_after_removal");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_EQ(selected, 0);
  ASSERT_EQ(removal.size(), 1u);
  EXPECT_EQ(removal[0].kind, tm::EditKind::RemoveMacroDest);
  EXPECT_EQ(removal[0].track, before.dests[0].track);
  EXPECT_EQ(removal[0].step, before.dests[0].param);
  EXPECT_EQ(removal[0].index, 0u);
  EXPECT_EQ(undoAfterRemoval, 1u) << "a removal is one undo step";
  ASSERT_EQ(afterRemoval.destCount, 1);
  EXPECT_EQ(afterRemoval.dests[0].track, before.dests[1].track);
  EXPECT_EQ(afterRemoval.dests[0].param, before.dests[1].param);

  ASSERT_GT(drag.size(), removal.size());
  const tm::EditCommand& last = drag.back();
  EXPECT_EQ(last.kind, tm::EditKind::SetMacroDest);
  EXPECT_EQ(last.track, before.dests[1].track);
  EXPECT_EQ(last.step, before.dests[1].param);
  const float maximum = tm::paramInfoAt(tm::MachineKind::Drum, before.dests[1].param).maxValue;
  EXPECT_EQ(afterDrag.dests[0].target, maximum) << "dragged to the bar's right end";

  // At either end of its bar the target's knob, outline and all, covers
  // neither the value beside it nor the label, in wide and narrow rows at
  // both scales.
  struct Row {
    float width, scale;
  };
  for (const Row c : {Row{600, 1.0f}, {160, 1.0f}, {900, 1.5f}, {240, 1.5f}}) {
    const MacrosView::DestinationRow r = MacrosView::destinationRow(ui::Rect{10, 20, c.width, 18 * c.scale}, c.scale);
    const float knob = (MacrosView::kTargetKnob + 0.5f) * c.scale;
    EXPECT_LE(r.travel.x + r.travel.w + knob, r.value.x + 0.01f) << c.width << " at " << c.scale;
    EXPECT_GE(r.travel.x - knob, r.label.x + r.label.w - 0.01f) << c.width << " at " << c.scale;
    EXPECT_GT(r.travel.w, 0.0f) << c.width << " at " << c.scale;
  }
}

// The centre of the open browser's entry for a parameter, in its scrolling content.
ImVec2 browserEntry(EditorHarness& e, int param) {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  const ImGuiWindow* popup = g.OpenPopupStack.back().Window;
  const MacroParamBrowser& browser = e.view().macrosView().paramBrowser;
  const ImVec2 origin(popup->ContentRegionRect.Min.x, popup->ContentRegionRect.Min.y + 22);
  for (const MacroParamBrowser::Item& item : MacroParamBrowser::layout(browser.rows, 1.0f).items)
    if (!item.heading && browser.rows[static_cast<std::size_t>(item.row)].param == static_cast<std::uint32_t>(param))
      return ImVec2(origin.x + item.rect.x + item.rect.w / 2, origin.y + item.rect.y + item.rect.h / 2);
  return ImVec2(0, 0);
}

// The sixth row of the groove's track names at 100 %.
constexpr float kTrackNameX = 60, kSixthTrackY = 722;

TEST(MacrosWindow, TheBrowserOffersTheSoundsMacroParametersAndAddsAtTheMaximumNamingTheTrack) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  std::vector<MacroParamBrowser::Row> rows;
  std::string title, unnamedTitle;
  bool openAfterChoice = true;
  tm::Macro added{};
  std::vector<tm::EditCommand> commands;
  const int bodyLength = drumIndex("res_decay");
  const int hitTone = drumIndex("exc1_tone");
  std::vector<std::string> shown;
  h.wait(3);
  h.click(cardX(1) + 60, kNameY).click(kAddX, kAddY).wait(3).then([&](EditorHarness& e) {
    rows = e.view().macrosView().paramBrowser.rows;
    title = e.view().macrosView().paramBrowser.title;
  });
  h.shoot("macros_param_browser");
  h.click([bodyLength](EditorHarness& e) { return browserEntry(e, bodyLength); });
  h.then([&](EditorHarness& e) {
    openAfterChoice = ImGui::GetCurrentContext()->OpenPopupStack.Size > 0;
    added = e.host().project.part.macros[1];
    commands = e.queuedCommands();
  });
  // A new kit's sounds have no names: the sixth track's is named as the track list names it.
  h.then([](EditorHarness& e) { e.view().kitBrowser().newKit(); }).wait(2);
  h.click(kTrackNameX, kSixthTrackY).click(cardX(0) + 60, kNameY).click(kAddX, kAddY).wait(3);
  h.then([&](EditorHarness& e) { unnamedTitle = e.view().macrosView().paramBrowser.title; });
  h.click([hitTone](EditorHarness& e) { return browserEntry(e, hitTone); }).wait(2);
  h.then([&](EditorHarness&) {
    ui::setTextProbe([&shown](const ui::Rect&, std::string_view text) { shown.emplace_back(text); });
  });
  h.wait(1).then([](EditorHarness&) { ui::setTextProbe({}); });
  EXPECT_EQ(h.run(), 0);
  ui::setTextProbe({});
  ASSERT_TRUE(h.finished());

  // Track 0 plays the demo's kick, a drum sound: its macro parameters, types and reverses left out.
  EXPECT_EQ(title, "Macro 2  ·  add to  Kick");
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front().label, "Hit 1 Tone");
  EXPECT_EQ(rows.front().group, "Exciter 1");
  for (const MacroParamBrowser::Row& row : rows) {
    EXPECT_NE(row.label, "Body") << "a choice is not offered";
    EXPECT_NE(row.label, "Hit 1 Reverse");
  }
  EXPECT_FALSE(openAfterChoice);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].kind, tm::EditKind::SetMacroDest);
  ASSERT_EQ(added.destCount, 1);
  EXPECT_EQ(added.dests[0].track, 0);
  EXPECT_EQ(added.dests[0].param, bodyLength);
  EXPECT_EQ(added.dests[0].target, tm::paramInfoAt(tm::MachineKind::Drum, bodyLength).maxValue);

  EXPECT_EQ(unnamedTitle, "Macro 1  ·  add to  TRK 6");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "TRK 6:exc1_tone"), shown.end()) << "the destination's label";
}

// The browser's layout and height, without a window.
TEST(MacroParamBrowser, HeadingsFollowGroupChangesAndTheHeightStaysInBounds) {
  const auto rows = [](std::initializer_list<const char*> groups) {
    std::vector<MacroParamBrowser::Row> out;
    std::uint32_t i = 0;
    for (const char* g : groups) out.push_back({i++, "label", g, "help"});
    return out;
  };
  struct Case {
    std::vector<MacroParamBrowser::Row> rows;
    int headings;
    float height;
  };
  std::vector<MacroParamBrowser::Row> many;
  for (std::uint32_t i = 0; i < 40; ++i) many.push_back({i, "label", "One", ""});
  const Case cases[] = {
      {rows({"A"}), 1, 140},
      {rows({"A", "A"}), 1, 140},
      {rows({"A", "A", "A"}), 1, 152},
      {rows({"A", "A", "A", "A"}), 1, 152},
      {rows({"A", "B", "A"}), 3, 240},  // a group split by another is listed twice
      {many, 1, 520},
  };
  for (const Case& c : cases) {
    const MacroParamBrowser::Layout layout = MacroParamBrowser::layout(c.rows, 1.0f);
    int headings = 0;
    for (const MacroParamBrowser::Item& item : layout.items) headings += item.heading;
    EXPECT_EQ(headings, c.headings);
    EXPECT_EQ(layout.items.size(), c.rows.size() + static_cast<std::size_t>(headings));
    EXPECT_FLOAT_EQ(MacroParamBrowser::popupHeight(layout, 1.0f), c.height) << c.rows.size() << " rows";
  }
  // At 150 % every length grows with the scale.
  EXPECT_FLOAT_EQ(MacroParamBrowser::popupHeight(MacroParamBrowser::layout(rows({"A", "A", "A"}), 1.5f), 1.5f), 228);
}

TEST(MacrosView, DescribeDestinationReadsTheSoundOrFallsBackToPlainIndices) {
  tm::Part part{};
  part.tracks[1].soundIndex = 2;
  tm::resetSound(part.sounds[2], tm::MachineKind::Drum);
  std::strcpy(part.sounds[2].name, "Snare");
  const int decay = drumIndex("res_decay");
  part.sounds[2].params[static_cast<std::size_t>(decay)] = 0.25f;
  part.tracks[3].soundIndex = 9;  // past the eight sounds: no sound

  const MacrosView::DestinationInfo known =
      MacrosView::describeDestination(part, {1, static_cast<std::uint8_t>(decay), 0.6f});
  EXPECT_EQ(known.label, "Snare:res_decay");
  EXPECT_EQ(known.base, 0.25f);
  const tm::ParamInfo info = tm::paramInfoAt(tm::MachineKind::Drum, decay);
  EXPECT_EQ(known.minimum, info.minValue);
  EXPECT_EQ(known.maximum, info.maxValue);
  // A sound without a name is named by its track, as the track list names it.
  part.tracks[4].soundIndex = 5;
  tm::resetSound(part.sounds[5], tm::MachineKind::Drum);
  EXPECT_EQ(MacrosView::describeDestination(part, {4, static_cast<std::uint8_t>(decay), 0.6f}).label,
            "TRK 5:res_decay");

  struct Case {
    tm::MacroDest dest;
    const char* label;
  };
  const Case fallbacks[] = {
      {{0, 5, 0.0f}, "t1:p5"},     // a track without a sound
      {{3, 5, 0.0f}, "t4:p5"},     // a sound index past the part's sounds
      {{9, 5, 0.0f}, "t10:p5"},    // a track past the part's tracks
      {{1, 200, 0.0f}, "t2:p200"}, // a parameter past the sound's values
  };
  for (const Case& c : fallbacks) {
    const MacrosView::DestinationInfo d = MacrosView::describeDestination(part, c.dest);
    EXPECT_EQ(d.label, c.label);
    EXPECT_EQ(d.base, 0.0f);
    EXPECT_EQ(d.minimum, 0.0f);
    EXPECT_EQ(d.maximum, 1.0f);
  }
}

}  // namespace
}  // namespace tavi
