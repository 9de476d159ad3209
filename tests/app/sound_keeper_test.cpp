// The program's sound kept going on miniaudio's null back end: a device
// stopped under the output, as a back end stops one it has lost, and a
// program that starts without any.
#include "app/sound_keeper.h"

#include <gtest/gtest.h>
#include <miniaudio.h>

#include <array>
#include <chrono>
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

// Waits for the engine's clock to pass `frames`, as seen from this thread.
bool waitForClock(const EngineHost& host, std::uint64_t frames) {
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (std::atomic_ref<const std::uint64_t>(host.engine.sampleClock).load() < frames) {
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
    ASSERT_TRUE(waitForClock(*in.host, 1));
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
    EXPECT_TRUE(keeper.poll(c.playPressed, retry));
    EXPECT_EQ(in.opens, 2);
    EXPECT_TRUE(in.output.isOpen);
    EXPECT_EQ(in.status, "");
    EXPECT_TRUE(waitForClock(*in.host, clockBefore + 4800)) << "the same host plays on";
    EXPECT_FALSE(keeper.poll(false));
    in.output.close();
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

  EXPECT_FALSE(keeper.poll(false, start + std::chrono::milliseconds(1500)));
  EXPECT_EQ(in.opens, 1);
  EXPECT_FALSE(keeper.poll(true, start + std::chrono::milliseconds(1600)));
  EXPECT_EQ(in.opens, 2) << "Play tries at once";
  EXPECT_FALSE(keeper.poll(false, start + std::chrono::milliseconds(3500)));
  EXPECT_EQ(in.opens, 2) << "two seconds after the last try";
  EXPECT_FALSE(keeper.poll(false, start + std::chrono::milliseconds(3700)));
  EXPECT_EQ(in.opens, 3);
  EXPECT_EQ(in.status, "No sound: no output device could be opened");

  in.deviceThere = true;  // headphones plugged in
  EXPECT_TRUE(keeper.poll(false, start + std::chrono::milliseconds(5800)));
  EXPECT_TRUE(in.output.isOpen);
  EXPECT_EQ(in.status, "");
  EXPECT_TRUE(waitForClock(*in.host, 4800));
}

}  // namespace
}  // namespace tavi
