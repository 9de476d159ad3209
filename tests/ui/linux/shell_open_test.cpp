/*
 * Checks that shellOpen starts xdg-open with the target as its argument and returns false when
 * there is none to start. The fixture points PATH at an empty folder for each test, so the
 * desktop's own opener is not found.
 */
#include "ui/linux/shell_open.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tavi::ui::sdl {
namespace {

namespace fs = std::filesystem;

// Runs a test with PATH pointing at a folder of our own stand-in programs.
class ShellOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TAVI_TEST_OUTPUT_DIR) / ("fake_opener_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", dir_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string savedPath_;
};

TEST_F(ShellOpen, HandsTheTargetToTheDesktopOpener) {
  fs::path opener = dir_ / "xdg-open";
  fs::path record = dir_ / "opened";
  // The script writes to a temporary name and then renames it, so the record appears only when
  // complete. It calls mv by its full path because PATH holds just the test's folder.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << ".tmp'; /bin/mv '"
                        << record.string() << ".tmp' '" << record.string() << "'\n";
  fs::permissions(opener, fs::perms::owner_all);

  EXPECT_TRUE(shellOpen("/home/me/kits/my kit.kit.tavi"));
  // The opener is a separate process that may finish later, so it gets up to three seconds.
  for (int i = 0; i < 300 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::stringstream got;
  got << std::ifstream(record).rdbuf();
  EXPECT_EQ(got.str(), "/home/me/kits/my kit.kit.tavi");
}

TEST_F(ShellOpen, FailsWhenNoOpenerCanBeStarted) { EXPECT_FALSE(shellOpen("https://example.org")); }

}  // namespace
}  // namespace tavi::ui::sdl
