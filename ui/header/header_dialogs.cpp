/*
 * Decides what a document command from the header does: fills a field of the call's result, files
 * a file-dialog request, or waits behind the "Unsaved changes" prompt. An action that would lose
 * changes is parked in the header state, which outlives the frame. drawHeaderDialogs later draws
 * the prompt and, once accepted, runs the parked action through performHeaderAction. File dialogs
 * answer later too: requests are filed under "open", "saveAs" or "item", and drawHeaderDialogs
 * collects each answer under the same id, so the ids must match on both sides.
 */
#include "ui/header/header_dialogs.h"

#include <algorithm>
#include <optional>

#include "ui/popups/popups.h"
#include "ui/widgets/dialogs.h"

namespace tavi::ui {

namespace {

constexpr std::string_view kUntitled = "Untitled";
constexpr const char* kDiscardPopup = "discard";

// Returns the first item with this command id, so a duplicate id later in the list is not reached.
// The pointer refers into the caller's items; the state therefore keeps the id and looks the item
// up again each frame.
const HeaderItem* findItem(const HeaderOptions& options, std::uint32_t command) {
  for (const HeaderItem& item : options.items)
    if (item.item.command == command) return &item;
  return nullptr;
}

std::string_view orUntitled(std::string_view name) { return name.empty() ? kUntitled : name; }

std::string_view documentName(const HeaderDocument& document) { return orUntitled(document.name); }

// There is one slot for a waiting action: parking another overwrites it. Nothing is carried out
// here.
void park(HeaderCall& call, HeaderAction action, std::uint32_t argument) {
  call.state.pendingAction = action;
  call.state.pendingArgument = argument;
  openPopup(kDiscardPopup);
}

void requestOpenDialog(HeaderCall& call) {
  std::vector<FileFilter> filters = call.options.document ? call.options.document->filters : std::vector<FileFilter>{};
  requestFileDialog("open", makeFileRequest(call.options, FileDialogMode::Open, "Open", std::move(filters), {}));
}

// The first path of a chosen dialog result; nothing for cancelled or failed ones.
std::optional<std::string> takeChosen(const char* id) {
  std::optional<FileDialogResult> taken = takeFileDialogResult(id);
  // Cancelled, failed and empty answers all become nullopt, so callers need a single test. Taking
  // only the first path loses nothing, as makeFileRequest turns multiSelect off.
  if (!taken || taken->status != FileDialogStatus::Chosen || taken->paths.empty()) return std::nullopt;
  return std::move(taken->paths.front());
}

}  // namespace

std::string discardQuestion(std::string_view name) {
  return "Discard the unsaved changes to " + std::string(orUntitled(name)) + "?";
}

std::string parentFolder(std::string_view path) {
  // Both separators count, whichever comes last: "a/b\c.txt" gives "a/b", while "/c.txt" has its
  // last separator at 0 and gives an empty folder.
  std::size_t at = path.find_last_of("/\\");
  if (at == std::string_view::npos || at == 0) return {};
  return std::string(path.substr(0, at));
}

std::string defaultSaveName(const HeaderDocument& document) {
  std::string name(documentName(document));
  if (document.filters.empty() || document.filters.front().extensions.empty()) return name;
  // The filter holds its extension without the dot, which is added here. With "wav" first, "Bass"
  // becomes "Bass.wav" and "Bass.wav" stays as it is.
  std::string suffix = "." + document.filters.front().extensions.front();
  if (!name.ends_with(suffix)) name += suffix;
  return name;
}

FileDialogRequest makeFileRequest(const HeaderOptions& options, FileDialogMode mode, std::string title,
                                  std::vector<FileFilter> filters, std::string defaultName) {
  FileDialogRequest request;
  request.mode = mode;
  request.title = std::move(title);
  request.filters = std::move(filters);
  if (options.document) {
    const HeaderDocument& document = *options.document;
    // defaultFolder counts only while there is no path; a path without a separator gives an empty
    // folder, not the default one.
    request.folder = document.path.empty() ? document.defaultFolder : parentFolder(document.path);
  }
  request.defaultName = std::move(defaultName);
  request.multiSelect = false;
  return request;
}

// Asks nothing, so callers check for unsaved changes first. The argument matters only for Item,
// where it is the command id.
void performHeaderAction(HeaderCall& call, HeaderAction action, std::uint32_t argument) {
  switch (action) {
    case HeaderAction::New:
      call.result.command = HeaderCommand::New;
      break;
    case HeaderAction::Open:
      requestOpenDialog(call);
      break;
    case HeaderAction::Previous:
      call.result.command = HeaderCommand::Previous;
      break;
    case HeaderAction::Next:
      call.result.command = HeaderCommand::Next;
      break;
    case HeaderAction::Item:
      runHeaderItem(call, argument);
      break;
    case HeaderAction::None:
      break;
  }
}

void requestHeaderAction(HeaderCall& call, HeaderAction action, std::uint32_t argument) {
  const std::optional<HeaderDocument>& document = call.options.document;
  bool loses = false;
  // An item is judged by its own flags, not the document's, since it may replace something else.
  // An id that matches no item loses nothing and goes straight on to runHeaderItem.
  if (action == HeaderAction::Item) {
    const HeaderItem* item = findItem(call.options, argument);
    loses = item != nullptr && item->confirmDiscard && item->dirty;
  } else {
    loses = document && document->dirty && document->confirmDocumentActions;
  }
  if (loses)
    park(call, action, argument);
  else
    performHeaderAction(call, action, argument);
}

void openDocument(HeaderCall& call) {
  const std::optional<HeaderDocument>& document = call.options.document;
  if (!document) return;
  // Kind 1 is tested before the dirty flag, so Browse is reported without the prompt even when
  // there are unsaved changes.
  if (document->kind == 1)
    call.result.command = HeaderCommand::Browse;
  else if (document->dirty && document->confirmDocumentActions)
    park(call, HeaderAction::Open, 0);
  else
    requestOpenDialog(call);
}

void saveDocument(HeaderCall& call) {
  const std::optional<HeaderDocument>& document = call.options.document;
  if (!document) return;
  if (document->kind == 1)
    call.result.command = HeaderCommand::Save;
  else if (document->path.empty())
    saveDocumentAs(call);
  else
    call.result.savePath = std::string(document->path);
}

void saveDocumentAs(HeaderCall& call) {
  const std::optional<HeaderDocument>& document = call.options.document;
  if (!document) return;
  if (document->kind == 1) {
    call.result.command = HeaderCommand::SaveAs;
    return;
  }
  requestFileDialog("saveAs", makeFileRequest(call.options, FileDialogMode::Save, "Save as", document->filters,
                                              defaultSaveName(*document)));
}

void runHeaderItem(HeaderCall& call, std::uint32_t command) {
  const HeaderItem* item = findItem(call.options, command);
  // An id without an item is reported like an item without a dialog, so the caller still hears of
  // it.
  if (item == nullptr || item->dialog == 0) {
    call.result.itemCommand = command;
    return;
  }
  FileDialogMode mode = item->dialog == 1 ? FileDialogMode::Open : FileDialogMode::Save;
  // Only a request that was filed may claim the dialog's answer: a refused
  // one must not relabel the file of the dialog that is still open.
  if (requestFileDialog("item", makeFileRequest(call.options, mode, item->item.label, item->filters, {})))
    call.state.itemId = command;
}

void drawHeaderDialogs(HeaderCall& call) {
  // A parked item names what it would replace; other actions the document.
  const HeaderItem* item = call.state.pendingAction == HeaderAction::Item
                               ? findItem(call.options, call.state.pendingArgument)
                               : nullptr;
  // With neither a document nor a found item there is no name to ask about, and the prompt is not
  // drawn. The test also guards the dereference below, which is reached only when item is null.
  if (call.options.document || item != nullptr) {
    std::string message =
        discardQuestion(item != nullptr ? item->documentName : call.options.document->name);
    DialogResult answer =
        confirmDialog(kDiscardPopup, "Unsaved changes", message, "Discard", "Keep", ConfirmKind::Destructive);
    // The parked action is cleared on either answer; while the prompt is still undecided it stays
    // for the next frame.
    if (answer == DialogResult::Accepted) {
      performHeaderAction(call, call.state.pendingAction, call.state.pendingArgument);
      call.state.pendingAction = HeaderAction::None;
    } else if (answer == DialogResult::Cancelled) {
      call.state.pendingAction = HeaderAction::None;
    }
  }
  // The answers are collected outside the prompt's condition, so an item's file arrives even when
  // the header has no document.
  if (std::optional<std::string> path = takeChosen("open")) call.result.openPath = std::move(path);
  if (std::optional<std::string> path = takeChosen("saveAs")) call.result.savePath = std::move(path);
  // itemId was stored when the request was filed, which may be many frames ago, and tells the
  // caller which item the path belongs to.
  if (std::optional<std::string> path = takeChosen("item"))
    call.result.itemFile = HeaderItemFile{call.state.itemId, std::move(*path)};
}

}  // namespace tavi::ui
