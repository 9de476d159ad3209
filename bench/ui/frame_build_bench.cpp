// CPU time to build one frame of a busy screen: the backdrop, 500 panel cards
// (shadow, gradient, outline) and 500 text labels at 960 x 940, from NewFrame
// to Render. No GPU work is included.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "tests/ui/headless_ui.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/painters.h"
#include "ui/draw/text.h"

namespace {

using tavi::ui::Rect;

constexpr int kPanels = 500;
constexpr int kLabels = 500;
constexpr float kWidth = 960.0f;
constexpr float kHeight = 940.0f;

void buildFrame(tavi::ui::testing::HeadlessUi& h, const char (*labels)[32]) {
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    tavi::ui::drawBackdrop(dl, Rect{0, 0, kWidth, kHeight});
    const tavi::ui::GradientStop stops[2] = {{0.0f, 0xF2202C19}, {1.0f, 0xF21A2214}};
    // 25 columns by 20 rows of cards, each 36 x 44 with a label below.
    for (int i = 0; i < kPanels; ++i) {
      Rect card{8.0f + (i % 25) * 38.0f, 8.0f + (i / 25) * 46.0f, 36.0f, 30.0f};
      tavi::ui::drawShadow(dl, card, 0.45f, 2.0f);
      tavi::ui::fillGradientRounded(dl, card, 8.0f, stops, 2);
      tavi::ui::strokeRect(dl, card, 0xFF2A3520, 8.0f, 1.0f);
    }
    for (int i = 0; i < kLabels; ++i) {
      Rect row{8.0f + (i % 25) * 38.0f, 40.0f + (i / 25) * 46.0f, 36.0f, 12.0f};
      tavi::ui::drawText(dl, row, labels[i], tavi::ui::TextRole::Small, 0xFFF0EED8, tavi::ui::Align::Centre);
    }
  });
}

void BM_FrameWithPanelsAndLabels(benchmark::State& state) {
  tavi::ui::testing::HeadlessUi h(1.0f, ImVec2(kWidth, kHeight));
  static char labels[kLabels][32];
  for (int i = 0; i < kLabels; ++i)
    std::snprintf(labels[i], sizeof(labels[i]), i % 3 ? "Kick %d" : "Long sample name %d", i);
  // Warm up: bake the glyphs and grow the draw list once.
  for (int i = 0; i < 3; ++i) buildFrame(h, labels);
  for (auto _ : state) buildFrame(h, labels);
  ImDrawData* data = ImGui::GetDrawData();
  state.counters["vertices"] = data->TotalVtxCount;
  state.counters["indices"] = data->TotalIdxCount;
}
BENCHMARK(BM_FrameWithPanelsAndLabels)->Unit(benchmark::kMillisecond);

}  // namespace
