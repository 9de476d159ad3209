#pragma once

// A real SDL window with an OpenGL 3 context and a UI context on it, for tests
// that render frames and read the pixels back.
#include <SDL.h>
#include <imgui.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ui/context/ui_context.h"
#include "ui/linux/gl_device.h"

namespace tavi::ui::testing {

// RGBA pixels of one frame, top row first.
struct FramePixels {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;

  const unsigned char* at(int x, int y) const { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  float luminance(int x, int y) const {
    const unsigned char* p = at(x, y);
    return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
  }
};

class TestWindow {
 public:
  TestWindow(int width, int height, float scale = 1.0f);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  // Empty when the window is usable, else why not.
  const std::string& error() const { return error_; }
  UiContext* ui() const { return ui_; }
  sdl::GlDevice& device() { return device_; }

  // Renders one frame whose root window's draw list `draw` fills, and reads it back.
  FramePixels render(const std::function<void(ImDrawList*)>& draw);

 private:
  int width_;
  int height_;
  SDL_Window* window_ = nullptr;
  sdl::GlDevice device_;
  UiContext* ui_ = nullptr;
  std::string error_;
};

// Whether a display is set. The test command runs every test under an X
// server of its own, so only a bare run of a test program lacks one.
inline bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

// Writes the frame to <test output>/<name>.png when the running test has
// failed, so a broken picture can be looked at.
void savePngOnFailure(const FramePixels& frame, const std::string& name);

}  // namespace tavi::ui::testing

// Ends the running test when its window is not usable: skipped without a
// display, failed with one, where a window or OpenGL device that does not
// come up is a fault to see rather than a test that quietly did not run.
#define TAVI_REQUIRE_WINDOW(window)                                                  \
  do {                                                                               \
    if (!(window).error().empty()) {                                                 \
      if (!::tavi::ui::testing::haveDisplay()) GTEST_SKIP() << (window).error();     \
      GTEST_FAIL() << "a display is set, but: " << (window).error();                 \
    }                                                                                \
  } while (false)
