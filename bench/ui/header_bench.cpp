// CPU time of the header with every block present at 960 px: menu, title,
// preset box with its buttons, undo and redo, status, caption buttons, page
// rail, the pill transport with tempo, swing and position, and a content
// row. Measured as a whole frame without GPU work; the empty frame beside it
// is the frame's own share.
#include <benchmark/benchmark.h>

#include "tests/ui/chrome_script.h"
#include "tests/ui/headless_ui.h"
#include "tests/ui/test_param.h"
#include "ui/header/header.h"

namespace {

using namespace tavi::ui;

constexpr float kWidth = 960.0f;

void BM_EmptyFrame(benchmark::State& state) {
  testing::HeadlessUi h(1.0f, ImVec2(kWidth, 940));
  for (auto _ : state) h.frame([] {});
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_FullHeaderAt960Pixels(benchmark::State& state) {
  testing::HeadlessUi h(1.0f, ImVec2(kWidth, 940));
  testing::RecordingControls controls;  // never called: nothing is clicked
  testing::RecordingParam tempo(testing::wholeRange("BPM", 40, 240), 120);
  testing::RecordingParam swing(testing::wholeRange("Swing", 50, 80), 58);
  static constexpr std::string_view pages[] = {"BENCH", "SAMPLES"};
  const ShortcutRow rows[] = {{"Ctrl+C", "Copy the selected hit or track"}};
  const ShortcutGroup groups[] = {{"Editing", rows}};
  HeaderItem open;
  open.section = MenuSection::Product;
  open.item = MenuItem("Open project...", 1, false, true, "");
  open.dialog = 1;
  const HeaderItem items[] = {open};

  HeaderOptions o;
  o.about = {"Tavimorra", "0.0.6", "https://example.org/manual", {}};
  HeaderDocument document;
  document.kind = 1;
  document.title = "Kit";
  document.name = "Late Night Warehouse Groove";
  document.dirty = true;
  document.showPreviousNext = document.showSave = document.browsable = true;
  o.document = document;
  o.undo = HeaderUndo{true, true, "tempo", "swing"};
  o.status.text = "Saved /home/me/kits/Late Night Warehouse Groove.kit.tavi";
  o.pageLabels = pages;
  o.transportState = TransportState{true, false, false, 5.25, 4, 4};
  o.tempo = &tempo;
  o.transportOptions.showRewind = o.transportOptions.showRecord = o.transportOptions.showLoop = true;
  o.transportOptions.showPosition = true;
  o.transportOptions.swing = &swing;
  o.transportOptions.spaceToggles = true;
  o.showTransport = true;
  o.reserveContentRow = true;
  o.items = items;
  o.shortcutGroups = groups;

  FrameInfo frame;
  frame.window = &controls;
  auto draw = [&] {
    h.frame([&] { benchmark::DoNotOptimize(drawHeader(frame, Rect{0, 0, kWidth, headerHeight(o)}, o)); });
  };
  for (int i = 0; i < 3; ++i) draw();
  for (auto _ : state) draw();
}
BENCHMARK(BM_FullHeaderAt960Pixels)->Unit(benchmark::kMicrosecond);

}  // namespace
