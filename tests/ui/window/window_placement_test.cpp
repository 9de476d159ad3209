// Where the program's window opens on screens of several sizes and scales:
// the whole of it, its own caption included, on the screen. Each case runs
// on an X server of its own of that size, in a child process, since a
// process keeps the display it first opened.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/ui/own_screen.h"
#include "ui/window/standalone_window.h"

// Last: Xlib's macros (None, Bool) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace tavi::ui {
namespace {

// x, y, width and height of the window as the X server has it, then its
// minimum width and height.
using Geometry = std::array<int, 6>;

// Reads the window's place on its third frame and closes it.
class PlacementProbe final : public View {
 public:
  void draw(const FrameInfo& frame) override {
    if (++frames_ < 3 || frame.window == nullptr) return;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
      Display* display = info.info.x11.display;
      XWindowAttributes attributes{};
      ::Window child = 0;
      XSync(display, False);
      if (XGetWindowAttributes(display, info.info.x11.window, &attributes) != 0 &&
          XTranslateCoordinates(display, info.info.x11.window, attributes.root, 0, 0, &geometry[0], &geometry[1],
                                &child)) {
        geometry[2] = attributes.width;
        geometry[3] = attributes.height;
        SDL_GetWindowMinimumSize(window, &geometry[4], &geometry[5]);
        found = true;
      }
    }
    frame.window->close();
  }
  Geometry geometry{};
  bool found = false;

 private:
  int frames_ = 0;
};

// The program's own window options, opened at a display scale on the screen
// at DISPLAY; the geometry read from it, written to fd.
[[noreturn]] void openAndReport(float scale, int fd) {
  setenv("TAVI_UI_SCALE", std::to_string(scale).c_str(), 1);
  StandaloneOptions options;
  options.title = "placement";
  options.width = 960;
  options.height = 940;
  options.minWidth = 480;
  options.minHeight = 360;
  PlacementProbe probe;
  int code = 1;
  try {
    runStandalone(&probe, options);
    if (probe.found && write(fd, probe.geometry.data(), sizeof probe.geometry) == sizeof probe.geometry) code = 0;
  } catch (...) {
  }
  _exit(code);
}

TEST(WindowPlacement, TheWholeWindowLiesOnScreensOfEverySizeAndScale) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb to make screens with";
  struct Screen {
    int w, h;
  };
  const Screen screens[] = {{1366, 768}, {1280, 1024}, {1920, 1080}};
  const float scales[] = {1.0f, 1.25f, 1.5f, 2.0f};
  for (const Screen& screen : screens) {
    for (const float scale : scales) {
      SCOPED_TRACE(std::to_string(screen.w) + " x " + std::to_string(screen.h) + " at " + std::to_string(scale));
      testing::OwnScreen own(screen.w, screen.h);
      ASSERT_FALSE(own.display().empty()) << "the test's X server did not start";
      int fds[2];
      ASSERT_EQ(pipe(fds), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(fds[0]);
        setenv("DISPLAY", own.display().c_str(), 1);
        openAndReport(scale, fds[1]);
      }
      close(fds[1]);
      Geometry g{};
      const bool read_ = read(fds[0], g.data(), sizeof g) == sizeof g;
      close(fds[0]);
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(read_ && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the window did not report its place";
      const auto [x, y, w, h, minW, minH] = g;
      EXPECT_GE(x, 0);
      EXPECT_GE(y, 0);
      EXPECT_LE(x + w, screen.w);
      EXPECT_LE(y + h, screen.h);
      // As large as the scaled default where it fits, never larger than the screen.
      EXPECT_EQ(w, std::min(static_cast<int>(std::lround(960 * scale)), screen.w));
      EXPECT_EQ(h, std::min(static_cast<int>(std::lround(940 * scale)), screen.h));
      EXPECT_EQ(minW, std::min(static_cast<int>(std::lround(480 * scale)), screen.w));
      EXPECT_EQ(minH, std::min(static_cast<int>(std::lround(360 * scale)), screen.h));
    }
  }
}

}  // namespace
}  // namespace tavi::ui
