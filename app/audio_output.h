#pragma once

#include <miniaudio.h>

#include <chrono>
#include <span>
#include <string>

#include "app/stall_watch.h"

namespace tavi {
struct EngineHost;
}

namespace tavi::tm {

struct FridayJam;

// The system's default playback device, stereo f32 at the device's own rate, running `audioCallback` over the engine
// host and the jam. The device and the callback state are process-wide: one output holds them at a time.
class AudioOutput {
 public:
  AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  /// Closes the device when open.
  ~AudioOutput();

  /// Opens and starts the default device on the system's sound back ends, preparing the engine, the samples and the jam
  /// first. True on success or when already open.
  bool open(tavi::EngineHost& host, FridayJam& jam);
  /// As `open`, trying only `backends`, in order.
  bool open(tavi::EngineHost& host, FridayJam& jam, std::span<const ma_backend> backends);
  /// Stops and releases the device; the callback never runs after this returns.
  void close();

  /// Whether the open device has stopped making sound: its back end stopped it or said so, or, running, it has asked
  /// for no audio for half a second (three seconds while it starts). Stays true until `close`. Interface thread, called regularly; false while closed.
  bool stopped(StallWatch::Clock::time_point now = StallWatch::Clock::now());
  /// The device while this output holds it, else null: for tests that stop it as a back end does.
  ma_device* device() const;

  bool isOpen = false;    // the device is initialised and started
  std::string lastError;  // why the last `open` failed

 private:
  StallWatch watch_{std::chrono::milliseconds(500), std::chrono::seconds(3)};
  bool stopped_ = false;
};

}  // namespace tavi::tm
