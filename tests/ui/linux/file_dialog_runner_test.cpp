/*
 * Checks the file dialog from both ends: the functions that build a helper's command line, read
 * its exit status and complete a saved name, and the object that runs a helper as a child process.
 * The process tests write a shell script, name it in the kDialogHelperVariable environment
 * variable, call start and then poll until a result arrives. The script numbers its runs and keeps
 * the arguments of each in a file, so a test can read back what was asked. The variable belongs to
 * the whole test process, so the fixture puts it back after each test.
 */
#include "ui/linux/file_dialog_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tavi::ui::sdl {
namespace {

namespace fs = std::filesystem;

// One filter has no extensions, which means every file, and the folder has no closing slash; the
// command lines below show how each helper is given both.
FileDialogRequest openRequest() {
  FileDialogRequest r;
  r.mode = FileDialogMode::Open;
  r.title = "Load samples";
  r.filters = {{"Audio", {"wav", "aif"}}, {"All files", {}}};
  r.folder = "/home/me/samples";
  r.multiSelect = true;
  return r;
}

FileDialogRequest saveRequest(std::string folder = "/home/me", std::string name = "groove") {
  FileDialogRequest r;
  r.mode = FileDialogMode::Save;
  r.filters = {{"Tavimorra project", {"tavi"}}};
  r.folder = std::move(folder);
  r.defaultName = std::move(name);
  return r;
}

TEST(FileDialogRunner, ZenityCommandLines) {
  using V = std::vector<std::string>;
  // Each letter of an extension becomes a pair in brackets, wav giving *.[wW][aA][vV], so that
  // KICK.WAV matches too. The folder gains a closing slash, without which its last part would read
  // as a file name.
  EXPECT_EQ(helperCommand(DialogHelper::Zenity, "zenity", openRequest(), 0),
            (V{"zenity", "--file-selection", "--title=Load samples", "--multiple", "--separator=\n",
               "--filename=/home/me/samples/", "--file-filter=Audio | *.[wW][aA][vV] *.[aA][iI][fF]",
               "--file-filter=All files | *"}));
  // Folder and default name join into one --filename, and a last argument other than 0 adds
  // --attach.
  EXPECT_EQ(helperCommand(DialogHelper::Zenity, "zenity", saveRequest(), 42),
            (V{"zenity", "--file-selection", "--save", "--confirm-overwrite", "--separator=\n",
               "--filename=/home/me/groove", "--file-filter=Tavimorra project | *.[tT][aA][vV][iI]", "--attach=42"}));
  FileDialogRequest folder = openRequest();
  folder.mode = FileDialogMode::Folder;
  folder.title.clear();
  // A folder dialog offers no file types.
  EXPECT_EQ(helperCommand(DialogHelper::Zenity, "zenity", folder, 0),
            (V{"zenity", "--file-selection", "--directory", "--separator=\n", "--filename=/home/me/samples/"}));
}

TEST(FileDialogRunner, KdialogCommandLines) {
  using V = std::vector<std::string>;
  // Kdialog takes the start folder and the filters by position, all filters in one argument with a
  // newline between them and the patterns before the bar.
  EXPECT_EQ(helperCommand(DialogHelper::Kdialog, "kdialog", openRequest(), 0),
            (V{"kdialog", "--title", "Load samples", "--multiple", "--separate-output", "--getopenfilename",
               "/home/me/samples/", "*.wav *.aif|Audio\n*|All files"}));
  // With neither folder nor name a "." holds the start folder's place, or the filter would be
  // taken for it.
  EXPECT_EQ(helperCommand(DialogHelper::Kdialog, "kdialog", saveRequest("", ""), 0),
            (V{"kdialog", "--getsavefilename", ".", "*.tavi|Tavimorra project"}));
}

TEST(FileDialogRunner, ExitStatusAndOutputGiveTheOutcome) {
  struct Case {
    int exitCode;
    std::string output;
    FileDialogStatus status;
    std::vector<std::string> paths;
  };
  // Only newlines split the output, so a path may hold spaces, and the last newline may be
  // missing. Exit 1 is a cancel. Exit 0 without a path is a failure, as are 5 and -1, and the path
  // printed along with 5 is dropped.
  const Case cases[] = {
      {0, "/a/kick.wav\n/a/snare wav.wav\n", FileDialogStatus::Chosen, {"/a/kick.wav", "/a/snare wav.wav"}},
      {0, "/a/kick.wav", FileDialogStatus::Chosen, {"/a/kick.wav"}},
      {1, "", FileDialogStatus::Cancelled, {}},
      {0, "\n", FileDialogStatus::Failed, {}},
      {5, "/a/kick.wav\n", FileDialogStatus::Failed, {}},
      {-1, "", FileDialogStatus::Failed, {}},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    FileDialogResult r = helperResult(c.exitCode, c.output);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, c.status) << c.exitCode << " " << c.output;
    EXPECT_EQ(r.paths, c.paths);
    // Failures say so on one line; choosing and cancelling are quiet.
    EXPECT_EQ(err.rfind("tavi-ui: ", 0) == 0, c.status == FileDialogStatus::Failed) << err;
  }
}

TEST(FileDialogRunner, ASavedNameWithoutExtensionGetsTheFirstFiltersOne) {
  struct Case {
    std::string path, expected;
  };
  // Only the last part of the path is searched for an extension, so the dot in my.folder does not
  // count, and a leading dot begins a name. An extension already there stays, even .v2, which the
  // filter does not list.
  const Case cases[] = {
      {"/home/me/groove", "/home/me/groove.tavi"},
      {"/home/me/groove.tavi", "/home/me/groove.tavi"},
      {"/home/me/groove.v2", "/home/me/groove.v2"},
      {"/home/me/.hidden", "/home/me/.hidden.tavi"},
      {"/home/my.folder/groove", "/home/my.folder/groove.tavi"},
  };
  for (const Case& c : cases) EXPECT_EQ(withDefaultExtension(c.path, saveRequest()), c.expected) << c.path;
  // An open request leaves the path alone, though its first filter has an extension to offer.
  EXPECT_EQ(withDefaultExtension("/home/me/groove", openRequest()), "/home/me/groove");
}

// A zenity stand-in: records each call's arguments, one call per file, and
// answers as its script says.
class FakeHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TAVI_TEST_OUTPUT_DIR) / ("fake_dialog_" + std::to_string(getpid()));
    // Call files left by an earlier run would shift the script's numbering.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const char* old = std::getenv(kDialogHelperVariable);
    // Copied, because a later setenv may invalidate the pointer that getenv returned.
    if (old != nullptr) saved_ = old;
  }
  void TearDown() override {
    if (saved_) {
      setenv(kDialogHelperVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kDialogHelperVariable);
    }
    fs::remove_all(dir_);
  }

  // Installs a helper whose body runs after it has recorded its arguments.
  void install(const std::string& body) {
    fs::path script = dir_ / "helper.sh";
    // n counts the call files before this run adds its own, so the first run writes call0 and the
    // second call1, and the body can branch on n. Installing another script keeps the files and
    // the count goes on.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "n=$(ls '" << dir_.string() << "' | grep -c '^call')\n"
                          << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir_.string()
                          << "'/call\"$n\"\n"
                          << body << "\n";
    // The stream above was a temporary and is closed by now; Linux refuses to run a file that is
    // still open for writing.
    fs::permissions(script, fs::perms::owner_all);
    setenv(kDialogHelperVariable, script.c_str(), 1);
  }

  // Gives the recorded arguments, one to a line, or an empty string when run n did not take place.
  std::string call(int n) {
    std::ifstream in(dir_ / ("call" + std::to_string(n)));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Polls up to 500 times, 10 ms apart, so a silent helper fails the test after about five seconds
  // instead of hanging it.
  static FileDialogResult wait(HelperFileDialogs& dialogs) {
    for (int i = 0; i < 500; ++i) {
      if (auto r = dialogs.poll()) return *r;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the helper never answered";
    return {};
  }

  fs::path dir_;
  // Holds no value when the variable was not set, so that TearDown removes it rather than leaving
  // it empty.
  std::optional<std::string> saved_;
};

TEST_F(FakeHelper, TheHelpersAnswerArrivesThroughThePipe) {
  install("echo /picked/one.wav; echo /picked/two.wav; exit 0");
  HelperFileDialogs dialogs;
  dialogs.start(openRequest(), 0);
  FileDialogResult r = wait(dialogs);
  EXPECT_EQ(r.status, FileDialogStatus::Chosen);
  EXPECT_EQ(r.paths, (std::vector<std::string>{"/picked/one.wav", "/picked/two.wav"}));
  EXPECT_NE(call(0).find("--title=Load samples\n"), std::string::npos) << call(0);

  // The same object takes a second request once the first has been answered.
  install("exit 1");
  dialogs.start(openRequest(), 0);
  EXPECT_EQ(wait(dialogs).status, FileDialogStatus::Cancelled);
}

// The helper can only ask about overwriting the name it was given, groove, while the completed
// name is groove.tavi. So a second run has to ask about that one.
TEST_F(FakeHelper, AnExistingFileTheNameBecomesIsAskedAboutAgain) {
  fs::path existing = dir_ / "groove.tavi";
  std::ofstream(existing) << "old";
  // First call: the user types a bare name; second call: confirms the full one.
  install("if [ \"$n\" = 0 ]; then echo '" + (dir_ / "groove").string() +
          "'; else for a in \"$@\"; do case \"$a\" in --filename=*) echo \"${a#--filename=}\";; esac; done; fi");
  HelperFileDialogs dialogs;
  dialogs.start(saveRequest(dir_.string(), "groove"), 0);
  FileDialogResult r = wait(dialogs);
  EXPECT_EQ(r.status, FileDialogStatus::Chosen);
  EXPECT_EQ(r.paths, std::vector<std::string>{existing.string()});
  EXPECT_NE(call(1).find("--filename=" + existing.string() + "\n"), std::string::npos) << call(1);

  // A name that is free is completed without asking again.
  fs::remove(existing);
  // With the call files gone the next run is call0 again, and a missing call1 then proves that
  // there was just one.
  fs::remove(dir_ / "call0");
  fs::remove(dir_ / "call1");
  dialogs.start(saveRequest(dir_.string(), "groove"), 0);
  r = wait(dialogs);
  EXPECT_EQ(r.paths, std::vector<std::string>{existing.string()});
  EXPECT_FALSE(fs::exists(dir_ / "call1"));
}

TEST_F(FakeHelper, NoHelperFailsWithOneLine) {
  setenv(kDialogHelperVariable, (dir_ / "missing-helper").c_str(), 1);
  HelperFileDialogs dialogs;
  ::testing::internal::CaptureStderr();
  dialogs.start(openRequest(), 0);
  // A helper that cannot be started still answers through poll, as a failure.
  FileDialogResult r = wait(dialogs);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.status, FileDialogStatus::Failed);
  EXPECT_TRUE(r.paths.empty());
  EXPECT_EQ(err.rfind("tavi-ui: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(FakeHelper, CancellingKillsAndReapsTheHelper) {
  // exec puts sleep in the shell's place under the same process id; otherwise killing the shell
  // could leave sleep running.
  install("exec sleep 30");
  HelperFileDialogs dialogs;
  dialogs.start(openRequest(), 0);
  EXPECT_FALSE(dialogs.poll().has_value());
  const pid_t pid = dialogs.process().pid();
  // For 0 or a negative number the kill below would address a process group instead of one
  // process.
  ASSERT_GT(pid, 0);
  auto before = std::chrono::steady_clock::now();
  dialogs.cancel();
  // Far less than the 30 seconds of sleep, so cancel did not wait for the helper to finish by
  // itself.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  // Reaped: the process id no longer names anything of ours.
  EXPECT_EQ(kill(pid, 0), -1);
  // Signal 0 only asks whether the process exists, and one that was killed but not waited for
  // would still be found.
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace tavi::ui::sdl
