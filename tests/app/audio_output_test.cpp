// The output opened for real: on miniaudio's null back end, which runs the device thread without sound hardware, and on
// back ends that cannot open.
#include "app/audio_output.h"

#include <gtest/gtest.h>

#include <chrono>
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

TEST(AudioOutput, NullBackendRunsTheCallbackOverTheEngineAndTheJam) {
  Instrument in;
  AudioOutput output;
  ASSERT_TRUE(output.open(*in.host, *in.jam, nullBackend)) << output.lastError;
  EXPECT_TRUE(output.isOpen);
  EXPECT_TRUE(output.open(*in.host, *in.jam,
                          nullBackend));  // already open: nothing happens
  EXPECT_TRUE(waitForSteps(*in.host, 2));
  output.close();
  EXPECT_FALSE(output.isOpen);

  // The device has stopped: what the audio thread did can be read now.
  EXPECT_GT(in.host->sampleRate, 0.0);
  EXPECT_EQ(in.host->engine.sampleRate, in.host->sampleRate);
  EXPECT_GT(in.host->engine.sampleClock, 0u);
  EXPECT_EQ(in.jam->sampleRate, in.host->sampleRate);
  EXPECT_EQ(in.jam->scratch.size(), 512u);
  EXPECT_GT(in.jam->stepIndex, 0u);
  // The null device runs 48 kHz in three periods of 480 frames.
  EXPECT_DOUBLE_EQ(in.host->outputLatencyMs, 30.0);
  EXPECT_NE(in.host->engine.sampleTable.load(), nullptr);
  EXPECT_TRUE(output.lastError.empty());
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
