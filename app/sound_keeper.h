#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "app/audio_output.h"

namespace tavi {

struct EngineHost;

// Opens the audio output for the program. The program opens the system's
// device; tests pass one that fails or one on miniaudio's null back end.
using AudioOpener = std::function<bool(tm::AudioOutput&, EngineHost&, tm::FridayJam&)>;

// Keeps the program's sound going from the interface thread: notices when the
// output's device stops, says so in the editor's audio status, and while there
// is no sound opens the output again every two seconds and at each press of
// Play, over the same host and jam. Nothing it does waits on the audio thread
// beyond closing a device.
class SoundKeeper {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration retryPeriod = std::chrono::seconds(2);

  /// Watches `output` as `open` left it (sound, or its failure said in `status`).
  SoundKeeper(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam, AudioOpener open, std::string& status);
  SoundKeeper(const SoundKeeper&) = delete;
  SoundKeeper& operator=(const SoundKeeper&) = delete;

  /// Once per frame and idle tick; `playPressed` after a press of Play. True when
  /// the sound stopped or came back, so the window shows it.
  bool poll(bool playPressed, Clock::time_point now = Clock::now());

 private:
  tm::AudioOutput& output_;
  EngineHost& host_;
  tm::FridayJam& jam_;
  AudioOpener open_;
  std::string& status_;
  Clock::time_point nextTry_;
};

}  // namespace tavi
