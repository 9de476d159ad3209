#pragma once

#include <span>
#include <string>
#include <string_view>

#include "storage/diagnostics.h"

namespace tavi {

// What the status line says after a project open or a kit load, or after an
// open or a save that failed: the text, the tooltip's detail, the text's
// short form, and whether it is said in the failures' tone (which the header
// keeps when its room is short).
struct LoadStatus {
  std::string text;
  std::string detail;
  // Where the header has no room for the text: the count and the first
  // error (or warning, without one), then the notes; the file's name and the pointers are
  // left to the tooltip. Empty for a clean open.
  std::string shortText;
  bool isError = false;
};

/// The status of a successful open or load. `head` ("Opened x.project.tavi")
/// stands alone when `notes` is empty and no diagnostic is a warning or an
/// error. Otherwise it is followed by ": ", the notes (what the editor found
/// itself, an unreadable sample or a silent sound, already in the user's
/// words), then a count of the warnings and errors with the first of them,
/// errors before warnings; the detail lists the notes and every error, then
/// every warning, one a line, each in the file's order; the
/// tone is the failures'. Diagnostics whose pointer is one of `told` are
/// left out: a note already tells what they say.
LoadStatus loadStatus(std::string head, std::string_view notes, const tm::Diagnostics& diagnostics,
                      std::span<const std::string> told = {});

/// The status of an open or a save that failed: "Could not open x: why" for
/// `action` "open", in the failures' tone. Its short form leaves the file's
/// name to the tooltip, so that a short line still says why.
LoadStatus failedStatus(std::string_view action, std::string_view name, std::string_view reason);

/// "1 warning", "2 errors", "1 error and 2 warnings"; empty for none.
std::string problemCount(int errors, int warnings);

}  // namespace tavi
