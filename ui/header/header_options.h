#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/context/file_dialog.h"
#include "ui/header/transport.h"
#include "ui/param.h"
#include "ui/popups/menus.h"
#include "ui/rect.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/item_box.h"

namespace tavi::ui {

// The product as the main menu and the about box show it.
struct HeaderAbout {
  std::string_view productName;
  std::string_view version;
  std::string_view manualLink;
  std::span<const unsigned char> logo;  // PNG bytes; empty for none
};

// The document the header offers commands for.
struct HeaderDocument {
  // 1: the caller opens and saves itself, so Browse, Save and SaveAs are
  // reported; any other kind: the header runs the file dialogs.
  std::uint32_t kind = 0;
  std::string_view title;  // small text before the preset box; heading of the menu's document section
  std::string_view name;   // empty shows "Untitled"
  std::string_view path;   // empty when it has no file yet
  bool dirty = false;
  bool showPreviousNext = false;
  bool browsable = false;  // a click on the name asks the caller to browse
  bool showSave = false;
  bool confirmDocumentActions = false;  // New, Open, Previous and Next ask before losing changes
  std::vector<FileFilter> filters;
  std::string defaultFolder;  // the dialogs' folder while the path is empty
};

// Whether undo and redo are possible, and what they would undo or redo.
struct HeaderUndo {
  bool canUndo = false;
  bool canRedo = false;
  std::string_view undoLabel;
  std::string_view redoLabel;
};

enum class StatusTone : std::uint32_t { Normal = 0, Warning = 1, Error = 2 };

// The status line. The message is a lasting condition (no sound, say) and
// keeps the end of the line; the text, the latest result, stands before it.
struct HeaderStatus {
  std::string_view text;
  std::string_view detail;
  // What the text says first where its line is too short for it (a count and
  // the first of them, say), on up to three lines, the part before its first
  // colon never cut; empty: the text is cut.
  std::string_view shortText;
  StatusTone tone = StatusTone::Normal;
  std::string_view messageText;
  std::string_view messageDetail;
  StatusTone messageTone = StatusTone::Normal;
  Align align = Align::Start;
};

struct ShortcutRow {
  std::string_view keys;
  std::string_view label;
};

struct ShortcutGroup {
  std::string_view title;
  std::span<const ShortcutRow> rows;
};

// Sections of the main menu a caller entry can be listed in.
enum class MenuSection : std::uint32_t { Document = 0, Edit = 1, View = 2, Product = 3, Help = 4 };

// A caller entry of the main menu.
struct HeaderItem {
  MenuSection section = MenuSection::Document;
  MenuItem item;  // its label titles its file dialog; its command id names it
  // 0: no dialog, the id is reported as itemCommand; 1: an open dialog; any other: a save dialog.
  std::uint32_t dialog = 0;
  std::vector<FileFilter> filters;
  // Ask before losing unsaved changes: while `dirty` is set, choosing the
  // item opens the "Unsaved changes" prompt naming `documentName` first.
  // The item keeps its own flag and name, since what it replaces need not be
  // the header's document.
  bool confirmDiscard = false;
  bool dirty = false;
  std::string_view documentName;  // empty shows "Untitled"
};

// Everything the header shows this frame; the header only reads it.
struct HeaderOptions {
  HeaderAbout about;
  std::optional<HeaderDocument> document;
  std::optional<HeaderUndo> undo;
  HeaderStatus status;
  std::span<const std::string_view> pageLabels;
  std::span<const GlyphPainter> pageIcons;  // may be shorter than the labels
  std::uint32_t selectedPage = 0;
  TransportState transportState;
  Param* tempo = nullptr;  // null: no tempo field
  TransportOptions transportOptions;
  bool showTransport = false;
  bool reserveContentRow = false;
  std::span<const HeaderItem> items;
  std::span<const ShortcutGroup> shortcutGroups;
  float uiScale = 1.0f;
  bool showUiSize = false;
  bool showSettings = false;
};

enum class HeaderCommand : std::uint32_t {
  New = 0,
  Save = 1,
  SaveAs = 2,
  Undo = 3,
  Redo = 4,
  Previous = 5,
  Next = 6,
  Browse = 7,
  Settings = 8,
};

// A file chosen in the dialog of a caller item.
struct HeaderItemFile {
  std::uint32_t command = 0;
  std::string path;
};

// What happened in the header this frame.
struct HeaderResult {
  std::optional<HeaderCommand> command;
  std::optional<std::string> openPath;
  std::optional<std::string> savePath;
  std::optional<std::uint32_t> itemCommand;
  std::optional<HeaderItemFile> itemFile;
  std::optional<std::uint32_t> page;
  std::optional<float> uiScale;
  TransportResult transport;
  bool menuOpened = false;
  // A failure of the header's own (the manual could not be opened), for the
  // caller's status line, with its detail.
  std::optional<std::string> failure;
  std::string failureDetail;
  Rect contentRect;  // free part of the second row, when reserved
  Rect presetRect;   // where the preset box went, when there is a document
};

// Document actions that may wait behind the unsaved-changes prompt.
enum class HeaderAction : std::uint32_t { None = 0, New = 1, Open = 2, Previous = 3, Next = 4, Item = 5 };

// The header's only memory between frames, kept in the state store.
struct HeaderState {
  HeaderAction pendingAction = HeaderAction::None;
  std::uint32_t pendingArgument = 0;  // the item's command id for Item
  std::uint32_t itemId = 0;           // the item whose file dialog was asked for last
};

}  // namespace tavi::ui
