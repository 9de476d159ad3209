#pragma once

// Screenshots of real windows, as the X server shows them, for tests that
// keep a picture of what they drove.
#include <string>

#include "tests/ui/test_window.h"

namespace tavi::ui::testing {

using Screenshot = FramePixels;

// The window's pixels; empty when the window is not on an X server.
Screenshot grabWindow(SDL_Window* window);

// Writes the picture to <test output>/<name>.png; false when it could not.
bool saveScreenshot(const Screenshot& shot, const std::string& name);

}  // namespace tavi::ui::testing
