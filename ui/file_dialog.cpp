/*
 * Passes file dialog requests from the UI to the code that runs them, and the results back. The
 * shared state goes from pending to running to a stored result, with one request in progress at a
 * time.
 */
#include "ui/file_dialog.h"

#include <imgui.h>

#include "ui/ui_context.h"

namespace tavi::ui {

std::optional<std::pair<std::uint32_t, FileDialogRequest>> FileDialogState::takePending() {
  if (!pending) return std::nullopt;
  pending = false;
  running = true;
  return std::make_pair(pendingId, std::move(pendingRequest));
}

// The key must be the id takePending returned; an uncollected result under it is replaced.
void FileDialogState::storeResult(std::uint32_t key, FileDialogResult&& result) {
  running = false;
  results[key] = std::move(result);
}

bool requestFileDialog(const char* id, const FileDialogRequest& request) {
  FileDialogState& state = context()->fileDialogs;
  if (state.pending || state.running) return false;
  state.pendingRequest = request;
  // ImGui hashes the id with the current ID stack, so takeFileDialogResult must be called under
  // the same stack.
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
  FileDialogResult result = std::move(found->second);
  state.results.erase(found);
  return result;
}

}  // namespace tavi::ui
