// The program as a user starts it, in a fresh process under an X server:
// from the process start to the end of the first frame, and the peak resident
// memory after ten seconds of the demo groove playing (on miniaudio's null
// back end, which runs the engine at the device's pace). Run once per process:
//   xvfb-run -a build/release/bench/app/app_startup_bench
#include <benchmark/benchmark.h>
#include <miniaudio.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <optional>

#include "app/program.h"
#include "engine/factory/factory_sample_source.h"

namespace {

using Clock = std::chrono::steady_clock;

// As early in the process as static initialisation allows.
const Clock::time_point kProcessStart = Clock::now();

bool nullBackend(tavi::tm::AudioOutput& output, tavi::EngineHost& host, tavi::tm::FridayJam& jam) {
  static constexpr std::array<ma_backend, 1> kNull = {ma_backend_null};
  return output.open(host, jam, kNull);
}

// Draws the editor; notes when the first frame ended and closes the window
// after `seconds`.
class TimedView : public tavi::ui::View {
 public:
  TimedView(tavi::EditorView& editor, double seconds) : editor_(editor), seconds_(seconds) {}
  void draw(const tavi::ui::FrameInfo& frame) override {
    editor_.draw(frame);
    if (!firstFrameEnd) firstFrameEnd = Clock::now();
    if (frame.time >= seconds_) frame.window->close();
  }
  std::optional<Clock::time_point> firstFrameEnd;

 private:
  tavi::EditorView& editor_;
  double seconds_;
};

void BM_StartUpAndTenSecondsOfTheDemo(benchmark::State& state) {
  for (auto _ : state) {
    tavi::tm::useEmbeddedFactorySamples();
    tavi::Program program;
    const char* argv[] = {"tavimorra"};
    tavi::startProgram(program, 1, argv, nullBackend);
    TimedView view(*program.view, 10.0);
    tavi::ui::runStandalone(&view, tavi::programWindowOptions());
    program.audio.close();
    if (!view.firstFrameEnd) {
      state.SkipWithError("no frame was drawn");
      break;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["first_frame_ms"] =
        std::chrono::duration<double, std::milli>(*view.firstFrameEnd - kProcessStart).count();
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_StartUpAndTenSecondsOfTheDemo)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
