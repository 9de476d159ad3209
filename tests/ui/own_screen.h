#pragma once

// A virtual X screen of a chosen size for one test, on a server the test
// starts itself (the server picks a free display number).
#include <sys/types.h>

#include <string>

namespace tavi::ui::testing {

class OwnScreen {
 public:
  /// Starts the server; display() is empty when it did not come up.
  OwnScreen(int width, int height);
  /// Stops the server this object started.
  ~OwnScreen();
  OwnScreen(const OwnScreen&) = delete;
  OwnScreen& operator=(const OwnScreen&) = delete;

  /// ":<number>", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace tavi::ui::testing
