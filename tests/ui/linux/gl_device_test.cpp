/*
 * Checks the OpenGL device: one made without a window accepts its calls and does nothing, a new
 * frame has the backdrop colour, and presents are spaced out when swaps do not wait for the
 * display.
 */
#include "ui/linux/gl_device.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tests/ui/test_window.h"

namespace tavi::ui::sdl {
namespace {

using testing::FramePixels;
using testing::TestWindow;

TEST(GlDevice, AnEmptyDeviceDoesNothing) {
  GlDevice device = GlDevice::create(nullptr);
  EXPECT_FALSE(device);
  device.clear();
  device.present(1);
  device.release();
  device.release();
}

TEST(GlDevice, FramesClearToTheBackdropColour) {
  TestWindow window(64, 48);
  TAVI_REQUIRE_WINDOW(window);
  EXPECT_TRUE(window.device());
  FramePixels frame = window.render([](ImDrawList*) {});
  // Opposite corners and an inner point, so a clear that covered only part of the window would
  // show.
  for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 47}, std::pair{30, 20}}) {
    const unsigned char* p = frame.at(x, y);
    EXPECT_EQ(p[0], 14);
    EXPECT_EQ(p[1], 18);
    EXPECT_EQ(p[2], 8);
  }
  testing::savePngOnFailure(frame, "gl_clear");
}

TEST(GlDevice, UnsyncedPresentsArePacedToAboutSixtyFramesASecond) {
  TestWindow window(64, 48);
  TAVI_REQUIRE_WINDOW(window);
  if (window.device().synced()) GTEST_SKIP() << "swaps wait for the display here";
  // Gives the pacing a present to count from, so the four that follow each wait in full: 4 * 16
  // ms, less 2 ms of tolerance.
  window.device().present(1);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 4; ++i) window.device().present(1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4 * 16 - 2));
}

}  // namespace
}  // namespace tavi::ui::sdl
