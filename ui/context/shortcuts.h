#pragma once

#include <cstdint>

#include "ui/context/menu_choice.h"

namespace tavi::ui {

// Commands of the program's global keyboard shortcuts.
enum ShortcutCommand : std::uint32_t {
  ShortcutCommand_Undo = 0,    // Ctrl+Z
  ShortcutCommand_Redo = 1,    // Ctrl+Shift+Z
  ShortcutCommand_Copy = 2,    // Ctrl+C
  ShortcutCommand_Paste = 3,   // Ctrl+V
  ShortcutCommand_Save = 4,    // Ctrl+S
  ShortcutCommand_Open = 5,    // Ctrl+O
  ShortcutCommand_Delete = 6,  // Delete
};

// State-store key of the record of the shortcut already taken this frame ('KCMD').
inline constexpr std::uint32_t kConsumedShortcutKey = 0x4B434D44;

// The shortcut command taken in a frame, so later pollers do not act on it again.
struct Consumed {
  std::int32_t frame = -1;
  std::uint32_t command = 0;
};

// The first shortcut pressed this frame, unless the keyboard is captured or
// another poller already took that command this frame.
MenuChoice pollShortcuts();

// Records that a command was acted on this frame.
void consumeShortcut(std::uint32_t command);

// True while a text field takes keys or any popup or menu is open.
bool keyboardCaptured();

}  // namespace tavi::ui
