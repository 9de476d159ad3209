/*
 * Runs helper programs and gathers their standard output through a non-blocking pipe. After start,
 * the owner calls poll repeatedly: it drains the pipe and reaps the child without waiting. A
 * positive pid_ means a child not yet reaped, and a pipe_ of 0 or more an open read end. Without
 * regular polls, a child that fills the pipe stalls on its next write.
 */
#include "ui/linux/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace tavi::ui::sdl {

// The caller has to reap the returned process, or it stays a zombie after its exit.
pid_t spawnProgram(const std::vector<std::string>& argv, int stdoutFd, std::string* error) {
  if (argv.empty()) {
    if (error != nullptr) *error = "no program";
    return -1;
  }
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the call; posix_spawnp does not write to the
  // strings.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The duplicate does not inherit close-on-exec, so the child keeps its output while the pipe's
  // own descriptors close.
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  pid_t pid = -1;
  // glibc reports a failed exec here, so a missing program is an error now
  // rather than an exit status later.
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself rather than setting errno.
  if (rc != 0) {
    if (error != nullptr) *error = std::strerror(rc);
    return -1;
  }
  return pid;
}

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::start(const std::vector<std::string>& argv, std::string* error) {
  // Comes before the resets, because kill() sets signal_.
  kill();
  output_.clear();
  exitCode_ = -1;
  signal_ = 0;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    if (error != nullptr) *error = std::strerror(errno);
    return false;
  }
  pid_ = spawnProgram(argv, fds[1], error);
  // While the parent held this write end, the read end would never report the end of the output.
  close(fds[1]);
  if (pid_ <= 0) {
    close(fds[0]);
    pid_ = -1;
    return false;
  }
  pipe_ = fds[0];
  fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) | O_NONBLOCK);
  return true;
}

void ChildProcess::readAvailable() {
  char buffer[4096];
  while (pipe_ >= 0) {
    ssize_t n = read(pipe_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // End of the output; or nothing more for now, which after the exit
      // means a descendant still holds the pipe and we stop waiting for it.
      if (n == 0) closePipe();
      return;
    }
  }
}

bool ChildProcess::poll() {
  if (pid_ <= 0) return true;
  readAvailable();
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return false;
  if (done == pid_) {
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
  }
  pid_ = -1;
  // Reads again to catch what the child wrote between the first read and its exit.
  readAvailable();
  closePipe();
  return true;
}

void ChildProcess::kill() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    // Blocks until the killed child is reaped, retrying when a signal interrupts the wait.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    signal_ = SIGKILL;
  }
  closePipe();
}

void ChildProcess::closePipe() {
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
}

}  // namespace tavi::ui::sdl
