/*
 * Runs the confirm and text entry dialogs and anchored popups through scripted ImGui frames. In
 * each scripted test a lambda drawn every frame opens the popup once behind a flag, then records
 * the dialog's result or the popup's rectangle. The test sends keys or clicks between frames and
 * reads the records afterwards. Decisions last one frame before Closed follows, so they are
 * searched for in the whole record.
 */
#include "ui/popups.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <vector>

#include "tests/ui/widget_script.h"

namespace tavi::ui {
namespace {

using testing::WidgetScript;

// A confirm dialog opened in the first frame and run every frame.
struct ConfirmRig {
  const char* cancel = "Keep";
  // Cleared by the first draw(), so that a dialog closed by an answer is not opened again.
  bool open = true;
  std::vector<DialogResult> results;
  // Rectangle of the whole dialog window; button positions are counted back from its bottom right
  // corner.
  ImRect cancelButton;

  void draw() {
    if (open) {
      openPopup("confirm");
      open = false;
    }
    results.push_back(confirmDialog("confirm", "Discard changes?", "The kit has unsaved edits.", "Discard", cancel));
    if (ImGuiWindow* w = ImGui::FindWindowByName("confirm")) cancelButton = w->Rect();
  }
  // Returns the first decision of any frame, or Open if none was made, even when the dialog has
  // closed since.
  DialogResult decided() const {
    for (DialogResult r : results)
      if (r == DialogResult::Accepted || r == DialogResult::Cancelled) return r;
    return DialogResult::Open;
  }
};

TEST(ConfirmDialog, KeysDecideByWhatTheDialogOffers) {
  struct Case {
    const char* cancel;
    ImGuiKey key;
    DialogResult result;
  } cases[] = {
      {"Keep", ImGuiKey_Escape, DialogResult::Cancelled},
      {nullptr, ImGuiKey_Escape, DialogResult::Accepted},  // nothing to cancel to
      {"Keep", ImGuiKey_Enter, DialogResult::Accepted},
  };
  for (const Case& c : cases) {
    ConfirmRig rig;
    rig.cancel = c.cancel;
    WidgetScript s([&] { rig.draw(); });
    s.steps(2);
    // The dialog has to be up and undecided before the key, or the result could not be put down to
    // it.
    EXPECT_EQ(rig.results.back(), DialogResult::Open);
    s.tap(c.key);
    EXPECT_EQ(rig.decided(), c.result);
    EXPECT_EQ(rig.results.back(), DialogResult::Closed);
  }
}

TEST(ConfirmDialog, ButtonsDecideAndEnterWinsOverTheHoveredCancel) {
  ConfirmRig rig;
  WidgetScript s([&] { rig.draw(); });
  s.steps(3);
  // The buttons sit at the bottom right: accept last, cancel left of it.
  ImRect w = rig.cancelButton;
  // Counted from the right edge, the cancel button's centre is at 12 + 84 + 8 + 42 = 146 px.
  float s12 = 12.0f, bw = 84.0f, gap = 8.0f;
  ImVec2 cancelAt(w.Max.x - s12 - bw - gap - bw / 2, w.Max.y - s12 - 12.0f);
  s.moveTo(cancelAt.x, cancelAt.y);
  // With the pointer on cancel, an Enter that pressed the hovered button would give Cancelled.
  s.tap(ImGuiKey_Enter);
  EXPECT_EQ(rig.decided(), DialogResult::Accepted);

  ConfirmRig clicked;
  WidgetScript t([&] { clicked.draw(); });
  t.steps(3);
  // Uses the point measured on the first dialog, which fits because both show the same texts at
  // the same size.
  t.click(cancelAt.x, cancelAt.y);
  EXPECT_EQ(clicked.decided(), DialogResult::Cancelled);
}

TEST(ConfirmDialog, ClosedUntilOpened) {
  testing::HeadlessUi h;
  h.frame([] { EXPECT_EQ(confirmDialog("never", "T", "", "OK", nullptr), DialogResult::Closed); });
}

TEST(TextEntryDialog, EnterAcceptsWithTheEditedTextInTheSameFrame) {
  std::string name = "Kit";
  bool open = true;
  std::string seenOnAccept;
  std::vector<DialogResult> results;
  WidgetScript s([&] {
    if (open) {
      openPopup("rename");
      open = false;
    }
    DialogResult r = textEntryDialog("rename", "Rename", "", &name, "Rename");
    // Taken in the accepting frame itself, to show the edit has reached the string by then.
    if (r == DialogResult::Accepted) seenOnAccept = name;
    results.push_back(r);
  });
  s.steps(3);
  // Typing over the selection would give "s" instead of "Kits".
  s.tap(ImGuiKey_End);  // the field opens with its text selected
  s.type("s");
  s.tap(ImGuiKey_Enter);
  EXPECT_EQ(seenOnAccept, "Kits");
  EXPECT_EQ(results.back(), DialogResult::Closed);
}

TEST(TextEntryDialog, EscapeCancels) {
  std::string name = "Kit";
  bool open = true;
  std::vector<DialogResult> results;
  WidgetScript s([&] {
    if (open) {
      openPopup("rename");
      open = false;
    }
    results.push_back(textEntryDialog("rename", "Rename", "Give the kit a name.", &name, "Rename"));
  });
  s.steps(3);
  s.tap(ImGuiKey_Escape);
  // The last result is Closed by now, so the cancel is looked for among the earlier frames.
  EXPECT_NE(std::find(results.begin(), results.end(), DialogResult::Cancelled), results.end());
  EXPECT_EQ(std::find(results.begin(), results.end(), DialogResult::Accepted), results.end());
  EXPECT_EQ(results.back(), DialogResult::Closed);
}

// A fixed size opens below if it fits there. With (0, 0) the popup sizes itself and the cases
// expect the side with more room.
TEST(AnchoredPopup, OpensWhereThereIsRoom) {
  struct Case {
    Rect anchor;
    ImVec2 size;
    bool above;
  } cases[] = {
      {Rect{100, 800, 80, 24}, ImVec2(200, 300), true},  // too close to the bottom for 300 px
      {Rect{100, 100, 80, 24}, ImVec2(200, 300), false},
      {Rect{100, 600, 80, 24}, ImVec2(0, 0), true},  // more room above than below
      {Rect{100, 300, 80, 24}, ImVec2(0, 0), false},
  };
  for (const Case& c : cases) {
    bool open = true;
    ImRect shown;
    WidgetScript s([&] {
      if (open) {
        openPopup("pop");
        open = false;
      }
      if (beginAnchoredPopup("pop", c.anchor, c.size)) {
        // Content for the self-sizing popups to measure.
        ImGui::Dummy(ImVec2(120, 60));
        shown = ImGui::GetCurrentWindow()->Rect();
        endPopup();
      }
    });
    s.steps(2);
    // The gap is 4 px on either side: an anchor at 800 puts the popup's bottom at 796, one at 100
    // puts its top at 100 + 24 + 4 = 128.
    if (c.above)
      EXPECT_FLOAT_EQ(shown.Max.y, c.anchor.y - 4) << c.anchor.y;
    else
      EXPECT_FLOAT_EQ(shown.Min.y, c.anchor.y + c.anchor.h + 4) << c.anchor.y;
    EXPECT_FLOAT_EQ(shown.Min.x, c.anchor.x);
  }
}

}  // namespace
}  // namespace tavi::ui
