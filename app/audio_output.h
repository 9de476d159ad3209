#pragma once

#include <miniaudio.h>

#include <span>
#include <string>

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

  bool isOpen = false;    // the device is initialised and started
  std::string lastError;  // why the last `open` failed
};

}  // namespace tavi::tm
