/*
 * Files a view's dialog request and hands back its outcome, both through the current context's
 * shared state.
 */
#include "ui/context/file_dialog.h"

#include <imgui.h>

#include "ui/context/ui_context.h"

namespace tavi::ui {

bool requestFileDialog(const char* id, const FileDialogRequest& request) {
  FileDialogState& state = context()->fileDialogs;
  if (state.pending || state.running) return false;
  state.pendingRequest = request;
  // The hash includes ImGui's ID stack, so the result must be taken in the same ID scope.
  state.pendingId = ImGui::GetID(id);
  state.pending = true;
  return true;
}

bool fileDialogBusy() {
  const FileDialogState& state = context()->fileDialogs;
  return state.pending || state.running;
}

std::optional<FileDialogResult> takeFileDialogResult(const char* id) {
  FileDialogState& state = context()->fileDialogs;
  auto found = state.results.find(ImGui::GetID(id));
  if (found == state.results.end()) return std::nullopt;
  // Moved out before erase destroys the entry; a second take finds nothing.
  FileDialogResult result = std::move(found->second);
  state.results.erase(found);
  return result;
}

}  // namespace tavi::ui
