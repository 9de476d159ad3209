/*
 * Turns the key chords pressed this frame into menu choices and keeps two pollers from acting on
 * the same one. pollShortcuts walks a fixed table and checks its hit against a record in the UI
 * context's state store, which consumeShortcut stamps with frame and command. Polling stamps
 * nothing, so whoever acts on a choice has to call consumeShortcut itself.
 */
#include "ui/context/shortcuts.h"

#include <imgui.h>

#include "ui/context/ui_context.h"

namespace tavi::ui {

namespace {

struct Shortcut {
  ImGuiKeyChord chord;
  ShortcutCommand command;
};

constexpr ImGuiKeyChord chord(int modifiers, ImGuiKey key) { return modifiers | static_cast<int>(key); }
constexpr int kCtrl = ImGuiMod_Ctrl;
constexpr int kCtrlShift = ImGuiMod_Ctrl | static_cast<int>(ImGuiMod_Shift);

// First match wins; chords match their modifiers exactly, so Ctrl+Shift+Z
// never also reads as Ctrl+Z.
constexpr Shortcut kShortcutTable[] = {
    {chord(kCtrl, ImGuiKey_Z), ShortcutCommand_Undo},    {chord(kCtrlShift, ImGuiKey_Z), ShortcutCommand_Redo},
    {chord(kCtrl, ImGuiKey_C), ShortcutCommand_Copy},    {chord(kCtrl, ImGuiKey_V), ShortcutCommand_Paste},
    {chord(kCtrl, ImGuiKey_S), ShortcutCommand_Save},    {chord(kCtrl, ImGuiKey_O), ShortcutCommand_Open},
    {chord(0, ImGuiKey_Delete), ShortcutCommand_Delete},
};

// Needs a current UI context. A fresh record holds frame -1, which matches no ImGui frame.
Consumed* consumedRecord() { return StateStore::get<Consumed>(context()->stateStore, kConsumedShortcutKey); }

}  // namespace

MenuChoice pollShortcuts() {
  if (keyboardCaptured()) return {};
  const Consumed* consumed = consumedRecord();
  int frame = ImGui::GetFrameCount();
  for (const Shortcut& shortcut : kShortcutTable) {
    if (!ImGui::IsKeyChordPressed(shortcut.chord)) continue;
    // A stamp from an earlier frame fails the comparison, so the record never needs clearing.
    if (consumed->frame == frame && consumed->command == shortcut.command) return {};
    return {shortcut.command, true};
  }
  return {};
}

void consumeShortcut(std::uint32_t command) {
  Consumed* consumed = consumedRecord();
  consumed->frame = ImGui::GetFrameCount();
  consumed->command = command;
}

bool keyboardCaptured() {
  return ImGui::GetIO().WantTextInput ||
         ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

}  // namespace tavi::ui
