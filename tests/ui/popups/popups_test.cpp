/*
 * Runs dialogs, anchored popups and Escape handling through scripted ImGui frames, and checks
 * placement as plain arithmetic. The scripted tests share one pattern: a lambda drawn each frame
 * opens the popup once behind a flag, then calls the dialog or popup and records its result or
 * rectangle. Between frames the test sends keys, clicks or a new display size, then reads those
 * records. A decision is reported for one frame and followed by Closed, so tests search the whole
 * record for it and use the last entry for the final state.
 */
#include "ui/popups/popups.h"
#include "ui/widgets/dialogs.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <imgui_stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/ui/widget_script.h"

namespace tavi::ui {
namespace {

using testing::WidgetScript;

// A confirm dialog opened in the first frame and run every frame.
struct ConfirmRig {
  const char* cancel = "Keep";
  const char* body = "The kit has unsaved edits.";
  ConfirmKind kind = ConfirmKind::Plain;
  // One-shot request that draw() clears. Left set, it would ask for the dialog again each frame,
  // also after an answer had closed it.
  bool open = true;
  // One entry per frame, oldest first, because an Accepted or Cancelled is already followed by
  // Closed when a test looks.
  std::vector<DialogResult> results;
  // Rectangle of the whole dialog window, from whose bottom right corner the tests work out where
  // the buttons are.
  ImRect cancelButton;

  void draw() {
    if (open) {
      openPopup("confirm");
      open = false;
    }
    results.push_back(confirmDialog("confirm", "Discard changes?", body, "Discard", cancel, kind));
    // Looked up after the dialog call, which is what creates the window. Until it exists the
    // lookup gives null and the rectangle stays empty.
    if (ImGuiWindow* w = ImGui::FindWindowByName("confirm")) cancelButton = w->Rect();
  }
  // Finds the first decision in any frame. Open here means that no frame decided, not that the
  // dialog is still up, so tests check results.back() as well.
  DialogResult decided() const {
    for (DialogResult r : results)
      if (r == DialogResult::Accepted || r == DialogResult::Cancelled) return r;
    return DialogResult::Open;
  }
};

TEST(ConfirmDialog, KeysDecideByWhatTheDialogOffers) {
  constexpr ConfirmKind plain = ConfirmKind::Plain, destructive = ConfirmKind::Destructive;
  struct Case {
    const char* cancel;
    ConfirmKind kind;
    ImGuiKey key;
    DialogResult result;  // Open: the key did nothing, the dialog still asks
  } cases[] = {
      {"Keep", plain, ImGuiKey_Escape, DialogResult::Cancelled},
      {nullptr, plain, ImGuiKey_Escape, DialogResult::Accepted},  // nothing to cancel to
      {"Keep", plain, ImGuiKey_Enter, DialogResult::Accepted},
      {"Keep", plain, ImGuiKey_KeypadEnter, DialogResult::Accepted},
      // Where accepting throws work away only the pointer accepts.
      {"Keep", destructive, ImGuiKey_Enter, DialogResult::Open},
      {"Keep", destructive, ImGuiKey_KeypadEnter, DialogResult::Open},
      {"Keep", destructive, ImGuiKey_Escape, DialogResult::Cancelled},
      {nullptr, destructive, ImGuiKey_Escape, DialogResult::Cancelled},
  };
  for (const Case& c : cases) {
    // A fresh rig and script for each case, so no popup state or recorded result carries over. The
    // rig is declared first because the script's lambda refers to it.
    ConfirmRig rig;
    rig.cancel = c.cancel;
    rig.kind = c.kind;
    WidgetScript s([&] { rig.draw(); });
    s.steps(2);
    // Proves the dialog was up and undecided before the key, so what follows is the key's doing.
    EXPECT_EQ(rig.results.back(), DialogResult::Open);
    s.tap(c.key);
    EXPECT_EQ(rig.decided(), c.result) << ImGui::GetKeyName(c.key);
    // A key that decides must also leave the dialog closed afterwards, while an ignored key must
    // leave it asking.
    EXPECT_EQ(rig.results.back(), c.result == DialogResult::Open ? DialogResult::Open : DialogResult::Closed)
        << ImGui::GetKeyName(c.key);
  }
}

TEST(ConfirmDialog, ButtonsDecideAndEnterWinsOverTheHoveredCancel) {
  ConfirmRig rig;
  WidgetScript s([&] { rig.draw(); });
  s.steps(3);
  // The buttons sit at the bottom right: accept last, cancel left of it.
  ImRect w = rig.cancelButton;
  // Unscaled sizes: edge padding, button width and the gap between buttons. The cancel button's
  // centre is 12 + 84 + 8 + 42 = 146 px left of the window's right edge, and the point lies 24 px
  // above its bottom.
  float s12 = 12.0f, bw = 84.0f, gap = 8.0f;
  ImVec2 cancelAt(w.Max.x - s12 - bw - gap - bw / 2, w.Max.y - s12 - 12.0f);
  s.moveTo(cancelAt.x, cancelAt.y);
  // The pointer rests on cancel here, so an Enter that pressed the hovered button would record
  // Cancelled.
  s.tap(ImGuiKey_Enter);
  EXPECT_EQ(rig.decided(), DialogResult::Accepted);

  // The buttons do what they say, in a destructive dialog too.
  const ImVec2 acceptAt(cancelAt.x + bw + gap, cancelAt.y);
  struct Case {
    ConfirmKind kind;
    ImVec2 at;
    DialogResult result;
  } cases[] = {{ConfirmKind::Plain, cancelAt, DialogResult::Cancelled},
               {ConfirmKind::Destructive, cancelAt, DialogResult::Cancelled},
               {ConfirmKind::Destructive, acceptAt, DialogResult::Accepted}};
  // The points measured on the first dialog are reused, which holds as long as each new dialog has
  // the same size and place whatever its kind.
  for (const Case& c : cases) {
    ConfirmRig clicked;
    clicked.kind = c.kind;
    WidgetScript t([&] { clicked.draw(); });
    t.steps(3);
    t.click(c.at.x, c.at.y);
    EXPECT_EQ(clicked.decided(), c.result);
  }
}

TEST(ConfirmDialog, FollowsTheWindowThroughResizesWithItsButtonsOnIt) {
  // Opened on a large window, which is then made as small as the program
  // allows: the dialog stays centred and whole, and its accepting button,
  // at the bottom right, takes a click.
  struct Case {
    float scale;
    ImVec2 opened, shrunk;
  } cases[] = {{1.0f, ImVec2(1024, 600), ImVec2(480, 360)}, {1.5f, ImVec2(1536, 900), ImVec2(720, 540)}};
  for (const Case& c : cases) {
    ConfirmRig rig;
    rig.kind = ConfirmKind::Destructive;
    rig.body = "The project has changes that were never saved. Discard them and close the window, or keep working on them.";
    WidgetScript s([&] { rig.draw(); }, c.scale);
    // Set once the script exists, since GetIO() works on the current ImGui context, and before the
    // first step, so the dialog opens at the large size.
    ImGui::GetIO().DisplaySize = c.opened;
    s.steps(3);
    ImGui::GetIO().DisplaySize = c.shrunk;
    // Frames at the new size have to run before the rectangle is read, or it would still describe
    // the large window.
    s.steps(2);
    const ImRect w = rig.cancelButton;  // the dialog's window
    EXPECT_GE(w.Min.x, 0.0f) << c.scale;
    EXPECT_GE(w.Min.y, 0.0f) << c.scale;
    EXPECT_LE(w.Max.x, c.shrunk.x) << c.scale << ": the dialog is cut at the window's right edge";
    EXPECT_LE(w.Max.y, c.shrunk.y) << c.scale;
    EXPECT_NEAR(w.GetCenter().x, 0.5f * c.shrunk.x, 1.0f) << c.scale << ": centred again";
    const float k = c.scale;
    // Centre of the accepting button with the sizes scaled: at 1.5 it is 18 + 63 = 81 px from the
    // right edge and 36 px from the bottom.
    s.click(w.Max.x - 12 * k - 42 * k, w.Max.y - 12 * k - 12 * k);
    EXPECT_EQ(rig.decided(), DialogResult::Accepted) << c.scale << ": the accepting button is pressable";
  }
}

// The dialog call may run each frame without a preceding openPopup: it then answers Closed, not
// Open.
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
    // Copied in the frame that reports Accepted, which shows that the string already holds the
    // edit when the caller gets the answer.
    if (r == DialogResult::Accepted) seenOnAccept = name;
    results.push_back(r);
  });
  s.steps(3);
  // Without this key the typed letter would replace the selection and leave "s" instead of "Kits".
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
  // Searched over all frames, as the last one already says Closed. The next check rules out that
  // Escape accepted as well.
  EXPECT_NE(std::find(results.begin(), results.end(), DialogResult::Cancelled), results.end());
  EXPECT_EQ(std::find(results.begin(), results.end(), DialogResult::Accepted), results.end());
  EXPECT_EQ(results.back(), DialogResult::Closed);
}

// The expected numbers follow from a 4 px gap to the anchor and a 4 px margin to the display.
// Below: 100 + 24 + 4 = 128. Above: 500 - 4 - 300 = 196. Moved left: 800 - 4 - 200 = 596.
// Narrowed: 800 - 2 * 4 = 792.
TEST(PlacePopup, BesideItsAnchorWhereThereIsRoomElseMovedOrShortenedIntoTheDisplay) {
  const ImVec2 display(800, 600);
  // A popup too tall for both sides gets the roomier one's height: 600 - 4 - 128 = 468 below, or
  // 480 - 4 - 4 = 472 above. Over the tall anchor it keeps its 400 px and ends at the margin, so
  // its top is 600 - 4 - 400 = 196.
  struct Case {
    const char* what;
    Rect anchor;
    ImVec2 wanted;
    Rect placed;
  } cases[] = {
      {"below", Rect{100, 100, 80, 24}, ImVec2(200, 300), Rect{100, 128, 200, 300}},
      {"above, too close to the bottom", Rect{100, 500, 80, 24}, ImVec2(200, 300), Rect{100, 196, 200, 300}},
      {"moved left off the right edge", Rect{700, 100, 80, 24}, ImVec2(200, 100), Rect{596, 128, 200, 100}},
      {"narrowed to the display", Rect{300, 100, 80, 24}, ImVec2(900, 100), Rect{4, 128, 792, 100}},
      {"shortened below, the roomier side", Rect{100, 100, 80, 24}, ImVec2(200, 700), Rect{100, 128, 200, 468}},
      {"shortened above, the roomier side", Rect{100, 480, 80, 24}, ImVec2(200, 700), Rect{100, 4, 200, 472}},
      // Neither side has half the display: it covers the anchor, held inside.
      {"over a tall anchor", Rect{100, 200, 80, 300}, ImVec2(200, 400), Rect{100, 196, 200, 400}},
      {"a point at the corner", Rect{790, 590, 0, 0}, ImVec2(150, 80), Rect{646, 506, 150, 80}},
  };
  for (const Case& c : cases) {
    const Rect r = placePopup(c.anchor, c.wanted, display, 4, 4);
    EXPECT_FLOAT_EQ(r.x, c.placed.x) << c.what;
    EXPECT_FLOAT_EQ(r.y, c.placed.y) << c.what;
    EXPECT_FLOAT_EQ(r.w, c.placed.w) << c.what;
    EXPECT_FLOAT_EQ(r.h, c.placed.h) << c.what;
  }
}

// A size of (0, 0) lets the popup fit its content, so the side it opens on depends on a size that
// is known once the content has been laid out.
TEST(AnchoredPopup, OpensBesideItsAnchorAndFollowsTheWindowWhenItShrinks) {
  struct Case {
    Rect anchor;
    ImVec2 size;
    bool above;
  } cases[] = {
      {Rect{100, 800, 80, 24}, ImVec2(200, 300), true},  // too close to the bottom for 300 px
      {Rect{100, 100, 80, 24}, ImVec2(200, 300), false},
      {Rect{100, 860, 80, 24}, ImVec2(0, 0), true},  // its own size does not fit below
      {Rect{100, 600, 80, 24}, ImVec2(0, 0), false},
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
        // Gives the popups without a fixed size something to measure.
        ImGui::Dummy(ImVec2(120, 60));
        shown = ImGui::GetCurrentWindow()->Rect();
        endPopup();
      }
    });
    // ImGui learns the size of a self-sizing window by drawing it, so the final place cannot be
    // expected in the first frame.
    s.steps(3);
    // Above, the popup's bottom ends 4 px over the anchor, as 800 - 4 = 796; below, its top starts
    // 4 px under it, as 100 + 24 + 4 = 128.
    if (c.above)
      EXPECT_FLOAT_EQ(shown.Max.y, c.anchor.y - 4) << c.anchor.y;
    else
      EXPECT_FLOAT_EQ(shown.Min.y, c.anchor.y + c.anchor.h + 4) << c.anchor.y;
    EXPECT_FLOAT_EQ(shown.Min.x, c.anchor.x);
    // The window narrowed under the open popup: it moves back inside.
    ImGui::GetIO().DisplaySize = ImVec2(250, 940);
    s.steps(3);
    // The margin puts the limit at 250 - 4 = 246, with half a pixel for rounding. A 200 px popup
    // left at x = 100 would reach 300.
    EXPECT_LE(shown.Max.x, 246.5f) << c.anchor.y;
    EXPECT_GE(shown.Min.x, 3.5f) << c.anchor.y;
  }
}

TEST(AnchoredPopup, FollowsItsAnchorAndClosesWhereTheAnchorLeavesTheWindow) {
  const Rect gone[] = {
      Rect{1000, 200, 80, 24},  // right of the 960 px window
      Rect{100, -60, 80, 24},   // above its top
      Rect{0, 0, 0, 0},         // not drawn this frame
  };
  for (const Rect& away : gone) {
    // The lambda holds this by reference, so assigning a new rectangle moves the anchor from the
    // next frame on.
    Rect anchor{100, 100, 80, 24};
    bool open = true;
    ImRect shown;
    WidgetScript s([&] {
      if (open) {
        openPopup("pop");
        open = false;
      }
      if (beginAnchoredPopup("pop", anchor, ImVec2(200, 120))) {
        shown = ImGui::GetCurrentWindow()->Rect();
        endPopup();
      }
    });
    s.steps(3);
    anchor = Rect{400, 300, 80, 24};
    s.steps(2);
    EXPECT_FLOAT_EQ(shown.Min.x, 400.0f);
    // The new anchor's bottom plus the gap: 300 + 24 + 4 = 328.
    EXPECT_FLOAT_EQ(shown.Min.y, 328.0f) << "under the anchor where it went";
    anchor = away;
    s.step();
    // One frame has to be enough to close it. The stack is checked because shown keeps its last
    // rectangle once the popup stops drawing.
    EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0) << away.x << ", " << away.y;
  }
}

TEST(EscapeOnPopups, ClosesTheTopmostMenuButFirstEndsATextEntryAndLeavesDialogsTheirOwnAnswer) {
  bool open = true;
  bool inner = false;
  bool modal = false;
  std::string text = "abc";
  bool fieldActive = false;
  std::vector<DialogResult> dialog;
  WidgetScript s([&] {
    // Runs before the frame's popups are begun, so it meets the popup stack as the previous frame
    // left it.
    closePopupOnEscape();
    if (open) {
      openPopup("outer");
      open = false;
    }
    if (beginAnchoredPopup("outer", Rect{100, 100, 80, 24}, ImVec2(0, 0))) {
      // Opened from inside the outer popup's body, which stacks it on that popup; ImGui would
      // otherwise replace the outer one.
      if (inner) {
        openPopup("inner");
        inner = false;
      }
      if (beginAnchoredPopup("inner", Rect{100, 200, 80, 24}, ImVec2(0, 0))) {
        ImGui::InputText("##field", &text);
        // Asks about the item submitted last, so it has to follow the input field directly.
        fieldActive = ImGui::IsItemActive();
        endPopup();
      }
      if (modal) {
        openPopup("dialog");
        modal = false;
      }
      dialog.push_back(confirmDialog("dialog", "Discard?", "", "Discard", "Keep"));
      endPopup();
    }
  });
  // Counts open popups: 1 is the menu alone, 2 the menu with a dialog or the inner popup on it.
  auto depth = [] { return ImGui::GetCurrentContext()->OpenPopupStack.Size; };
  // A dialog over the menu takes Escape as its cancel; the menu stays.
  modal = true;
  s.steps(3);
  ASSERT_EQ(depth(), 2);
  s.tap(ImGuiKey_Escape);
  s.step();
  EXPECT_NE(std::find(dialog.begin(), dialog.end(), DialogResult::Cancelled), dialog.end());
  EXPECT_EQ(depth(), 1);
  // A popup with a field in use: the first Escape ends the entry, the second closes it, the third the menu.
  inner = true;
  s.steps(3);
  // The inner popup starts under its anchor at y = 200 + 24 + 4 = 228, so this point falls on the
  // field 12 px below its top.
  s.click(150, 240);
  s.steps(2);
  ASSERT_EQ(depth(), 2);
  // Stops the test here if the field is idle, since the next Escape would then close the popup and
  // the order could not be checked.
  ASSERT_TRUE(fieldActive);
  s.tap(ImGuiKey_Escape);
  s.step();
  EXPECT_FALSE(fieldActive);
  EXPECT_EQ(depth(), 2);
  s.tap(ImGuiKey_Escape);
  s.step();
  EXPECT_EQ(depth(), 1);
  s.tap(ImGuiKey_Escape);
  s.step();
  EXPECT_EQ(depth(), 0);
}

}  // namespace
}  // namespace tavi::ui
