// CPU time to build one frame (NewFrame to Render, no GPU work) of the two
// heaviest widgets: a 10,000-row list scrolled to its middle, and a
// 10-minute stereo recording drawn fully zoomed out across 960 px.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/ui/headless_ui.h"
#include "ui/draw/text.h"
#include "ui/widgets/lists.h"
#include "ui/widgets/waveform_view.h"

namespace {

using tavi::ui::Rect;

constexpr float kWidth = 960.0f;
constexpr float kHeight = 940.0f;
constexpr int kRows = 10000;
constexpr double kRate = 48000.0;
constexpr std::size_t kTenMinutes = static_cast<std::size_t>(600 * kRate);

void BM_RowListOfTenThousandScrolledToTheMiddle(benchmark::State& state) {
  tavi::ui::testing::HeadlessUi h(1.0f, ImVec2(kWidth, kHeight));
  // Row 5003, the fourth from the top once the list is scrolled to row 5000, so the selected row
  // is among those in view.
  int selected = kRows / 2 + 3;
  int painted = 0;
  auto frame = [&] {
    h.frame([&] {
      // Restarted each frame, so the counter reports the last frame alone; about 47 rows fit the
      // height.
      painted = 0;
      // 100,000 px, half of 10,000 rows of 20 px. ImGui uses it for the next window begun and then
      // forgets it, so each frame sets it again.
      ImGui::SetNextWindowScroll(ImVec2(0.0f, 20.0f * kRows / 2));
      tavi::ui::rowList("rows", Rect{0, 0, kWidth, kHeight}, kRows, &selected, 20.0f,
                        [&](ImDrawList* dl, const tavi::ui::ListRow& row) {
                          ++painted;
                          char label[32];
                          std::snprintf(label, sizeof label, "Sample %d", row.index);
                          tavi::ui::drawText(dl, Rect{row.rect.x + 8, row.rect.y, row.rect.w - 16, row.rect.h}, label,
                                             tavi::ui::TextRole::Body, 0xFFF0EED8, tavi::ui::Align::Start);
                        });
    });
  };
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) frame();
  state.counters["rows painted"] = painted;
}
BENCHMARK(BM_RowListOfTenThousandScrolledToTheMiddle)->Unit(benchmark::kMicrosecond);

void BM_TenMinuteStereoWaveformAt960Pixels(benchmark::State& state) {
  std::vector<float> channels[2];
  for (int c = 0; c < 2; ++c) {
    channels[c].resize(kTenMinutes);
    // The phase restarts every 48,000 samples to keep the float argument small: the index reaches
    // 28.8 million, and past 2^24 a float skips whole numbers. The loudness climbs from 0.5 to
    // 0.95 in ten steps of 4,800 samples, then starts over.
    for (std::size_t i = 0; i < kTenMinutes; ++i)
      channels[c][i] = std::sin(static_cast<float>(i % 48000) * (0.01f + 0.003f * c)) *
                       (0.5f + 0.5f * static_cast<float>((i / 4800) % 10) / 10.0f);
  }
  // The peaks are made before the loop, so their construction is not timed.
  const tavi::ui::WaveformPeaks peaks[2] = {tavi::ui::WaveformPeaks(channels[0], kRate),
                                            tavi::ui::WaveformPeaks(channels[1], kRate)};
  tavi::ui::testing::HeadlessUi h(1.0f, ImVec2(kWidth, kHeight));
  // 600 seconds over 960 px puts 30,000 samples of each channel behind one pixel.
  tavi::ui::TimeAxis axis{0, 0.0f, 600.0f, 0.0f, kWidth};
  tavi::ui::WaveformStyle style;
  auto frame = [&] {
    h.frame([&] {
      for (int c = 0; c < 2; ++c)
        tavi::ui::drawWaveform(h.drawList(), Rect{0, 100.0f + 200.0f * c, kWidth, 180.0f}, axis, peaks[c], style);
    });
  };
  for (int i = 0; i < 3; ++i) frame();
  for (auto _ : state) frame();
  // ImGui keeps this data until the next NewFrame, so it describes the last frame drawn.
  state.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(BM_TenMinuteStereoWaveformAt960Pixels)->Unit(benchmark::kMicrosecond);

}  // namespace
