#include "app/program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/factory/fresh_session.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tavi {
namespace {

TEST(ProgramSwitch, OnlyTheWholeArgumentCounts) {
  struct Case {
    std::vector<const char*> args;
    bool expected;
  };
  const Case cases[] = {
      {{"tavimorra"}, false},
      {{"tavimorra", "--friday-anytime"}, true},
      {{"tavimorra", "--friday-anytime", "--friday-anytime"}, true},
      {{"tavimorra", "song.project.tavi", "--friday-anytime"}, true},
      {{"tavimorra", "--friday-anytime=1"}, false},
      {{"tavimorra", "--friday-anytime "}, false},
      {{"tavimorra", "--Friday-Anytime"}, false},
      {{"tavimorra", "--friday"}, false},
      {{"--friday-anytime"}, false},  // the program's own name never counts
  };
  for (const Case& c : cases)
    EXPECT_EQ(hasFridayAnytime(static_cast<int>(c.args.size()), c.args.data()), c.expected)
        << c.args.back();
}

TEST(FreshSession, SeedsPutTheFirstDrawHighAndNeverGiveZero) {
  struct Case {
    std::uint32_t a, b;
    std::uint64_t seed;
  };
  for (const Case c : {Case{1, 2, 0x0000000100000002ull}, Case{0, 0, 1}, Case{0, 5, 5},
                       Case{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFFFFFFFFFull}})
    EXPECT_EQ(tm::freshSeed(c.a, c.b), c.seed);
}

TEST(FreshSession, StartsFromTheDemoWithAnEmptyPool) {
  tm::Project project{};
  tm::SamplePool pool;
  pool.samples.resize(3);
  std::wstring path = L"old.project.tavi";
  tm::startFreshSession(project, pool, path);
  EXPECT_EQ(project.part.numTracks, 6);
  EXPECT_NE(project.seed, 0u);
  EXPECT_TRUE(pool.samples.empty());
  EXPECT_TRUE(path.empty());
}

// The program binary, run as a user would start it.
struct ProgramRun {
  int exitCode = -1;
  std::string errorOutput;
};

std::string programPath() { return std::string(TAVI_PROGRAM_PATH); }

// The program's window under `under`, found by its title; 0 while it is not there.
::Window findWindowUnder(Display* display, ::Window under, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, under, &name) != 0 && name != nullptr) {
    const bool match = std::string(name) == title;
    XFree(name);
    if (match) return under;
  }
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (XQueryTree(display, under, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) found = findWindowUnder(display, children[i], title);
    if (children != nullptr) XFree(children);
  }
  return found;
}

// Windows of other programs (and the program's own short-lived ones while it starts) can go away during the walk:
// Xlib's default handler would end this test on the BadWindow that follows. Such a window is skipped instead.
int skipVanishedWindow(Display*, XErrorEvent*) { return 0; }

// The program's window on the display, found by its title; 0 while it is not there.
::Window findWindow(Display* display, const char* title) {
  const auto previous = XSetErrorHandler(skipVanishedWindow);
  const ::Window found = findWindowUnder(display, DefaultRootWindow(display), title);
  XSync(display, False);  // errors of the walk still on their way arrive under our handler
  XSetErrorHandler(previous);
  return found;
}

// What the test does to the running program once its window is up.
enum class Ending { Nothing, Terminate };

// Starts the program (without a display when `display` is null) and, once its
// window is up, ends it the way `ending` says. A program that does not end
// within ten seconds more is killed.
ProgramRun runProgramBinary(const char* display, Ending ending) {
  char errorFile[] = "/tmp/tavimorra-stderr-XXXXXX";
  const int errorFd = mkstemp(errorFile);
  if (errorFd < 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(errorFd, STDERR_FILENO);
    if (display == nullptr) unsetenv("DISPLAY");
    execl(programPath().c_str(), "tavimorra", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (ending != Ending::Nothing) {
    Display* x = XOpenDisplay(display);
    ::Window window = 0;
    for (int i = 0; i < 600 && x != nullptr && window == 0; ++i) {
      window = findWindow(x, "Tavimorra");
      if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A few frames of the loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (ending == Ending::Terminate) kill(pid, SIGTERM);
    if (x != nullptr) XCloseDisplay(x);
  }
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 200 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ProgramRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  char buffer[4096];
  lseek(errorFd, 0, SEEK_SET);
  for (ssize_t n; (n = read(errorFd, buffer, sizeof buffer)) > 0;) run.errorOutput.append(buffer, static_cast<std::size_t>(n));
  close(errorFd);
  unlink(errorFile);
  return run;
}

TEST(ProgramBinary, WithoutADisplayItSaysSoAndFails) {
  const ProgramRun run = runProgramBinary(nullptr, Ending::Nothing);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errorOutput.find("tavimorra: tavi-ui: could not create the window\n"), std::string::npos)
      << run.errorOutput;
}

TEST(ProgramBinary, TerminatedWhileItsWindowIsUpItEndsCleanly) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) GTEST_SKIP() << "no display: run the tests through the test command";
  const ProgramRun run = runProgramBinary(display, Ending::Terminate);
  EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
}

}  // namespace
}  // namespace tavi
