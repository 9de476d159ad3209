#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/context/file_dialog.h"
#include "ui/header/header_options.h"

namespace tavi::ui {

// One header call's inputs and outputs: this frame's options, the header's
// remembered state and the result being filled.
struct HeaderCall {
  const HeaderOptions& options;
  HeaderState& state;
  HeaderResult& result;
};

// The part of a path before its last '/' or '\'; empty without one, or when
// the only separator starts the path.
std::string parentFolder(std::string_view path);
// The question of the "Unsaved changes" prompt about a document of that
// name ("Untitled" when empty).
std::string discardQuestion(std::string_view name);
// The name a Save As dialog proposes: the document's name (or "Untitled")
// with the first filter's first extension appended unless already there.
std::string defaultSaveName(const HeaderDocument& document);
// A file-dialog request in the document's folder (empty without a document).
FileDialogRequest makeFileRequest(const HeaderOptions& options, FileDialogMode mode, std::string title,
                                  std::vector<FileFilter> filters, std::string defaultName);

// Carries out a document action now.
void performHeaderAction(HeaderCall& call, HeaderAction action, std::uint32_t argument);
// Carries out an action, or parks it behind the unsaved-changes prompt when
// it would lose changes the user was to be asked about.
void requestHeaderAction(HeaderCall& call, HeaderAction action, std::uint32_t argument);
// Open: Browse for caller-handled documents, else (after the prompt when
// asked for) the open dialog.
void openDocument(HeaderCall& call);
// Save: to the known path, or as Save As when there is none.
void saveDocument(HeaderCall& call);
// Save As: the save dialog with a proposed name.
void saveDocumentAs(HeaderCall& call);
// A caller item: its command id, or its file dialog.
void runHeaderItem(HeaderCall& call, std::uint32_t command);
// The unsaved-changes prompt and the answers of the header's file dialogs;
// once per header call, after everything else.
void drawHeaderDialogs(HeaderCall& call);

}  // namespace tavi::ui
