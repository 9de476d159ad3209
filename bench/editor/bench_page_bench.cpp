// The sound bench's cost: one frame of the whole bench page at 960 x 940
// with the demo's drum track and a hit selected (no refresh in the frame),
// and one refresh of that track, which renders its pictures, and of that the
// part that lists the hit's and body's presets.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/bench/panel_presets.h"
#include "editor/editor_view.h"
#include "engine/demo_project.h"
#include "engine/factory_sample_source.h"
#include "engine/factory_slots.h"
#include "tests/ui/headless_ui.h"

namespace {

struct Rig {
  Rig() {
    tavi::tm::useEmbeddedFactorySamples();
    host->project = tavi::tm::buildDemoProject();
    tavi::tm::loadFactorySamples(host->project, host->pool);
    host->publishSampleTable();
    view = std::make_unique<tavi::EditorView>(*host, nullptr, 0);
    view->setCurrentTrack(0);
    view->setCurrentStep(0);  // the demo's kick plays on the first hit
    view->benchController().refresh();
  }
  tavi::ui::testing::HeadlessUi ui;
  std::unique_ptr<tavi::EngineHost> host = std::make_unique<tavi::EngineHost>();
  std::unique_ptr<tavi::EditorView> view;
};

void BM_BenchPageFrame(benchmark::State& state) {
  Rig rig;
  tavi::ui::Rect page{20, 120, 920, 640};
  for (int i = 0; i < 3; ++i) rig.ui.frame([&] { rig.view->benchPage().draw(page); });  // fonts settle
  for (auto _ : state) rig.ui.frame([&] { rig.view->benchPage().draw(page); });
}
BENCHMARK(BM_BenchPageFrame)->Unit(benchmark::kMillisecond);

void BM_DrumRefresh(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) rig.view->benchController().refresh();
}
BENCHMARK(BM_DrumRefresh)->Unit(benchmark::kMillisecond);

void BM_HalfBrowserPresets(benchmark::State& state) {
  Rig rig;
  tavi::BenchController& bench = rig.view->benchController();
  tavi::AnatomyView& anatomy = rig.view->benchPage().anatomy;
  const tavi::tm::Sound sound = bench.effectiveSound(rig.host->project.part, 0);
  for (auto _ : state) {
    bench.buildPanelPresets(anatomy.browsers[0], sound, "exc1_type", tavi::kPanelGroupHits, "exc1_");
    bench.buildPanelPresets(anatomy.browsers[2], sound, "res_type", tavi::kPanelGroupBody, "exc1_");
  }
}
BENCHMARK(BM_HalfBrowserPresets)->Unit(benchmark::kMicrosecond);

}  // namespace
