/*
 * Checks the number entry box from opening to its closing result, and above all what happens when
 * the thing it was opened over moves, changes or disappears. The caller opens the entry, then runs
 * it each frame, either alone or with the rectangle of its control. A rectangle that merely moves
 * within view carries the box along; one that is resized, empty or out of view cancels it, and so
 * does a skipped frame. The draw functions capture the rig and the rectangles by reference, so
 * these have to outlive the script.
 */
#include "ui/popups/number_entry_popup.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "tests/ui/test_param.h"
#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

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
  bool open = true;
  // A skipped frame adds nothing here, so an index counts drawn frames, not elapsed ones.
  std::vector<DialogResult> results;

  void draw() {
    if (open) {
      openNumberEntry("e", ImVec2(300, 300), param);
      open = false;
    }
    results.push_back(numberEntry("e", param));
  }
  // Needs at least one recorded result, since back() on an empty vector is undefined.
  DialogResult last() const { return results.back(); }
};

// Clears the entry's text: select all, then delete.
void clearField(WidgetScript& s) {
  // Held over A, Ctrl makes it select all instead of typing a letter; it is released first so that
  // Delete removes the selection as a plain key.
  s.h.key(ImGuiMod_Ctrl, true);
  s.tap(ImGuiKey_A);
  s.h.key(ImGuiMod_Ctrl, false);
  s.tap(ImGuiKey_Delete);
}

TEST(NumberEntry, OpensWithTheFormattedValueAndStaysOpenWhileFocusArrives) {
  EntryRig rig;
  WidgetScript s([&] { rig.draw(); });
  EXPECT_STREQ(context()->numberEntry.text, "0.25");
  s.steps(5);
  for (DialogResult r : rig.results) EXPECT_EQ(r, DialogResult::Open);
}

TEST(NumberEntry, EnterStoresTheTypedValueClamped) {
  struct Case {
    const char* typed;
    DialogResult result;
    float value;
    std::vector<std::string> calls;
  } cases[] = {
      {"0.75", DialogResult::Accepted, 0.75f, {"begin", "set", "end"}},
      {"5", DialogResult::Accepted, 1.0f, {"begin", "set", "end"}},  // out of range: clamped
      {"abc", DialogResult::Cancelled, 0.25f, {}},                   // not a value: nothing changes
      {"", DialogResult::Cancelled, 0.25f, {}},
  };
  // "5" parses to 5 and is held to the maximum, so 1 is stored within one begin and end pair;
  // "abc" ends in Cancelled without a call to the parameter.
  for (const Case& c : cases) {
    EntryRig rig;
    WidgetScript s([&] { rig.draw(); });
    s.steps(2);
    clearField(s);
    s.type(c.typed);
    s.tap(ImGuiKey_Enter);
    auto closed =
        std::find_if(rig.results.begin(), rig.results.end(), [](DialogResult r) { return r != DialogResult::Open; });
    ASSERT_NE(closed, rig.results.end()) << c.typed;
    EXPECT_EQ(*closed, c.result) << c.typed;
    EXPECT_EQ(rig.param.value(), c.value) << c.typed;
    EXPECT_EQ(rig.param.calls, c.calls) << c.typed;
    // An id of 0 marks the shared slot as free.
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

// The box's window while it is drawn.
const ImGuiWindow* shownBox() {
  // ImGui keeps a window's data after it was last drawn, so finding it by name is not enough.
  // WasActive says whether it was submitted in the previous frame.
  const ImGuiWindow* w = ImGui::FindWindowByName("##tavi.numberEntry");
  return w != nullptr && w->WasActive ? w : nullptr;
}

TEST(NumberEntry, ABoxNoLongerSeenIsCancelledAndTakesNoKey) {
  // A box opened at (300, 300) over a control at (250, 280, 100, 40), drawn
  // in a view from y 200 down; after the focus arrived, something happens to
  // what it was opened over, then "0.75" and Enter are typed.
  enum class Unseen { Skipped, Clipped, ScrolledOut, ControlResized, ControlNotDrawn, WindowResized };
  struct Case {
    Unseen unseen;
    const char* what;
    bool withControl;
  } cases[] = {
      {Unseen::Skipped, "its owner skipped a frame", false},
      {Unseen::Clipped, "its anchor left the clip rectangle", false},
      {Unseen::ScrolledOut, "its control scrolled out of the view", true},
      {Unseen::ControlResized, "its control was laid out at another size", true},
      {Unseen::ControlNotDrawn, "its control was not drawn", true},
      {Unseen::WindowResized, "the window was resized under a box without a control", false},
  };
  for (const Case& c : cases) {
    EntryRig rig;
    Rect control{250, 280, 100, 40};
    int frame = 0;
    WidgetScript s([&] {
      ++frame;
      // The change is made in frame 4 alone, but a moved, resized or emptied rectangle and the new
      // display size stay that way afterwards.
      if (frame == 4) {
        // Returns before the clip rectangle is pushed, so push and pop stay paired.
        if (c.unseen == Unseen::Skipped) return;
        if (c.unseen == Unseen::ScrolledOut) control.y -= 120;  // its anchor now at y 180, above the view
        // The anchor is still in view at this width, so the change of size alone has to cancel the
        // box.
        if (c.unseen == Unseen::ControlResized) control.w = 140;
        if (c.unseen == Unseen::ControlNotDrawn) control = Rect{};
        if (c.unseen == Unseen::WindowResized) ImGui::GetIO().DisplaySize = ImVec2(480, 360);
      }
      const bool clipped = c.unseen == Unseen::Clipped && frame >= 4;
      // Normally the view spans y 200 to 900 and holds the anchor at 300; clipped, it ends at 250.
      ImGui::PushClipRect(ImVec2(0, clipped ? 0 : 200), ImVec2(800, clipped ? 250 : 900), false);
      if (rig.open) openNumberEntry("e", ImVec2(300, 300), rig.param);
      rig.open = false;
      rig.results.push_back(c.withControl ? numberEntry("e", rig.param, control) : numberEntry("e", rig.param));
      ImGui::PopClipRect();
    });
    s.steps(4);
    // Index 2 is frame 3, the last one before the change.
    EXPECT_EQ(rig.results.at(2), DialogResult::Open) << c.what << ": seen, it was open";
    s.type("0.75");
    s.tap(ImGuiKey_Enter);
    EXPECT_NE(std::find(rig.results.begin(), rig.results.end(), DialogResult::Cancelled), rig.results.end()) << c.what;
    EXPECT_EQ(rig.param.value(), 0.25f) << c.what;
    EXPECT_TRUE(rig.param.calls.empty()) << c.what;
    EXPECT_EQ(rig.last(), DialogResult::Closed) << c.what;
    EXPECT_FALSE(numberEntryShown()) << c.what;
    EXPECT_EQ(shownBox(), nullptr) << c.what << ": the box is not drawn";
  }
}

TEST(NumberEntry, TheBoxMovesWithItsControlAndStillTakesTheValue) {
  // The control scrolls 60 px up and 10 px left, still in view.
  EntryRig rig;
  Rect control{250, 280, 100, 40};
  int frame = 0;
  WidgetScript s([&] {
    // Frame 4 is the first with the moved rectangle: its y goes from 280 to 220 and the anchor
    // follows from 300 to 240, while the size stays the same.
    if (++frame == 4) {
      control.x -= 10;
      control.y -= 60;
    }
    if (rig.open) openNumberEntry("e", ImVec2(300, 300), rig.param);
    rig.open = false;
    rig.results.push_back(numberEntry("e", rig.param, control));
  });
  s.steps(2);
  ASSERT_NE(shownBox(), nullptr);
  // Copied by value, since the window's own Pos changes when the box moves.
  const ImVec2 before = shownBox()->Pos;
  s.steps(2);
  ASSERT_NE(shownBox(), nullptr) << "the box follows its control";
  EXPECT_FLOAT_EQ(shownBox()->Pos.x, before.x - 10);
  EXPECT_FLOAT_EQ(shownBox()->Pos.y, before.y - 60);
  clearField(s);
  s.type("0.75");
  s.tap(ImGuiKey_Enter);
  EXPECT_EQ(rig.param.value(), 0.75f);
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
  // Cutting at an odd byte would leave half a letter and invalid UTF-8.
  EXPECT_EQ(text, label.substr(0, 62));  // 31 whole letters; the 32nd would end past the buffer
}

TEST(NumberEntry, OpeningAnotherReplacesTheFirst) {
  RecordingParam a(unitRange(), 0.1f), b(unitRange(), 0.9f);
  DialogResult ra = DialogResult::Closed, rb = DialogResult::Closed;
  testing::HeadlessUi h;
  h.frame([&] {
    // Both are opened in one frame; the shared context has a single slot, so the second overwrites
    // the first, whose owner then gets Closed and not Cancelled.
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
  // The text must be the second value's, not "0.10" left over in the focused field, or Enter would
  // store 0.1 in b.
  EXPECT_STREQ(shown, "0.90");
  s.tap(ImGuiKey_Enter);
  EXPECT_FLOAT_EQ(b.value(), 0.9f) << "Enter commits the value it shows";
}

}  // namespace
}  // namespace tavi::ui
