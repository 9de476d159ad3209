#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/audio_output.h"
#include "app/sound_keeper.h"
#include "editor/editor_view.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"
#include "ui/window/standalone_window.h"

namespace tavi {

/// Opens the system's default playback device.
bool openSystemAudio(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam);

/// Whether an argument after the program name is exactly "--friday-anytime".
bool hasFridayAnytime(int argc, const char* const* argv);

// Everything the program runs on, in the order it is built. The audio device
// is closed before anything it reads is destroyed, on every path.
struct Program {
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  /// Ends the sound: a try for a device still looking is waited for, then the device is closed.
  void closeAudio();

  std::unique_ptr<EngineHost> host;
  std::wstring documentPath;
  std::unique_ptr<tm::FridayJam> jam;
  tm::AudioOutput audio;
  std::unique_ptr<EditorView> view;
  std::unique_ptr<SoundKeeper> sound;  // polled by the view; opens `audio` again with the start-up's opener
};

/// Start-up up to the window: a fresh session with the factory samples, the
/// jam, the audio output (or, without sound, a published sample table and
/// the editor's audio status), the editor view and what keeps its sound going.
void startProgram(Program& program, int argc, const char* const* argv, const AudioOpener& openAudio);

/// How the program's window opens.
ui::StandaloneOptions programWindowOptions();

/// The whole program: start-up, the window until it is closed, shutdown.
/// Returns the window's exit code, or 1 after printing what went wrong.
int runProgram(int argc, const char* const* argv, const AudioOpener& openAudio);

}  // namespace tavi
