/*
 * Builds the program's parts in dependency order, runs the window over them and shuts the sound
 * down before they are destroyed. The first device is opened during start-up, on the calling
 * thread; later tries go through the keeper, which the view polls by its `keepSound` hook.
 */
#include "app/program.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "engine/factory/embedded_assets.h"
#include "engine/factory/factory_slots.h"
#include "engine/factory/fresh_session.h"

namespace tavi {
namespace {

constexpr char kAnytimeSwitch[] = "--friday-anytime";

}  // namespace

bool openSystemAudio(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam) { return output.open(host, jam); }

bool hasFridayAnytime(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && std::strcmp(argv[i], kAnytimeSwitch) == 0) return true;
  return false;
}

Program::~Program() {
  // The device may still be playing an audition out of the view's buffers.
  closeAudio();
}

// The order matters: the hook refers to the keeper, so it goes first, and resetting the keeper
// waits for a running try, so `close` cannot race an opener. A second call finds nothing left to
// do, which lets the destructor repeat it.
void Program::closeAudio() {
  // A try runs on a thread of its own and may be opening `audio` right now.
  if (view) view->keepSound = nullptr;
  sound.reset();
  audio.close();
}

void startProgram(Program& program, int argc, const char* const* argv, const AudioOpener& openAudio) {
  program.host = std::make_unique<EngineHost>();
  EngineHost& host = *program.host;
  tm::startFreshSession(host.project, host.pool, program.documentPath);
  tm::loadFactorySamples(host.project, host.pool);
  program.jam = std::make_unique<tm::FridayJam>();
  // Set before the device opens, as the callback reads this byte once it runs.
  program.jam->anytime = hasFridayAnytime(argc, argv) ? 1 : 0;
  const bool sound = openAudio(program.audio, host, *program.jam);
  // Without sound the editor's sample views still need a table.
  if (!sound) host.publishSampleTable();
  program.view = std::make_unique<EditorView>(host, program.jam.get(), 0);
  // Built after the first open because its constructor reads `isOpen` and `lastError` to fill the
  // view's status.
  program.sound =
      std::make_unique<SoundKeeper>(program.audio, host, *program.jam, openAudio, program.view->audioStatus);
  program.view->keepSound = [&keeper = *program.sound](bool playPressed) { return keeper.poll(playPressed); };
}

ui::StandaloneOptions programWindowOptions() {
  ui::StandaloneOptions options;
  options.title = "Tavimorra";
  options.width = 960;
  options.height = 940;
  options.captionHeight = 36.0f;
  options.uiScale = 1.0f;
  const EmbeddedData logo = tm::findLogoAsset();
  options.icon = std::span<const unsigned char>(logo.data, logo.size);
  options.framed = true;
  return options;
}

int runProgram(int argc, const char* const* argv, const AudioOpener& openAudio) {
  Program program;
  startProgram(program, argc, argv, openAudio);
  try {
    const int code = ui::runStandalone(program.view.get(), programWindowOptions());
    // Audio ends while host, jam and view still exist.
    program.closeAudio();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavimorra: %s\n", e.what());
    program.closeAudio();
    return 1;
  }
}

}  // namespace tavi
