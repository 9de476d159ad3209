#pragma once

#include <string>
#include <string_view>

#include "ui/rect.h"

namespace tavi::ui {

// Hands a path or web address to the system; true when it was handed over.
using OpenHandler = bool (*)(const std::string& target);

// Replaces the process-wide open handler (the system's by default) and
// returns the previous one; tests use it to see what would be opened.
OpenHandler exchangeOpenHandler(OpenHandler handler);

// Opens a path or web address with the system's default program. A failure
// is reported as one line on standard error.
bool openWithSystem(const std::string& target);

// Text that opens `target` with the system when clicked, aligned in r
// (0 left, 1 centre, 2 right). Returns true when clicked, also when the
// system could not open the target.
bool linkButton(const char* id, const Rect& r, std::string_view label, const std::string& target, int align);

}  // namespace tavi::ui
