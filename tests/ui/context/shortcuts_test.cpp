/*
 * Feeds key events to a headless UI and checks what pollShortcuts reports in the frame where they
 * land. Keys stay down until the test releases them, so pollChord ends with a release frame to
 * keep one chord from leaking into the next.
 */
#include "ui/context/shortcuts.h"

#include <gtest/gtest.h>

#include "tests/ui/headless_ui.h"

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

// Presses a chord, polls in the frame it lands, and lets go again.
MenuChoice pollChord(HeadlessUi& h, std::initializer_list<ImGuiKey> keys) {
  for (ImGuiKey key : keys) h.key(key, true);
  MenuChoice choice;
  h.frame([&] { choice = pollShortcuts(); });
  for (ImGuiKey key : keys) h.key(key, false);
  h.frame([] {});
  return choice;
}

TEST(Shortcuts, EachChordGivesItsCommandWithExactlyItsModifiers) {
  HeadlessUi h;
  h.frame([] {});
  struct Case {
    std::initializer_list<ImGuiKey> keys;
    bool chosen;
    std::uint32_t command;
  };
  // The rows that choose nothing show that an extra modifier defeats a match: Ctrl+Alt+Z is not
  // Undo and Ctrl+Shift+S is not Save.
  const Case cases[] = {
      {{ImGuiMod_Ctrl, ImGuiKey_Z}, true, ShortcutCommand_Undo},
      {{ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiKey_Z}, true, ShortcutCommand_Redo},
      {{ImGuiMod_Ctrl, ImGuiKey_C}, true, ShortcutCommand_Copy},
      {{ImGuiMod_Ctrl, ImGuiKey_V}, true, ShortcutCommand_Paste},
      {{ImGuiMod_Ctrl, ImGuiKey_S}, true, ShortcutCommand_Save},
      {{ImGuiMod_Ctrl, ImGuiKey_O}, true, ShortcutCommand_Open},
      {{ImGuiKey_Delete}, true, ShortcutCommand_Delete},
      {{ImGuiKey_Z}, false, 0},
      {{ImGuiMod_Ctrl, ImGuiMod_Alt, ImGuiKey_Z}, false, 0},
      {{ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiKey_S}, false, 0},
      {{ImGuiMod_Ctrl, ImGuiKey_Delete}, false, 0},
  };
  int row = 0;
  for (const Case& c : cases) {
    MenuChoice choice = pollChord(h, c.keys);
    EXPECT_EQ(choice.chosen, c.chosen) << "row " << row;
    // The command is compared only when one is expected; the 0 in the other rows is just filler.
    if (c.chosen) {
      EXPECT_EQ(choice.command, c.command) << "row " << row;
    }
    ++row;
  }
}

TEST(Shortcuts, AConsumedCommandIsHiddenForTheRestOfItsFrameOnly) {
  HeadlessUi h;
  h.frame([] {});
  h.key(ImGuiMod_Ctrl, true);
  h.key(ImGuiKey_Z, true);
  h.frame([&] {
    MenuChoice first = pollShortcuts();
    ASSERT_TRUE(first.chosen);
    consumeShortcut(first.command);
    EXPECT_FALSE(pollShortcuts().chosen);
    consumeShortcut(ShortcutCommand_Copy);  // another command taken: Undo shows again
    EXPECT_TRUE(pollShortcuts().chosen);
    // Undo is hidden again as the frame ends, so its return in a later frame proves that the
    // hiding expires.
    consumeShortcut(ShortcutCommand_Undo);
  });
  // Ctrl stays down from before; only Z is let go and pressed again to make a new press.
  h.key(ImGuiKey_Z, false);
  h.frame([] {});
  h.key(ImGuiKey_Z, true);
  h.frame([&] {
    MenuChoice next = pollShortcuts();
    EXPECT_TRUE(next.chosen);
    EXPECT_EQ(next.command, ShortcutCommand_Undo);
  });
}

TEST(Shortcuts, NothingFiresWhileTextFieldsOrPopupsHoldTheKeyboard) {
  HeadlessUi h;
  char text[32] = "kit";
  // A focused text field.
  h.frame([&] {
    ImGui::SetKeyboardFocusHere();
    ImGui::InputText("##name", text, sizeof(text));
  });
  // A focus request takes effect on a later frame, so the field needs this second frame before the
  // keys arrive.
  h.frame([&] { ImGui::InputText("##name", text, sizeof(text)); });
  h.key(ImGuiMod_Ctrl, true);
  h.key(ImGuiKey_S, true);
  h.frame([&] {
    // The field must be submitted in every frame to stay active, here ahead of the checks.
    ImGui::InputText("##name", text, sizeof(text));
    EXPECT_TRUE(keyboardCaptured());
    EXPECT_FALSE(pollShortcuts().chosen);
  });
  h.key(ImGuiKey_S, false);
  h.key(ImGuiMod_Ctrl, false);
  // Escape makes the text field give up the keyboard, and the frames that follow without the field
  // let the capture lapse.
  h.key(ImGuiKey_Escape, true);
  h.frame([&] { ImGui::InputText("##name", text, sizeof(text)); });
  h.key(ImGuiKey_Escape, false);
  h.frame([] {});
  h.frame([] { EXPECT_FALSE(keyboardCaptured()); });

  // An open popup.
  h.frame([] { ImGui::OpenPopup("menu"); });
  h.key(ImGuiKey_Delete, true);
  h.frame([&] {
    // The popup is submitted so that ImGui keeps it open. Delete needs no modifier, so only the
    // popup stands in its way.
    if (ImGui::BeginPopup("menu")) ImGui::EndPopup();
    EXPECT_TRUE(keyboardCaptured());
    EXPECT_FALSE(pollShortcuts().chosen);
  });
}

}  // namespace
}  // namespace tavi::ui
