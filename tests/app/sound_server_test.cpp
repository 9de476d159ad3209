// The program's output against a real sound server: Debian's pulseaudio with a
// null sink in place of a sound card, whose monitor is recorded. The server
// is ended and started again under the running program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "app/sound_keeper.h"
#include "engine/factory/demo_project.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"

namespace tavi {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kRecordRate = 48000;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A server of this test's own: its socket, pid file and cookie in a folder
// nobody else uses, so tests running side by side each have theirs. The
// test process's own clients (the output, the recorder) find it through
// the same environment.
class SoundServer {
 public:
  SoundServer() {
    char pattern[] = "/tmp/tavi-sound-server-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    for (const char* name : {"XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "HOME", "XDG_CONFIG_HOME", "PULSE_STATE_PATH"})
      setenv(name, dir_.c_str(), 1);
    unsetenv("PULSE_SERVER");
  }
  ~SoundServer() {
    stop();
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // Starts the daemon and returns once it takes clients; false when it cannot start.
  bool start() {
    const std::string command =
        "pulseaudio --daemonize=yes --exit-idle-time=-1 --disallow-exit -n"
        " --load='module-null-sink sink_name=out' --load='module-native-protocol-unix' >'" +
        dir_ + "/server.log' 2>&1";
    return !dir_.empty() && std::system(command.c_str()) == 0 && pid() > 0;
  }

  // Ends the daemon through its pid file and waits until it is gone.
  void stop() {
    const pid_t p = pid();
    if (p <= 0) return;
    kill(p, SIGTERM);
    const Clock::time_point t = Clock::now();
    while (std::filesystem::exists(dir_ + "/pid") && secondsSince(t) < 5.0) std::this_thread::sleep_for(milliseconds(10));
  }

  std::string log() const {
    std::ifstream in(dir_ + "/server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string& dir() const { return dir_; }

 private:
  pid_t pid() const {
    std::ifstream in(dir_ + "/pid");
    long p = 0;
    return in >> p ? static_cast<pid_t>(p) : 0;
  }
  std::string dir_;
};

// The sink's monitor recorded by parecord, mono f32 at 48 kHz, into a file
// that is read while it grows.
class Recorder {
 public:
  explicit Recorder(std::string path) : path_(std::move(path)) {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("parecord", "parecord", "--device=out.monitor", "--raw", "--format=float32le", "--channels=1",
             "--rate=48000", "--latency-msec=20", path_.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Recorder() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  std::vector<float> samples() const {
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> out(bytes.size() / sizeof(float));
    std::copy_n(bytes.data(), out.size() * sizeof(float), reinterpret_cast<char*>(out.data()));
    return out;
  }

 private:
  std::string path_;
  pid_t pid_ = 0;
};

float peak(const std::vector<float>& s) {
  float p = 0.0f;
  for (const float x : s) p = std::max(p, std::fabs(x));
  return p;
}

// The groove's tempo from its onsets: the demo's bar repeats exactly (its
// swing and randomness repeat with it), so the onset strength, one value per
// millisecond, correlates best with itself one bar later. Four beats a bar.
double tempoFromOnsets(const std::vector<float>& s, double expectedBpm) {
  const int hop = kRecordRate / 1000;
  std::vector<double> energy(s.size() / static_cast<std::size_t>(hop));
  for (std::size_t k = 0; k < energy.size(); ++k)
    for (int i = 0; i < hop; ++i) energy[k] += static_cast<double>(s[k * hop + i]) * s[k * hop + i];
  std::vector<double> onset(energy.size(), 0.0);
  for (std::size_t k = 1; k < energy.size(); ++k) onset[k] = std::max(0.0, energy[k] - energy[k - 1]);
  const double barMs = 4.0 * 60000.0 / expectedBpm;
  const auto low = static_cast<std::size_t>(barMs * 0.9), high = static_cast<std::size_t>(barMs * 1.1);
  std::size_t best = 0;
  double bestSum = -1.0;
  for (std::size_t lag = low; lag <= high && lag < onset.size(); ++lag) {
    double sum = 0.0;
    for (std::size_t k = 0; k + lag < onset.size(); ++k) sum += onset[k] * onset[k + lag];
    sum /= static_cast<double>(onset.size() - lag);
    if (sum > bestSum) {
      bestSum = sum;
      best = lag;
    }
  }
  return best == 0 ? 0.0 : 4.0 * 60000.0 / static_cast<double>(best);
}

TEST(SoundServer, TheGrooveReachesTheSinkSurvivesTheServerEndingAndComesBack) {
  SoundServer server;
  if (!server.start())
    GTEST_SKIP() << "pulseaudio could not start (scripts/setup.sh installs it): " << server.log();

  // As the program builds and opens it.
  auto host = std::make_unique<EngineHost>();
  host->project = tm::buildDemoProject();
  auto jam = std::make_unique<tm::FridayJam>();
  tm::AudioOutput output;
  std::string status;
  Clock::time_point t = Clock::now();
  ASSERT_TRUE(openSystemAudio(output, *host, *jam)) << output.lastError;
  std::printf("opening the output on the server took %.1f ms\n", secondsSince(t) * 1000.0);
  // What the stream holds ahead of the speaker, as the editor shows it.
  EXPECT_GT(host->outputLatencyMs, 0.0);
  EXPECT_LE(host->outputLatencyMs, 40.0);
  SoundKeeper keeper(output, *host, *jam, openSystemAudio, status);
  EXPECT_EQ(status, "");

  // Four seconds of the monitor: a little over two bars. A machine busy with
  // other work can starve the stream for a moment, and the gap it leaves moves
  // every later onset, so a take that misses the tempo is taken again, up to
  // three times: a groove played at the wrong tempo misses it every time.
  double bpm = 0.0;
  for (int take = 0; take < 3 && std::fabs(bpm - host->project.part.bpm) > host->project.part.bpm * 0.01; ++take) {
    const std::size_t wanted = kRecordRate * 4;
    Recorder recorder(server.dir() + "/take" + std::to_string(take) + ".raw");
    t = Clock::now();
    while (recorder.samples().size() < wanted && secondsSince(t) < 10.0) {
      EXPECT_FALSE(keeper.poll(false)) << "the device runs";
      std::this_thread::sleep_for(milliseconds(20));
    }
    recorder.stop();
    const std::vector<float> heard = recorder.samples();
    ASSERT_GE(heard.size(), wanted) << "parecord recorded the monitor";
    EXPECT_GT(peak(heard), 0.1f);
    bpm = tempoFromOnsets(heard, host->project.part.bpm);
    std::printf("%.1f s recorded, peak %.2f, %.2f BPM from the onsets\n", heard.size() / double(kRecordRate),
                peak(heard), bpm);
  }
  EXPECT_NEAR(bpm, host->project.part.bpm, host->project.part.bpm * 0.01);

  server.stop();
  t = Clock::now();
  bool said = false;
  while (!said && secondsSince(t) < 1.0) {
    said = keeper.poll(false);
    if (!said) std::this_thread::sleep_for(milliseconds(10));
  }
  const double noticed = secondsSince(t);
  std::printf("the server's end noticed after %.0f ms\n", noticed * 1000.0);
  EXPECT_TRUE(said) << "within a second";
  EXPECT_EQ(status, "No sound: the output device stopped");
  EXPECT_FALSE(output.isOpen);

  // Tries while the server is away look for it off the interface thread: a
  // poll, as a frame makes it, does not wait for them.
  double longestPoll = 0.0;
  int tries = 0;
  t = Clock::now();
  while (tries < 3 && secondsSince(t) < 5.0) {
    const Clock::time_point p = Clock::now();
    EXPECT_FALSE(keeper.poll(!keeper.trying()));
    longestPoll = std::max(longestPoll, secondsSince(p));
    if (keeper.trying()) ++tries;
    while (keeper.trying()) {
      std::this_thread::sleep_for(milliseconds(1));
      const Clock::time_point q = Clock::now();
      EXPECT_FALSE(keeper.poll(false)) << "no device without the server";
      longestPoll = std::max(longestPoll, secondsSince(q));
    }
  }
  EXPECT_EQ(tries, 3);
  std::printf("three tries without the server; the longest poll took %.2f ms\n", longestPoll * 1000.0);

  ASSERT_TRUE(server.start()) << server.log();
  const Clock::time_point restarted = Clock::now();
  // Recorded from when the output is back: a recorder that comes first may
  // move the idle sink to its own rate, and the output would then reopen at
  // another rate than it played at.
  std::optional<Recorder> recorder;
  const double rateBefore = host->sampleRate;
  bool back = false;
  double successPoll = 0.0;
  longestPoll = 0.0;
  while (!back && secondsSince(restarted) < 5.0) {
    const Clock::time_point p = Clock::now();
    const bool changed = keeper.poll(false);
    const double took = secondsSince(p);
    if (changed) successPoll = took;
    else longestPoll = std::max(longestPoll, took);
    if (output.isOpen && !recorder) recorder.emplace(server.dir() + "/second.raw");
    back = recorder && peak(recorder->samples()) > 0.1f;
    if (!back) std::this_thread::sleep_for(milliseconds(2));
  }
  std::printf(
      "sound back %.2f s after the server; the poll that started it (%.0f Hz, before %.0f Hz) took %.1f ms, the "
      "longest other %.2f ms\n",
      secondsSince(restarted), host->sampleRate, rateBefore, successPoll * 1000.0, longestPoll * 1000.0);
  EXPECT_TRUE(back) << "within five seconds";
  EXPECT_EQ(status, "");
  recorder.reset();
  output.close();
}

}  // namespace
}  // namespace tavi
