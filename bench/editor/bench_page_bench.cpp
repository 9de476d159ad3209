// The sound bench's cost: one frame of the whole bench page at 960 x 940
// with the demo's drum track and a hit selected (no refresh in the frame),
// the same with a second hit and two chain stages, one refresh of that
// track, which renders its pictures, and of that the part that lists the
// hit's and body's presets; and the refresh with all 16
// hits randomised (the base and eight pictures a hit: 129 renders), alone and
// as the frames of a knob dragged on that track. And the editor's whole frame
// in a 1366 x 768 window, where the fullest drum's page scrolls: at its top
// and scrolled half way, side by side.
#include <benchmark/benchmark.h>

#include <memory>

#include "editor/bench/controller/panel_presets.h"
#include "editor/editor_view.h"
#include "engine/factory/demo_project.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/factory/factory_slots.h"
#include "engine/param_catalogue.h"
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

// The drum at its fullest: a second hit (three graphs) and two chain stages.
void fillDrum(Rig& rig) {
  tavi::BenchPage& bench = rig.view->benchPage();
  bench.anatomy.onAddSecondHit();
  bench.chain.onAddStage(tavi::tm::chainstage::Drive);
  bench.chain.onAddStage(tavi::tm::chainstage::Filter);
  rig.view->benchController().refresh();
}

// The same frame with the drum at its fullest: a second hit (three graphs)
// and two chain stages, which the page makes room for.
void BM_TwoHitsTwoStagesFrame(benchmark::State& state) {
  Rig rig;
  tavi::BenchPage& bench = rig.view->benchPage();
  fillDrum(rig);
  tavi::ui::Rect page{20, 120, 920, 640};
  for (int i = 0; i < 3; ++i) rig.ui.frame([&] { bench.draw(page); });  // fonts settle
  for (auto _ : state) rig.ui.frame([&] { bench.draw(page); });
}
BENCHMARK(BM_TwoHitsTwoStagesFrame)->Unit(benchmark::kMillisecond);

// The editor's whole frame (header, page, macros strip) in a 1366 x 768
// window with the drum at its fullest, the page at its top (0) or scrolled
// half way (1): the scroll clips the page and hit-tests against the clip.
void BM_EditorFrame(benchmark::State& state) {
  Rig rig;
  fillDrum(rig);
  tavi::ui::FrameInfo info;
  info.viewport = {0, 0, 1366, 768};
  info.content = {25, 25, 1316, 718};
  const bool scrolled = state.range(0) != 0;
  const auto frame = [&] {
    rig.ui.frame([&] {
      info.time += 1.0 / 60;
      rig.view->draw(info);
    });
  };
  for (int i = 0; i < 3; ++i) frame();  // fonts settle
  tavi::PageScroll& scroll = rig.view->pageScroll();
  if (scrolled) scroll.offset = scroll.range / 2;
  frame();
  if (scrolled && scroll.offset <= 0.0f) state.SkipWithError("the page does not scroll");
  for (auto _ : state) frame();
  state.SetLabel(scrolled ? "scrolled" : "top");
}
BENCHMARK(BM_EditorFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
// Every hit of the drum track on, each with a randomisation of its own.
struct RandomisedRig : Rig {
  RandomisedRig() {
    tavi::tm::Part& part = host->project.part;
    tavi::tm::Track& track = part.tracks[0];
    const tavi::tm::MachineKind kind = part.sounds[static_cast<std::size_t>(track.soundIndex)].machine;
    const auto decay = static_cast<std::uint8_t>(tavi::tm::paramIndexById(kind, "res_decay"));
    for (tavi::tm::Step& step : track.steps) {
      step.on = 1;
      step.velocity = 100;
      step.rands[0] = {decay, 0.4f};
      step.randCount = 1;
    }
    view->setCurrentStep(-1);  // a knob then moves the sound every hit plays
    view->benchController().refresh();
  }
};

void BM_RandomisedDrumRefresh(benchmark::State& state) {
  RandomisedRig rig;
  for (auto _ : state) rig.view->benchController().refresh();
}
BENCHMARK(BM_RandomisedDrumRefresh)->Unit(benchmark::kMillisecond);

// One frame of a drag on the body graph's tone: the knob's edit as the graph
// reports it, the page's draw, and the frame's refresh with its share of the
// hits' pictures.
void BM_KnobDragFrame(benchmark::State& state) {
  RandomisedRig rig;
  tavi::ui::Rect page{20, 120, 920, 640};
  tavi::NodeGraph& graph = rig.view->benchPage().anatomy.graphs[2];
  const int tone = tavi::tm::paramIndexById(tavi::tm::MachineKind::Drum, "res_tone");
  const auto frame = [&](float value) {
    rig.ui.frame([&] {
      graph.onParamChanged(tone, value);
      rig.view->benchPage().draw(page);
      rig.view->benchController().flushRefresh();
    });
  };
  for (int i = 0; i < 3; ++i) frame(0.5f);  // fonts settle
  float value = 0.3f;
  for (auto _ : state) {
    value = value > 0.7f ? 0.3f : value + 0.01f;
    frame(value);
  }
}
BENCHMARK(BM_KnobDragFrame)->Unit(benchmark::kMillisecond);

}  // namespace
