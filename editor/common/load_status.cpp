/*
 * Builds the status line's texts from the outcome of a load or a save. loadStatus first filters
 * the diagnostics, then moves the errors to the front, and returns the bare head if neither notes
 * nor problems remain. Otherwise the full text, the short text and the detail are all put together
 * from that one sorted list, so they agree on which problem comes first. failedStatus needs no
 * diagnostics and works from the caller's reason alone.
 */
#include "editor/common/load_status.h"

#include <algorithm>
#include <vector>

namespace tavi {
namespace {

bool isProblem(const tm::Diagnostic& d) { return d.severity != tm::Severity::Info; }

// One diagnostic as the user reads it: its sentence and where in the file.
std::string describe(const tm::Diagnostic& d) {
  return d.pointer.empty() ? d.message : d.message + " (at " + d.pointer + ")";
}

std::string counted(int n, const char* noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

}  // namespace

std::string problemCount(int errors, int warnings) {
  if (errors > 0 && warnings > 0) return counted(errors, "error") + " and " + counted(warnings, "warning");
  if (errors > 0) return counted(errors, "error");
  if (warnings > 0) return counted(warnings, "warning");
  return {};
}

LoadStatus failedStatus(std::string_view action, std::string_view name, std::string_view reason) {
  const std::string failed = "Could not " + std::string(action);
  LoadStatus status;
  status.text = failed + " " + std::string(name) + ": " + std::string(reason);
  status.shortText = failed + ": " + std::string(reason);
  status.isError = true;
  return status;
}

LoadStatus loadStatus(std::string head, std::string_view notes, const tm::Diagnostics& diagnostics,
                      std::span<const std::string> told) {
  std::vector<const tm::Diagnostic*> problems;
  int errors = 0;
  for (const tm::Diagnostic& d : diagnostics) {
    // An entry skipped here is missing from both the list and the error count, so the two stay in
    // step.
    if (!isProblem(d) || std::find(told.begin(), told.end(), d.pointer) != told.end()) continue;
    problems.push_back(&d);
    errors += d.severity == tm::Severity::Error ? 1 : 0;
  }
  // Errors lead, in the status and in the list, so that what failed is read
  // first; each severity keeps the file's order.
  std::stable_partition(problems.begin(), problems.end(),
                        [](const tm::Diagnostic* d) { return d->severity == tm::Severity::Error; });
  LoadStatus status;
  status.text = std::move(head);
  if (notes.empty() && problems.empty()) return status;

  status.isError = true;
  status.text += ": ";
  status.text += notes;
  status.detail = notes;
  status.shortText = notes;
  if (!problems.empty()) {
    // The list holds only errors and warnings, so the rest are warnings: 5 problems with 2 errors
    // leave 3.
    const int warnings = static_cast<int>(problems.size()) - errors;
    if (!notes.empty()) status.text += "; ";
    const std::string count = problemCount(errors, warnings);
    status.text += count + ": " + describe(*problems.front());
    status.shortText = count + ": " + problems.front()->message + (notes.empty() ? "" : "; ") + std::string(notes);
    if (problems.size() > 1) status.text += "; ...";
    for (const tm::Diagnostic* d : problems) {
      // The newline goes in front of an entry and only when something precedes it, so empty notes
      // leave no blank first line.
      if (!status.detail.empty()) status.detail += '\n';
      status.detail += describe(*d);
    }
  }
  return status;
}

}  // namespace tavi
