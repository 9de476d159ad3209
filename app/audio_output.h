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
  /// Prepares the engine, the samples and the jam for the device that `open` found while `startLater` was set, and
  /// starts it. Interface thread. False with `lastError` set, the device released, when it would not start or when no
  /// device waits.
  bool start();
  /// Stops and releases the device, or the one waiting for `start`; the callback never runs after this returns.
  void close();

  /// Whether the open device has stopped making sound: its back end stopped it or said so, or, running, it has asked
  /// for no audio for half a second (three seconds while it starts). Stays true until `close`. Interface thread, called regularly; false while closed.
  bool stopped(StallWatch::Clock::time_point now = StallWatch::Clock::now());
  /// The device while this output holds it, else null: for tests that stop it as a back end does.
  ma_device* device() const;
  /// Requests the callback has served since the process started (it wraps); any thread may read it.
  static std::uint32_t requestsServed();

  bool isOpen = false;    // the device is initialised and started
  std::string lastError;  // why the last `open` failed
  // While set, `open` only finds and initialises a device, which may take long (a sound server that does not answer),
  // and touches neither the host nor the jam, so it may run on a thread of its own; `start` finishes it.
  bool startLater = false;
  bool waiting = false;  // a device found with `startLater` waits for `start`

 private:
  bool initDevice(std::span<const ma_backend> backends);
  bool startDevice(tavi::EngineHost& host, FridayJam& jam);

  tavi::EngineHost* waitingHost_ = nullptr;  // what the waiting device will play
  FridayJam* waitingJam_ = nullptr;
  StallWatch watch_{std::chrono::milliseconds(500), std::chrono::seconds(3)};
  bool stopped_ = false;
};

/// Keeps the system's ALSA library from printing to standard error each time it finds no device, as it does on every
/// try every two seconds while there is no sound. Nothing happens where the library is missing. Interface thread, before
/// any try that it should quieten runs.
void quietSystemAudioErrors();

}  // namespace tavi::tm
