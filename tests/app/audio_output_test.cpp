// The output opened for real: on miniaudio's null back end, which runs the device thread without sound hardware, and on
// back ends that cannot open.
#include "app/audio_output.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/factory/demo_project.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"

namespace tavi::tm {
namespace {

constexpr ma_backend nullBackend[] = {ma_backend_null};
// Not built on this platform, so no context can be made from it.
constexpr ma_backend missingBackend[] = {ma_backend_wasapi};

struct Instrument {
  Instrument() {
    host->project = buildDemoProject();
    jam->enabled = 1;
    jam->anytime = 1;
  }
  std::unique_ptr<EngineHost> host = std::make_unique<EngineHost>();
  std::unique_ptr<FridayJam> jam = std::make_unique<FridayJam>();
};

// Waits for the sequencer to pass its first steps, as seen from this thread.
bool waitForSteps(const EngineHost& host, int steps) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (host.engine.currentStep.load() < steps) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The scheduling policy of the thread that runs the callback.
int callbackThreadPolicy(const AudioOutput& output) {
  int policy = -1;
  sched_param param{};
  if (pthread_getschedparam(output.device()->thread, &policy, &param) != 0) return -1;
  return policy;
}

// Whether this process may start a thread in real time, as the device asks.
bool realTimeGranted() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  sched_param param{};
  param.sched_priority = 10;
  pthread_attr_setschedpolicy(&attr, SCHED_FIFO);
  pthread_attr_setschedparam(&attr, &param);
  pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
  pthread_t thread;
  const bool granted = pthread_create(&thread, &attr, [](void*) -> void* { return nullptr; }, nullptr) == 0;
  if (granted) pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return granted;
}

// Takes real time away from this process as a user without the right has it: no real-time limit, and no capability
// that overrides it.
void refuseRealTime() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_RTPRIO, &none);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, caps) != 0) return;
  caps[CAP_TO_INDEX(CAP_SYS_NICE)].effective &= ~CAP_TO_MASK(CAP_SYS_NICE);
  caps[CAP_TO_INDEX(CAP_SYS_NICE)].permitted &= ~CAP_TO_MASK(CAP_SYS_NICE);
  syscall(SYS_capset, &header, caps);
}

TEST(AudioOutput, NullBackendRunsTheCallbackOverTheEngineAndTheJam) {
  Instrument in;
  AudioOutput output;
  ASSERT_TRUE(output.open(*in.host, *in.jam, nullBackend)) << output.lastError;
  EXPECT_TRUE(output.isOpen);
  EXPECT_TRUE(output.open(*in.host, *in.jam,
                          nullBackend));  // already open: nothing happens
  EXPECT_TRUE(waitForSteps(*in.host, 2));
  EXPECT_EQ(callbackThreadPolicy(output), realTimeGranted() ? SCHED_FIFO : SCHED_OTHER);
  output.close();
  EXPECT_FALSE(output.isOpen);

  // The device has stopped: what the audio thread did can be read now.
  EXPECT_GT(in.host->sampleRate, 0.0);
  EXPECT_EQ(in.host->engine.sampleRate, in.host->sampleRate);
  EXPECT_GT(in.host->engine.sampleClock, 0u);
  EXPECT_EQ(in.jam->sampleRate, in.host->sampleRate);
  EXPECT_EQ(in.jam->scratch.size(), 512u);
  EXPECT_GT(in.jam->stepIndex, 0u);
  // The null device runs 48 kHz, here in two periods of 960 frames.
  EXPECT_DOUBLE_EQ(in.host->outputLatencyMs, 40.0);
  EXPECT_NE(in.host->engine.sampleTable.load(), nullptr);
  EXPECT_TRUE(output.lastError.empty());
}

TEST(AudioOutputDeathTest, WhereRealTimeIsRefusedTheDevicePlaysAtNormalPriority) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        refuseRealTime();
        if (realTimeGranted()) {
          std::fputs("real time still granted\n", stderr);
          std::exit(2);
        }
        Instrument in;
        AudioOutput output;
        if (!output.open(*in.host, *in.jam, nullBackend)) {
          std::fprintf(stderr, "open failed: %s\n", output.lastError.c_str());
          std::exit(3);
        }
        const bool played = waitForSteps(*in.host, 2);
        const int policy = callbackThreadPolicy(output);
        output.close();
        std::fprintf(stderr, "played %d policy %d\n", played ? 1 : 0, policy);
        std::exit(played && policy == SCHED_OTHER ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "played 1 policy 0");
}

TEST(AudioOutput, NoUsableDeviceFailsCleanlyAndCanBeRetried) {
  Instrument in;
  AudioOutput output;
  EXPECT_FALSE(output.open(*in.host, *in.jam, missingBackend));
  EXPECT_FALSE(output.isOpen);
  EXPECT_EQ(output.lastError, "no output device could be opened");
  EXPECT_FALSE(output.open(*in.host, *in.jam, {}));  // never falls back to a default list
  EXPECT_EQ(output.lastError, "no output device could be opened");
  output.close();  // nothing to close

  ASSERT_TRUE(output.open(*in.host, *in.jam, nullBackend)) << output.lastError;
  output.close();
}

TEST(AudioOutput, SystemBackendsEitherPlayOrReportWhyNot) {
  // Whatever this machine has: sound, or the reason there is none, never a silent "success" through the null back end.
  Instrument in;
  AudioOutput output;
  if (output.open(*in.host, *in.jam)) {
    EXPECT_TRUE(output.isOpen);
    output.close();
  } else {
    EXPECT_FALSE(output.isOpen);
    EXPECT_TRUE(output.lastError == "no output device could be opened" ||
                output.lastError == "the output device would not start")
        << output.lastError;
  }
}

TEST(AudioOutput, OneOutputHoldsTheDeviceAtATime) {
  Instrument a;
  Instrument b;
  AudioOutput second;
  {
    AudioOutput first;
    ASSERT_TRUE(first.open(*a.host, *a.jam, nullBackend));
    EXPECT_FALSE(second.open(*b.host, *b.jam, nullBackend));
    EXPECT_EQ(second.lastError, "the output device is already in use");
    // Its engine was left alone: the first output's callback never saw it.
    EXPECT_EQ(b.jam->scratch.size(), 0u);
  }  // the destructor closes the device
  EXPECT_TRUE(second.open(*b.host, *b.jam, nullBackend)) << second.lastError;
  second.close();
}

}  // namespace
}  // namespace tavi::tm
