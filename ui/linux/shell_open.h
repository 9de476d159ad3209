#pragma once

#include <string>

namespace tavi::ui::sdl {

// Asks the desktop (xdg-open) to open a path or web address; false when the
// opener could not be started. Does not wait for it.
bool shellOpen(const std::string& target);

}  // namespace tavi::ui::sdl
