/*
 * Shows open, save and folder dialogs by running zenity or kdialog as a child process and reading
 * the chosen paths from its output. A request is turned into a command line for each candidate
 * helper in turn until one starts. Later polls wait for that child to end, then turn its exit
 * status and output into a result. A save whose completed name already exists sends control back
 * to launching, so one request may run several helpers before it is answered.
 */
#include "ui/linux/file_dialog_runner.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace tavi::ui::sdl {

namespace {

struct Candidate {
  DialogHelper helper;
  std::string program;
};

std::vector<Candidate> candidates() {
  const char* custom = std::getenv(kDialogHelperVariable);
  // A custom program is the sole candidate: if it does not start, neither zenity nor kdialog is
  // tried in its place.
  if (custom != nullptr && *custom != '\0') return {{DialogHelper::Zenity, custom}};
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  // The variable may hold several names separated by colons, so KDE is searched for within it
  // rather than compared with the whole.
  if (desktop != nullptr && std::strstr(desktop, "KDE") != nullptr)
    return {{DialogHelper::Kdialog, "kdialog"}, {DialogHelper::Zenity, "zenity"}};
  return {{DialogHelper::Zenity, "zenity"}, {DialogHelper::Kdialog, "kdialog"}};
}

// "*.wav" for GTK's case-sensitive patterns is "*.[wW][aA][vV]", so files
// named in capitals are offered as well.
std::string anyCasePattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // The character functions are undefined for negative values, which a plain char holds for
    // bytes past ASCII.
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      // Digits and signs have no case and stay bare: "mp3" gives "*.[mM][pP]3".
      pattern += c;
    }
  }
  return pattern;
}

std::string patterns(const FileFilter& filter, bool anyCase) {
  if (filter.extensions.empty()) return "*";
  std::string out;
  for (const std::string& ext : filter.extensions) {
    if (!out.empty()) out += ' ';
    out += anyCase ? anyCasePattern(ext) : "*." + ext;
  }
  return out;
}

// Where the dialog starts: the folder, and for Save the proposed name in it.
std::string startPath(const FileDialogRequest& request) {
  std::string path = request.folder;
  // With folder "/music" and name "take.wav" this gives "/music/take.wav". An empty folder adds no
  // slash, so a default name that is itself a full path passes through whole; poll() relies on
  // that when it asks again.
  if (!path.empty() && path.back() != '/') path += '/';
  if (request.mode == FileDialogMode::Save) path += request.defaultName;
  return path;
}

std::vector<std::string> zenityCommand(const std::string& program, const FileDialogRequest& request,
                                       unsigned long parent) {
  std::vector<std::string> argv = {program, "--file-selection"};
  if (!request.title.empty()) argv.push_back("--title=" + request.title);
  switch (request.mode) {
    case FileDialogMode::Open:
      if (request.multiSelect) argv.push_back("--multiple");
      break;
    case FileDialogMode::Save:
      argv.push_back("--save");
      argv.push_back("--confirm-overwrite");
      break;
    case FileDialogMode::Folder:
      argv.push_back("--directory");
      break;
  }
  // zenity joins several paths with "|" unless told otherwise; helperResult() splits at newlines.
  argv.push_back("--separator=\n");
  if (std::string start = startPath(request); !start.empty()) argv.push_back("--filename=" + start);
  if (request.mode != FileDialogMode::Folder)
    for (const FileFilter& filter : request.filters)
      argv.push_back("--file-filter=" + filter.label + " | " + patterns(filter, true));
  if (parent != 0) argv.push_back("--attach=" + std::to_string(parent));
  return argv;
}

std::vector<std::string> kdialogCommand(const std::string& program, const FileDialogRequest& request,
                                        unsigned long parent) {
  std::vector<std::string> argv = {program};
  if (!request.title.empty()) argv.insert(argv.end(), {"--title", request.title});
  if (parent != 0) argv.insert(argv.end(), {"--attach", std::to_string(parent)});
  std::string start = startPath(request);
  // The start path is positional and the filters follow it, so leaving it out would put the
  // filters in its place.
  if (start.empty()) start = ".";
  switch (request.mode) {
    case FileDialogMode::Open:
      // Without --separate-output the paths would come on one line, which helperResult() would
      // read as a single path.
      if (request.multiSelect) argv.insert(argv.end(), {"--multiple", "--separate-output"});
      argv.push_back("--getopenfilename");
      break;
    case FileDialogMode::Save:
      argv.push_back("--getsavefilename");
      break;
    case FileDialogMode::Folder:
      argv.insert(argv.end(), {"--getexistingdirectory", start});
      return argv;
  }
  argv.push_back(start);
  std::string filters;
  for (const FileFilter& filter : request.filters) {
    if (!filters.empty()) filters += '\n';
    // kdialog wants the patterns before the label, as in "*.wav *.aif|Audio", the reverse of
    // zenity's order, with a newline between filters.
    filters += patterns(filter, false) + "|" + filter.label;
  }
  if (!filters.empty()) argv.push_back(filters);
  return argv;
}

}  // namespace

std::vector<std::string> helperCommand(DialogHelper helper, const std::string& program,
                                       const FileDialogRequest& request, unsigned long parentWindow) {
  return helper == DialogHelper::Kdialog ? kdialogCommand(program, request, parentWindow)
                                         : zenityCommand(program, request, parentWindow);
}

FileDialogResult helperResult(int exitCode, std::string_view output) {
  FileDialogResult result;
  if (exitCode == 1) {
    result.status = FileDialogStatus::Cancelled;
    return result;
  }
  if (exitCode != 0) {
    std::fprintf(stderr, "tavi-ui: showing the file dialog failed (helper exit status %d)\n", exitCode);
    return result;
  }
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    // The newline that ends the output leaves no empty path behind.
    if (!line.empty()) result.paths.emplace_back(line);
    output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
  }
  if (result.paths.empty()) {
    std::fprintf(stderr, "tavi-ui: reading the chosen path failed (the helper named none)\n");
    return result;
  }
  result.status = FileDialogStatus::Chosen;
  return result;
}

std::string withDefaultExtension(const std::string& path, const FileDialogRequest& request) {
  if (request.mode != FileDialogMode::Save || request.filters.empty() || request.filters.front().extensions.empty())
    return path;
  // Only the last component counts, so the dot in "/a.b/take" does not pass for an extension and
  // "/a.b/take.wav" results.
  const std::string name = std::filesystem::path(path).filename().string();
  // A leading dot marks a hidden file, not an extension.
  if (name.empty() || name.find('.', 1) != std::string::npos) return path;
  return path + "." + request.filters.front().extensions.front();
}

void HelperFileDialogs::start(const FileDialogRequest& request, unsigned long parentWindow) {
  // Ends a dialog still running and drops an unread early outcome, which poll() would otherwise
  // hand out for the new request.
  cancel();
  request_ = request;
  parent_ = parentWindow;
  active_ = true;
  if (!launch(request_)) {
    std::fprintf(stderr, "tavi-ui: no file dialog helper could be started (zenity, kdialog or %s)\n",
                 kDialogHelperVariable);
    // The failure is delivered by the next poll(); active_ stays true until then so that poll()
    // looks for it.
    early_ = FileDialogResult{};
  }
}

bool HelperFileDialogs::launch(const FileDialogRequest& request) {
  for (const Candidate& candidate : candidates())
    if (child_.start(helperCommand(candidate.helper, candidate.program, request, parent_), nullptr)) return true;
  return false;
}

std::optional<FileDialogResult> HelperFileDialogs::poll() {
  if (!active_) return std::nullopt;
  if (early_) {
    active_ = false;
    return std::exchange(early_, std::nullopt);
  }
  if (!child_.poll()) return std::nullopt;
  active_ = false;
  // A signal leaves no meaningful exit code; -1 takes the failure branch of helperResult().
  const int code = child_.signal() != 0 ? -1 : child_.exitCode();
  FileDialogResult result = helperResult(code, child_.output());
  if (result.status == FileDialogStatus::Chosen && request_.mode == FileDialogMode::Save) {
    std::string completed = withDefaultExtension(result.paths.front(), request_);
    if (completed != result.paths.front()) {
      std::error_code ec;
      // The error_code overload does not throw; a path that cannot be examined counts as absent.
      if (std::filesystem::exists(completed, ec)) {
        // The helper confirmed the name the user typed, not the file that
        // name becomes: ask again with the full name, so the overwrite is
        // confirmed for the right file.
        FileDialogRequest again = request_;
        again.folder.clear();
        // If the user accepts this name, it already has its extension, so the next pass leaves it
        // unchanged and returns it.
        again.defaultName = completed;
        if (launch(again)) {
          active_ = true;
          return std::nullopt;
        }
        std::fprintf(stderr, "tavi-ui: the file dialog could not ask again about %s\n", completed.c_str());
        return FileDialogResult{};
      }
      result.paths.front() = completed;
    }
  }
  return result;
}

void HelperFileDialogs::cancel() {
  // start() comes through here before its first launch too, when no child has run yet.
  child_.kill();
  early_.reset();
  active_ = false;
}

}  // namespace tavi::ui::sdl
