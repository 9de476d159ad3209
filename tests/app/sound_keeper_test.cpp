// The program's sound kept going on miniaudio's null back end: a device
// stopped under the output, as a back end stops one it has lost, a program
// that starts without any, and a try that takes long to find one.
#include "app/sound_keeper.h"

#include <gtest/gtest.h>
#include <miniaudio.h>

#include <array>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "engine/edits/edit_command_apply.h"
#include "engine/factory/demo_project.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"

namespace tavi {
namespace {

using Clock = SoundKeeper::Clock;

constexpr std::array<ma_backend, 1> nullBackend = {ma_backend_null};

struct Instrument {
  Instrument() { host->project = tm::buildDemoProject(); }
  std::unique_ptr<EngineHost> host = std::make_unique<EngineHost>();
  std::unique_ptr<tm::FridayJam> jam = std::make_unique<tm::FridayJam>();
  tm::AudioOutput output;
  std::string status;
  int opens = 0;
  bool deviceThere = true;
  AudioOpener opener = [this](tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam) {
    ++opens;
    return output.open(host, jam, deviceThere ? std::span<const ma_backend>(nullBackend) : std::span<const ma_backend>());
  };
};

// Polls, as frames do, until the try that `poll` started has ended; whether a
// poll said the sound came back.
bool settle(SoundKeeper& keeper, Clock::time_point now) {
  bool changed = false;
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (keeper.trying() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    changed = keeper.poll(false, now) || changed;
  }
  return changed && !keeper.trying();
}

// Waits until the running device has served `blocks` more requests. What
// they did to the host is read once the device is closed.
bool waitForBlocks(std::uint32_t blocks) {
  const std::uint32_t from = tm::AudioOutput::requestsServed();
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (tm::AudioOutput::requestsServed() - from < blocks) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(SoundKeeper, ADeviceStoppedUnderTheOutputIsSaidAndOpenedAgain) {
  const char* lost = "No sound: the output device stopped";
  struct Case {
    const char* name;
    bool playPressed;  // the retry comes from Play, else from the clock
  };
  for (const Case c : {Case{"by the clock", false}, Case{"at Play", true}}) {
    SCOPED_TRACE(c.name);
    Instrument in;
    ASSERT_TRUE(in.opener(in.output, *in.host, *in.jam)) << in.output.lastError;
    SoundKeeper keeper(in.output, *in.host, *in.jam, in.opener, in.status);
    EXPECT_EQ(in.status, "");
    ASSERT_TRUE(waitForBlocks(1));
    EXPECT_FALSE(keeper.poll(false)) << "a running device is left alone";

    ma_device_stop(in.output.device());
    const Clock::time_point stoppedAt = Clock::now();
    EXPECT_TRUE(in.output.stopped(stoppedAt));
    EXPECT_TRUE(keeper.poll(false, stoppedAt));
    EXPECT_EQ(in.status, lost);
    EXPECT_FALSE(in.output.isOpen) << "closed at once";

    // While nothing plays the editor goes on: its edits fill the ring, a
    // whole project is handed over (an undo), and the edit after that finds
    // the ring full.
    tm::EditCommand tempo{};
    tempo.kind = tm::EditKind::Tempo;
    tempo.value = 90.0f;
    while (in.host->engine.queueCommand(tempo)) {
    }
    in.host->engine.postProjectSnapshot(new tm::Project(in.host->project), false);
    tempo.value = 97.0f;
    tm::applyEditCommand(in.host->project, tempo);
    EXPECT_FALSE(in.host->engine.queueCommand(tempo));

    EXPECT_FALSE(keeper.poll(false, stoppedAt + std::chrono::milliseconds(1900))) << "not tried yet";
    EXPECT_EQ(in.opens, 1);
    const std::uint64_t clockBefore = in.host->engine.sampleClock;
    const Clock::time_point retry = c.playPressed ? stoppedAt : stoppedAt + SoundKeeper::retryPeriod;
    EXPECT_FALSE(keeper.poll(c.playPressed, retry)) << "the try runs on its own thread";
    EXPECT_TRUE(keeper.trying());
    EXPECT_TRUE(settle(keeper, retry));
    EXPECT_EQ(in.opens, 2);
    EXPECT_TRUE(in.output.isOpen);
    EXPECT_EQ(in.status, "");
    EXPECT_TRUE(waitForBlocks(10));
    EXPECT_FALSE(keeper.poll(false));
    in.output.close();
    EXPECT_GE(in.host->engine.sampleClock, clockBefore + 4800) << "the same host plays on";
    EXPECT_EQ(in.host->engine.project.part.bpm, 97.0f) << "the editor's project, not what waited for the old device";
  }
}

TEST(SoundKeeper, WithoutADeviceItTriesEveryTwoSecondsAndAtPlay) {
  Instrument in;
  in.deviceThere = false;
  EXPECT_FALSE(in.opener(in.output, *in.host, *in.jam));
  const Clock::time_point start = Clock::now();
  SoundKeeper keeper(in.output, *in.host, *in.jam, in.opener, in.status);
  EXPECT_EQ(in.status, "No sound: no output device could be opened");

  const auto at = [start](int ms) { return start + std::chrono::milliseconds(ms); };
  EXPECT_FALSE(keeper.poll(false, at(1500)));
  EXPECT_FALSE(keeper.trying());
  EXPECT_EQ(in.opens, 1);
  EXPECT_FALSE(keeper.poll(true, at(1600)));
  EXPECT_FALSE(settle(keeper, at(1600)));
  EXPECT_EQ(in.opens, 2) << "Play tries at once";
  EXPECT_FALSE(keeper.poll(false, at(3500)));
  EXPECT_FALSE(keeper.trying()) << "two seconds after the last try";
  EXPECT_EQ(in.opens, 2);
  EXPECT_FALSE(keeper.poll(false, at(3700)));
  EXPECT_FALSE(settle(keeper, at(3700)));
  EXPECT_EQ(in.opens, 3);
  EXPECT_EQ(in.status, "No sound: no output device could be opened");

  in.deviceThere = true;  // headphones plugged in
  EXPECT_FALSE(keeper.poll(false, at(5800)));
  EXPECT_TRUE(settle(keeper, at(5800)));
  EXPECT_TRUE(in.output.isOpen);
  EXPECT_EQ(in.status, "");
  EXPECT_TRUE(waitForBlocks(10));
  in.output.close();
  EXPECT_GE(in.host->engine.sampleClock, 4800u);
}

// An opener that finds the device only when the test lets it, as a sound
// server that is slow to answer.
struct SlowOpener {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  AudioOpener opener() {
    return [released = released](tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam) {
      released.wait();
      return output.open(host, jam, nullBackend);
    };
  }
};

TEST(SoundKeeper, APollNeverWaitsForASlowTry) {
  Instrument in;
  in.deviceThere = false;
  EXPECT_FALSE(in.opener(in.output, *in.host, *in.jam));
  SlowOpener slow;
  SoundKeeper keeper(in.output, *in.host, *in.jam, slow.opener(), in.status);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(keeper.poll(true, start));
  ASSERT_TRUE(keeper.trying());
  for (int frame = 1; frame <= 5; ++frame) {
    // Play pressed again, and the clock past the next try: still the one try.
    EXPECT_FALSE(keeper.poll(frame % 2 == 0, start + frame * SoundKeeper::retryPeriod)) << "frame " << frame;
    EXPECT_TRUE(keeper.trying());
    EXPECT_FALSE(in.output.isOpen);
    EXPECT_EQ(in.status, "No sound: no output device could be opened");
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1)) << "the frames did not wait for the device";

  slow.release.set_value();
  EXPECT_TRUE(settle(keeper, start));
  EXPECT_TRUE(in.output.isOpen);
  EXPECT_EQ(in.status, "");
  EXPECT_TRUE(waitForBlocks(10));
  in.output.close();
  EXPECT_GE(in.host->engine.sampleClock, 4800u);
}

TEST(SoundKeeper, EndedDuringATryItWaitsAndReleasesWhatTheTryFound) {
  Instrument in;
  in.deviceThere = false;
  EXPECT_FALSE(in.opener(in.output, *in.host, *in.jam));
  SlowOpener slow;
  std::thread later;
  {
    SoundKeeper keeper(in.output, *in.host, *in.jam, slow.opener(), in.status);
    EXPECT_FALSE(keeper.poll(true));
    EXPECT_TRUE(keeper.trying());
    later = std::thread([&slow] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      slow.release.set_value();
    });
  }  // the keeper's end waits for the try, which finds the device meanwhile
  later.join();
  EXPECT_FALSE(in.output.isOpen);
  EXPECT_FALSE(in.output.waiting) << "the device found is released, not left initialised";
  EXPECT_EQ(in.host->engine.sampleClock, 0u) << "nothing played";
  // The shared device is free again.
  tm::AudioOutput other;
  EXPECT_TRUE(other.open(*in.host, *in.jam, nullBackend)) << other.lastError;
}

}  // namespace
}  // namespace tavi
