#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavi::ui {

// What a system file dialog asks the user for.
enum class FileDialogMode : std::uint32_t { Open = 0, Save = 1, Folder = 2 };

// One entry of a dialog's file-type list; extensions are written without the dot.
struct FileFilter {
  std::string label;
  std::vector<std::string> extensions;
};

// A view's request for a system file dialog.
struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::Open;
  std::string title;                // empty keeps the system's
  std::vector<FileFilter> filters;  // ignored for Folder
  std::string folder;               // folder the dialog opens in; empty keeps the system's choice
  std::string defaultName;          // proposed file name, Save only
  bool multiSelect = false;         // Open may return several files
};

enum class FileDialogStatus : std::uint32_t { Chosen = 0, Cancelled = 1, Failed = 2 };

// How a dialog ended; `paths` is non-empty exactly when something was chosen.
struct FileDialogResult {
  FileDialogStatus status = FileDialogStatus::Failed;
  std::vector<std::string> paths;
};

// Requests and outcomes of the one file dialog a window runs at a time. A
// dialog cannot run inside a frame, so views file a request under an id, the
// window host runs it after the frame, and the view takes the outcome on a
// later frame.
struct FileDialogState {
  std::uint32_t pendingId = 0;
  FileDialogRequest pendingRequest;
  bool pending = false;
  bool running = false;
  std::map<std::uint32_t, FileDialogResult> results;

  // For the host: moves the waiting request out and marks a dialog running.
  std::optional<std::pair<std::uint32_t, FileDialogRequest>> takePending();
  // For the host: stores the outcome under the request's key; the dialog stops running.
  void storeResult(std::uint32_t key, FileDialogResult&& result);
};

}  // namespace tavi::ui
