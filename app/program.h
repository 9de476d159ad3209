#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/audio_output.h"
#include "editor/editor_view.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"
#include "ui/standalone_window.h"

namespace tavi {

// Opens the audio output for the program. The program opens the system's
// device; tests pass one that fails or one on miniaudio's null back end.
using AudioOpener = std::function<bool(tm::AudioOutput&, EngineHost&, tm::FridayJam&)>;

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

  std::unique_ptr<EngineHost> host;
  std::wstring documentPath;
  std::unique_ptr<tm::FridayJam> jam;
  tm::AudioOutput audio;
  std::unique_ptr<EditorView> view;
};

/// Start-up up to the window: a fresh session with the factory samples, the
/// jam, the audio output (or, without sound, a published sample table and
/// the editor's audio status) and the editor view.
void startProgram(Program& program, int argc, const char* const* argv, const AudioOpener& openAudio);

/// How the program's window opens.
ui::StandaloneOptions programWindowOptions();

/// The whole program: start-up, the window until it is closed, shutdown.
/// Returns the window's exit code, or 1 after printing what went wrong.
int runProgram(int argc, const char* const* argv, const AudioOpener& openAudio);

}  // namespace tavi
