// CPU time to build one 960 x 940 frame holding the drum anatomy view: three
// node graphs with eight ghosts each and LFO chips, the half browsers, the
// routing, the drive tile and THE DRUM, from NewFrame to Render. No GPU work
// is included. The wavetable body adds its two curves of 48 harmonics.
#include <benchmark/benchmark.h>

#include "tests/editor/bench/anatomy/anatomy_scene.h"
#include "tests/ui/headless_ui.h"

namespace {

using tavi::NodeGraph;

constexpr float kWidth = 960.0f;
constexpr float kHeight = 940.0f;
// The bench page gives the view about this much of the window.
constexpr tavi::ui::Rect kViewRect{30, 200, 900, 480};

void BM_AnatomyViewFrame(benchmark::State& state) {
  tavi::ui::testing::HeadlessUi h(1.0f, ImVec2(kWidth, kHeight));
  tavi::AnatomyView view;
  tavi::testing::AnatomyScene scene(view, static_cast<std::uint32_t>(state.range(0)));
  auto frame = [&] { h.frame([&] { scene.view.draw(kViewRect); }); };
  // Warm up: bake the glyphs and grow the draw list once.
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) frame();
  ImDrawData* data = ImGui::GetDrawData();
  state.counters["vertices"] = data->TotalVtxCount;
}
BENCHMARK(BM_AnatomyViewFrame)
    ->ArgName("body")
    ->Arg(NodeGraph::SineBody)
    ->Arg(NodeGraph::Modal)
    ->Arg(NodeGraph::Wavetable)
    ->Unit(benchmark::kMicrosecond);

// The empty frame alone, to take off the figures above.
void BM_EmptyFrame(benchmark::State& state) {
  tavi::ui::testing::HeadlessUi h(1.0f, ImVec2(kWidth, kHeight));
  for (auto _ : state) h.frame([] {});
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
