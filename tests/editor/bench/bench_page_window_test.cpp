// The whole bench page in the program's window with a busy groove and every
// chain stage, at both interface sizes, for the eye.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "tests/editor/bench/bench_window.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;

constexpr int kFrames = 1500;

// Drum-like renders: a pitched, decaying body with a little click on top.
struct Renders {
  std::array<std::vector<float>, 16> steps;
  std::vector<std::vector<float>> variations;
  std::vector<float> base;

  static std::vector<float> hit(float cycles, float decay, float click) {
    std::vector<float> out(kFrames);
    for (int n = 0; n < kFrames; ++n) {
      const float t = static_cast<float>(n) / kFrames;
      const float body = std::sin(2.0f * std::numbers::pi_v<float> * cycles * t * (1.0f - 0.4f * t));
      const float noise = std::sin(static_cast<float>(n) * 12.9898f) * std::exp(-t * 60.0f) * click;
      out[n] = (body + noise) * std::exp(-t * decay);
    }
    return out;
  }

  Renders() : base(hit(9.0f, 7.0f, 0.3f)) {
    for (int i = 0; i < 16; ++i) steps[i] = hit(7.0f + (i % 5), 5.0f + (i % 4) * 2.0f, 0.2f + 0.1f * (i % 3));
    for (int v = 0; v < 3; ++v) variations.push_back(hit(8.0f + v, 6.0f + v, 0.4f));
  }
};

void dress(BenchPage& p, const Renders& renders) {
  p.hitsTitle = "Kick / hit 5";
  p.rateLabel = "1/16";
  p.currentTrack = 0;
  const char* names[] = {"Kick", "Snare", "Closed hat", "Open hat with a long name", "Low tom", "Clap"};
  p.trackRows.clear();
  for (int t = 0; t < 6; ++t) {
    TrackRow row;
    row.label = names[t];
    for (int k = 0; k < 16; ++k) row.steps[k] = (k * (t + 3) + t) % (t + 2) == 0;
    row.muted = t == 3;
    row.choke = t == 2 || t == 3 ? 0 : -1;
    p.trackRows.push_back(row);
  }

  GrooveView& g = p.groove;
  g.loopLength = 12;
  g.selectedStep = 4;
  g.playingStep = 6;
  g.basePeaks = ui::WaveformPeaks(renders.base, 1.0);
  for (int i : {0, 2, 4, 6, 8, 10, 11, 12, 14}) {
    g.cells[i].on = 1;
    g.cells[i].level = 0.55f + 0.05f * (i % 9);
    g.setStepPreview(i, renders.steps[i].data(), kFrames);
  }
  g.stepPeaks[11] = {};  // no preview yet: the base sound shows
  g.cells[2].micro = 0.3f;
  g.cells[10].micro = -0.25f;
  g.cells[4].retrigCount = 4;
  g.cells[4].locked = 1;
  g.cells[8].retrigCount = 6;
  g.cells[8].retrigRate = 12;
  g.cells[8].retrigCurve = 127;
  g.cells[12].retrigCount = 3;
  g.cells[12].retrigRate = 16;
  g.cells[12].retrigCurve = -128;
  g.cells[10].locked = 1;
  g.cells[6].breathes = 1;
  g.setStepVariations(6, renders.variations);
  g.cells[14].on = 0;
  g.cells[14].silent = 1;

  ChainView& c = p.chain;
  c.present.fill(true);
  c.transient.strike = 0.6f;
  c.transient.body = -0.3f;
  c.amp.attack = 0.004f;
  c.amp.hold = 0.03f;
  c.amp.decay = 0.25f;
  c.drive.drive = 3.0f;
  c.drive.shape = 1;
  c.drive.crush = 6.0f;
  c.drive.rate = 0.15f;
  c.filter.filters[0] = {900.0f, 0.5f, 0};
  c.filter.filters[1] = {150.0f, 0.2f, 1};
  c.room.size = 0.55f;
  c.room.mix = 0.45f;
  c.room.damp = 0.35f;
}

TEST(BenchPageWindow, ABusyPageAtBothSizes) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  const Renders renders;
  struct Size {
    EditorHarness::Options options;
    const char* shot;
  };
  const Size sizes[] = {{{}, "bench_page_busy"},
                        {{.audio = testing::failingAudio, .args = {}, .scale = 1.5f, .width = 640, .height = 760},
                         "bench_page_busy_scale150"}};
  for (const Size& size : sizes) {
    EditorHarness h(size.options);
    // Stopped, so that the frame leaves the playing step as dressed.
    h.host().running.store(0);
    // After the first frame, whose refresh fills the page from the project.
    h.then([&](EditorHarness& e) { dress(page(e), renders); });
    // The pointer over a retrigged hit shows its rate chip beside the selected one's.
    h.wait(3).pointAt([](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(8)); });
    // Forget where the main view and the drawer last drew: the frames below
    // write their rectangles again only if they draw.
    h.then([](EditorHarness& e) {
      page(e).anatomy.rect = {};
      for (int i = 0; i < page(e).drawer.rowCount(); ++i) page(e).drawer.faders[i].rect = {};
    });
    h.wait(2);
    h.shoot(size.shot);
    EXPECT_EQ(h.run(), 0);
    ASSERT_TRUE(h.finished());
    const BenchPage& p = page(h);
    EXPECT_GT(p.chainRow.h, 0.0f);
    EXPECT_GT(p.hitsContent.h, 0.0f);
    EXPECT_GT(p.chain.room.rect.w, 0.0f) << size.shot << ": the fifth tile still has room";
    // A region the page leaves without height is not drawn at all: it would
    // spill over the regions served before it.
    if (p.mainView.h <= 0.0f) {
      EXPECT_EQ(p.anatomy.rect.w, 0.0f) << size.shot;
    }
    for (int i = 0; i < p.drawer.rowCount() && p.drawerArea.h <= 0.0f; ++i) {
      EXPECT_EQ(p.drawer.faders[i].rect.w, 0.0f) << size.shot << " drawer row " << i;
    }
  }
}

}  // namespace
}  // namespace tavi
