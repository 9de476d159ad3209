// Pictures of the bench in the program's window, as the demo kit opens and
// with its first track turned into a sample and a granular sound: for the eye.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <string>

#include "editor/bench/controller/bench_controller.h"
#include "tests/editor/bench/bench_window.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;

EditorHarness::Where screenCell(int i) {
  return [i](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(i)); };
}

EditorHarness::Where trackRow(int i) {
  return [i](EditorHarness& e) { return testing::centreOf(page(e).trackRowRect(i)); };
}

// Over the hits panel's title, where no tooltip covers the picture.
ImVec2 away(EditorHarness& e) {
  const ui::Rect t = page(e).hitsTitleRow;
  return testing::pixel(ImVec2(t.x + t.w * 0.6f, t.y + t.h / 2));
}

// The first track's sound becomes another machine, as the samples page's assign does.
void becomes(EditorHarness& e, tm::MachineKind kind) {
  e.view().setCurrentTrack(0);
  tm::EditCommand machine;
  machine.kind = tm::EditKind::SoundMachine;
  machine.index = static_cast<std::uint32_t>(kind);
  e.view().applyEdit(machine);
  e.view().benchController().refresh();
}

TEST(BenchScreensWindow, TheDemoKitsDrumHitsAndTrackMenu) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness::Options o;
  o.frameSeconds = 0.1;
  EditorHarness h(o);
  h.host().running.store(0);
  BenchPage& p = page(h);
  bool drumDrawn = false, lockedDrawn = false, randomDrawn = false, menuOpen = false;
  h.wait(3).pointAt(away).shoot("bench_drum_track").then([&](EditorHarness&) {
    const AnatomyView& a = p.anatomy;
    drumDrawn = p.showAnatomy && !a.graphs[0].handles.empty() && !a.graphs[2].handles.empty() &&
                !a.graphs[0].peaks.samples.empty() && !a.graphs[2].peaks.samples.empty() && !a.drumPeaks.samples.empty();
  });
  // The snare: hit 13 is locked, hit 8 randomised.
  h.click(trackRow(1)).pause(0.6).click(screenCell(12)).pointAt(away).shoot("bench_locked_hit").then([&](EditorHarness& e) {
    lockedDrawn = e.view().currentStep() == 12 && !p.groove.stepPeaks[12].samples.empty();
  });
  h.pause(0.6).click(screenCell(7)).pointAt(away).shoot("bench_randomised_hit").then([&](EditorHarness& e) {
    randomDrawn = e.view().currentStep() == 7 && p.groove.stepVariations[7].size() == 8 &&
                  !p.anatomy.graphs[0].variations.empty();
  });
  h.pause(0.6).click(trackRow(2), SDL_BUTTON_RIGHT).shoot("bench_track_menu").then([&](EditorHarness& e) {
    menuOpen = ImGui::GetCurrentContext()->OpenPopupStack.Size > 0 && e.view().benchController().menuTrack == 2;
  });
  // A sample sound in the program's own window size, where the kit's six
  // track rows leave the sample panel little room.
  h.then([](EditorHarness& e) { becomes(e, tm::MachineKind::Sample); }).shoot("bench_sample_track_960x940");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_TRUE(drumDrawn) << "graphs with handles and previews, and the whole drum";
  EXPECT_TRUE(lockedDrawn);
  EXPECT_TRUE(randomDrawn) << "eight renders of the hit and the graphs' ghosts";
  EXPECT_TRUE(menuOpen);
}

// The sample panel's wave has room under its title row, and every lane at
// least the height it has when stacked.
bool hasRoom(const SamplerView& v) {
  const float s = ui::currentScale();
  return v.samplePanel.contentRect().h >= 32 * s && v.speed.frame.h >= 48 * s && v.amp.frame.h >= 56 * s &&
         (v.tone.frame.h >= 44 * s || v.grains.frame.h >= 44 * s);
}

TEST(BenchScreensWindow, SampleAndGranularTracks) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  // The program's own window, where the kit's six track rows, the drawer and
  // the velocity strip leave the sampler little room, and the same at 150 %.
  struct Window {
    const char* suffix;
    EditorHarness::Options options;
  };
  const Window windows[] = {
      {"", {}},
      {"_scale150", {.audio = testing::failingAudio, .args = {}, .scale = 1.5f, .width = 960, .height = 800}},
  };
  for (const Window& w : windows) {
    EditorHarness h(w.options);
    h.host().running.store(0);
    BenchPage& p = page(h);
    bool sampleDrawn = false, grainsDrawn = false;
    h.then([](EditorHarness& e) { becomes(e, tm::MachineKind::Sample); });
    h.wait(3).pointAt(away).shoot(std::string("bench_sample_track") + w.suffix).then([&](EditorHarness&) {
      sampleDrawn = p.showSampler && p.sampler.samplePanel.frames > 0 && hasRoom(p.sampler);
    });
    h.then([](EditorHarness& e) { becomes(e, tm::MachineKind::Granular); });
    h.wait(3).shoot(std::string("bench_granular_track") + w.suffix).then([&](EditorHarness&) {
      grainsDrawn = p.showSampler && p.sampler.samplePanel.mode == SampleView::Grains &&
                    p.sampler.samplePanel.frames > 0 && hasRoom(p.sampler);
    });
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.finished());
    EXPECT_TRUE(sampleDrawn) << w.suffix << ": a sample with room for its wave, and the lanes";
    EXPECT_TRUE(grainsDrawn) << w.suffix;
  }
}

}  // namespace
}  // namespace tavi
