#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "app/audio_output.h"

namespace tavi {

struct EngineHost;

// Opens the audio output for the program. The program opens the system's
// device; tests pass one that fails or one on miniaudio's null back end.
using AudioOpener = std::function<bool(tm::AudioOutput&, EngineHost&, tm::FridayJam&)>;

// Keeps the program's sound going from the interface thread: notices when the
// output's device stops, says so in the editor's audio status, and while there
// is no sound looks for the device again every two seconds and at each press
// of Play, over the same host and jam. The looking (a sound server may take
// long to answer, or not answer at all) runs on a thread of its own, one try
// at a time; only starting a device that was found runs on the interface
// thread. Nothing it does waits on the audio thread beyond closing a device.
class SoundKeeper {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration retryPeriod = std::chrono::seconds(2);

  /// Watches `output` as `open` left it (sound, or its failure said in
  /// `status`). Later tries call `open` off the interface thread with the
  /// output's `startLater` set.
  SoundKeeper(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam, AudioOpener open, std::string& status);
  SoundKeeper(const SoundKeeper&) = delete;
  SoundKeeper& operator=(const SoundKeeper&) = delete;
  /// Waits for a try still looking and releases what it found.
  ~SoundKeeper();

  /// Once per frame and idle tick; `playPressed` after a press of Play. True when
  /// the sound stopped or came back, so the window shows it. Never waits for a try.
  bool poll(bool playPressed, Clock::time_point now = Clock::now());
  /// Whether a try is looking for a device.
  bool trying() const { return attempt_.valid(); }

 private:
  // What became of the running try: true when its device started.
  bool finishTry();

  tm::AudioOutput& output_;
  EngineHost& host_;
  tm::FridayJam& jam_;
  AudioOpener open_;
  std::string& status_;
  Clock::time_point nextTry_;
  std::future<bool> attempt_;  // the try on its own thread, while one runs
};

}  // namespace tavi
