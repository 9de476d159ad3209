#pragma once

#include <optional>

#include "ui/context/file_dialog_state.h"

namespace tavi::ui {

// Files a copy of the request under `id` in the current ID scope; false, and
// nothing filed, while another request waits or a dialog runs.
bool requestFileDialog(const char* id, const FileDialogRequest& request);

// Whether a request waits or a dialog runs.
bool fileDialogBusy();

// Removes and returns the outcome stored under `id` in the current ID scope.
std::optional<FileDialogResult> takeFileDialogResult(const char* id);

}  // namespace tavi::ui
