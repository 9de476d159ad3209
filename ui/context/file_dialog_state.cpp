/*
 * Passes one request to the host and keeps its outcome by key until taken.
 */
#include "ui/context/file_dialog_state.h"

namespace tavi::ui {

std::optional<std::pair<std::uint32_t, FileDialogRequest>> FileDialogState::takePending() {
  if (!pending) return std::nullopt;
  pending = false;
  // Keeps new requests refused until storeResult runs.
  running = true;
  return std::make_pair(pendingId, std::move(pendingRequest));
}

void FileDialogState::storeResult(std::uint32_t key, FileDialogResult&& result) {
  running = false;
  results[key] = std::move(result);
}

}  // namespace tavi::ui
