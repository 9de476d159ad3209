#include "ui/linux/shell_open.h"

#include <sys/wait.h>

#include <thread>

#include "ui/linux/child_process.h"

namespace tavi::ui::sdl {

bool shellOpen(const std::string& target) {
  pid_t pid = spawnProgram({"xdg-open", target}, -1, nullptr);
  if (pid <= 0) return false;
  // The opener may run as long as the program it starts; reap it off the
  // user-interface thread so it leaves no zombie behind.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace tavi::ui::sdl
