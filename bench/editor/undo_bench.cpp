// The cost of one undo snapshot and of one undo on the demo project, with the
// history at its cap, as every edit gesture and Ctrl+Z pays them.
#include <benchmark/benchmark.h>

#include "editor/editor_view.h"
#include "engine/factory/demo_project.h"

namespace {

struct Rig {
  Rig() {
    host->project = tavi::tm::buildDemoProject();
    for (int i = 0; i < 40; ++i) view.pushUndo();
  }
  std::unique_ptr<tavi::EngineHost> host = std::make_unique<tavi::EngineHost>();
  tavi::EditorView view{*host, nullptr, 0};
};

void BM_PushUndo(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.view.pushUndo();
    benchmark::DoNotOptimize(rig.view.undoHistory().back());
  }
}
BENCHMARK(BM_PushUndo);

// An undo posts the restored project to the engine; nothing takes it here,
// so each post also frees the one before, as a busy editor's would.
void BM_Undo(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    state.PauseTiming();
    if (rig.view.undoHistory().empty())
      for (int i = 0; i < 32; ++i) rig.view.redo();
    state.ResumeTiming();
    rig.view.undo();
  }
}
BENCHMARK(BM_Undo);

}  // namespace
