#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/context/file_dialog_state.h"
#include "ui/linux/child_process.h"

namespace tavi::ui::sdl {

// Shows the window's file dialogs one at a time without holding up frames:
// the host starts one after a frame and polls it after every later frame.
class FileDialogRunner {
 public:
  virtual ~FileDialogRunner() = default;
  // Begins a dialog; `parentWindow` is the X11 window it belongs to (0 when unknown).
  virtual void start(const FileDialogRequest& request, unsigned long parentWindow) = 0;
  // The outcome once the dialog has ended.
  virtual std::optional<FileDialogResult> poll() = 0;
  // Abandons a running dialog; the window is closing.
  virtual void cancel() = 0;
};

// Helper programs that can show a dialog. Custom ones speak zenity's options.
enum class DialogHelper { Zenity, Kdialog };

// Environment variable naming a zenity-compatible program to use instead.
inline constexpr const char* kDialogHelperVariable = "TAVI_FILE_DIALOG";

// The command line that shows a request with a helper; `program` is argv[0].
std::vector<std::string> helperCommand(DialogHelper helper, const std::string& program,
                                       const FileDialogRequest& request, unsigned long parentWindow);

// The outcome of a helper from its exit status (0 chosen, 1 cancelled,
// anything else failed; -1 for a helper a signal ended) and its output, one
// path per line. Failures print one "tavi-ui: " line on standard error.
FileDialogResult helperResult(int exitCode, std::string_view output);

// For a Save request: the path with the first filter's first extension
// added when its file name has no extension; otherwise unchanged.
std::string withDefaultExtension(const std::string& path, const FileDialogRequest& request);

// File dialogs shown by a helper program in a child process: the program
// named by TAVI_FILE_DIALOG, else zenity, or kdialog first in a KDE session.
class HelperFileDialogs final : public FileDialogRunner {
 public:
  void start(const FileDialogRequest& request, unsigned long parentWindow) override;
  std::optional<FileDialogResult> poll() override;
  void cancel() override;

  // The helper's process (for tests that check it is reaped).
  const ChildProcess& process() const { return child_; }

 private:
  bool launch(const FileDialogRequest& request);

  FileDialogRequest request_;
  unsigned long parent_ = 0;
  ChildProcess child_;
  std::optional<FileDialogResult> early_;  // an outcome known before any helper ran
  bool active_ = false;                    // a dialog was started and not yet answered
};

}  // namespace tavi::ui::sdl
