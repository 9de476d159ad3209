/*
 * Drives the number entry box through scripted frames, keys and clicks, and checks the result of
 * each frame, the parameter's final value and the edit calls it received. Most tests use a rig
 * that opens the entry once and then runs it frame after frame. The script's draw function holds
 * the rig by reference, so the rig has to be declared first and outlive the script. The entry's
 * text and id live in one slot of the shared UI context, which the tests read directly and which a
 * second entry takes over.
 */
#include "ui/number_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/ui/test_param.h"
#include "tests/ui/widget_script.h"
#include "ui/ui_context.h"

namespace tavi::ui {
namespace {

using testing::RecordingParam;
using testing::WidgetScript;

ParamSpec unitRange() {
  ParamSpec s;
  s.min = 0;
  s.max = 1;
  return s;
}

// An entry opened by the test in the first frame, run every frame after.
struct EntryRig {
  RecordingParam param{unitRange(), 0.25f};
  // Lowered by draw() after the first opening, so a later Closed means the entry ended and is not
  // hidden by a fresh one.
  bool open = true;
  // One result per drawn frame. The closing result can lie in the middle, because the frames after
  // it report Closed, so tests search the whole list for it.
  std::vector<DialogResult> results;

  void draw() {
    if (open) {
      openNumberEntry("e", ImVec2(300, 300), param);
      open = false;
    }
    results.push_back(numberEntry("e", param));
  }
  DialogResult last() const { return results.back(); }
};

// Clears the entry's text: select all, then delete.
void clearField(WidgetScript& s) {
  // Ctrl stays down across the tap of A and is up again before Delete, which then arrives as a
  // plain key.
  s.h.key(ImGuiMod_Ctrl, true);
  s.tap(ImGuiKey_A);
  s.h.key(ImGuiMod_Ctrl, false);
  s.tap(ImGuiKey_Delete);
}

TEST(NumberEntry, OpensWithTheFormattedValueAndStaysOpenWhileFocusArrives) {
  EntryRig rig;
  WidgetScript s([&] { rig.draw(); });
  // The script's constructor has already run the draw function, so the text is there before any
  // step.
  EXPECT_STREQ(context()->numberEntry.text, "0.25");
  s.steps(5);
  for (DialogResult r : rig.results) EXPECT_EQ(r, DialogResult::Open);
}

TEST(NumberEntry, EnterStoresTheTypedValueClamped) {
  struct Case {
    const char* typed;
    DialogResult result;
    float value;
    // Expected call sequence on the parameter; an empty list means no edit was even begun.
    std::vector<std::string> calls;
  } cases[] = {
      {"0.75", DialogResult::Accepted, 0.75f, {"begin", "set", "end"}},
      {"5", DialogResult::Accepted, 1.0f, {"begin", "set", "end"}},  // out of range: clamped
      {"abc", DialogResult::Cancelled, 0.25f, {}},                   // not a value: nothing changes
      {"", DialogResult::Cancelled, 0.25f, {}},
  };
  for (const Case& c : cases) {
    EntryRig rig;
    WidgetScript s([&] { rig.draw(); });
    s.steps(2);
    clearField(s);
    s.type(c.typed);
    s.tap(ImGuiKey_Enter);
    auto closed =
        std::find_if(rig.results.begin(), rig.results.end(), [](DialogResult r) { return r != DialogResult::Open; });
    // Stops here when the entry never closed, because the iterator would be end() and must not be
    // dereferenced.
    ASSERT_NE(closed, rig.results.end()) << c.typed;
    EXPECT_EQ(*closed, c.result) << c.typed;
    EXPECT_EQ(rig.param.value(), c.value) << c.typed;
    EXPECT_EQ(rig.param.calls, c.calls) << c.typed;
    EXPECT_EQ(context()->numberEntry.id, 0u);
    EXPECT_EQ(rig.last(), DialogResult::Closed);
  }
}

TEST(NumberEntry, EscapeOrAClickElsewhereCancelsWithoutAChange) {
  for (bool escape : {true, false}) {
    EntryRig rig;
    WidgetScript s([&] { rig.draw(); });
    s.steps(3);
    if (escape)
      s.tap(ImGuiKey_Escape);
    else
      s.click(20, 20);
    EXPECT_NE(std::find(rig.results.begin(), rig.results.end(), DialogResult::Cancelled), rig.results.end());
    EXPECT_EQ(rig.param.value(), 0.25f);
    EXPECT_TRUE(rig.param.calls.empty());
    EXPECT_EQ(rig.last(), DialogResult::Closed);
  }
}

TEST(NumberEntry, ABoxNoLongerSeenIsCancelledAndTakesNoKey) {
  // After the focus arrived, the owner stops drawing the box for a frame, or
  // draws it under a clip rectangle its anchor (300, 300) has left; then
  // "0.75" and Enter are typed.
  enum class Unseen { Skipped, Clipped };
  for (Unseen unseen : {Unseen::Skipped, Unseen::Clipped}) {
    const char* what = unseen == Unseen::Skipped ? "skipped" : "clipped";
    EntryRig rig;
    int frame = 0;
    WidgetScript s([&] {
      ++frame;
      // The count starts at 1, so frames 1 to 3 draw normally and the change falls in frame 4.
      if (frame <= 3) return rig.draw();
      if (unseen == Unseen::Skipped && frame == 4) return;
      // False replaces the current clip rectangle rather than intersecting with it. The lower edge
      // is y 250, above the anchor's 300.
      if (unseen == Unseen::Clipped) ImGui::PushClipRect(ImVec2(0, 0), ImVec2(400, 250), false);
      rig.draw();
      if (unseen == Unseen::Clipped) ImGui::PopClipRect();
    });
    s.steps(4);
    EXPECT_EQ(rig.results.at(2), DialogResult::Open) << what << ": seen, it was open";
    s.type("0.75");
    s.tap(ImGuiKey_Enter);
    EXPECT_NE(std::find(rig.results.begin(), rig.results.end(), DialogResult::Cancelled), rig.results.end()) << what;
    EXPECT_EQ(rig.param.value(), 0.25f) << what;
    EXPECT_TRUE(rig.param.calls.empty()) << what;
    EXPECT_EQ(rig.last(), DialogResult::Closed) << what;
    EXPECT_FALSE(numberEntryShown()) << what;
  }
}

TEST(NumberEntry, LongTextIsCutOnACharacterBoundary) {
  ParamSpec named = unitRange();
  std::string label;
  for (int i = 0; i < 40; ++i) label += "\xC3\xA9";  // 80 bytes of two-byte letters
  named.choices = {label};
  RecordingParam p(named, 0.0f);
  testing::HeadlessUi h;
  h.frame([&] { openNumberEntry("long", ImVec2(100, 100), p); });
  std::string text = context()->numberEntry.text;
  // A cut at 63 bytes would leave the first half of a letter, which is not valid UTF-8.
  EXPECT_EQ(text, label.substr(0, 62));  // 31 whole letters; the 32nd would end past the buffer
}

TEST(NumberEntry, OpeningAnotherReplacesTheFirst) {
  RecordingParam a(unitRange(), 0.1f), b(unitRange(), 0.9f);
  DialogResult ra = DialogResult::Closed, rb = DialogResult::Closed;
  testing::HeadlessUi h;
  h.frame([&] {
    openNumberEntry("a", ImVec2(100, 100), a);
    openNumberEntry("b", ImVec2(200, 100), b);
    ra = numberEntry("a", a);
    rb = numberEntry("b", b);
  });
  EXPECT_EQ(ra, DialogResult::Closed);
  EXPECT_EQ(rb, DialogResult::Open);
  EXPECT_STREQ(context()->numberEntry.text, "0.90");
}

TEST(NumberEntry, AnEntryOpenedOverAFocusedOneShowsItsOwnValue) {
  // A right-click on another value does not take the focus from the open field.
  RecordingParam a(unitRange(), 0.1f), b(unitRange(), 0.9f);
  int frame = 0;
  const char* shown = nullptr;
  WidgetScript s([&] {
    if (frame == 0) openNumberEntry("a", ImVec2(100, 100), a);
    if (frame == 4) openNumberEntry("b", ImVec2(200, 100), b);
    if (frame < 4) numberEntry("a", a);
    if (frame >= 4) numberEntry("b", b);
    ++frame;
  });
  s.steps(5);
  shown = context()->numberEntry.text;
  EXPECT_STREQ(shown, "0.90");
  s.tap(ImGuiKey_Enter);
  // If the field kept the first entry's text, Enter would parse "0.10" and store 0.1 in b.
  EXPECT_FLOAT_EQ(b.value(), 0.9f) << "Enter commits the value it shows";
}

}  // namespace
}  // namespace tavi::ui
