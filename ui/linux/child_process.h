#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tavi::ui::sdl {

// Starts a program found on PATH with its standard input on /dev/null and,
// when stdoutFd is not -1, its standard output on that descriptor. Returns
// its process id, or -1 with the reason in `error`.
pid_t spawnProgram(const std::vector<std::string>& argv, int stdoutFd, std::string* error);

// A helper program that runs beside the window: started without waiting for
// it, its standard output collected through a pipe as it arrives, and killed
// and reaped when the object goes away.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0]; false, with the reason in `error`, when it cannot be started.
  bool start(const std::vector<std::string>& argv, std::string* error);
  // Collects the output that has arrived; true once the process has ended.
  bool poll();
  // Ends a running process and reaps it.
  void kill();

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  // Exit status once ended; -1 when a signal ended it.
  int exitCode() const { return exitCode_; }
  int signal() const { return signal_; }

 private:
  void readAvailable();
  void closePipe();

  pid_t pid_ = -1;
  int pipe_ = -1;
  std::string output_;
  int exitCode_ = -1;
  int signal_ = 0;
};

}  // namespace tavi::ui::sdl
