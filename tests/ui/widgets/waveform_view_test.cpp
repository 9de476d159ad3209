/*
 * Checks the mapping between time and pixels and the drawing of waveforms on top of it. The
 * drawing cases pass through drawn, which returns copies of the vertices added to the draw list,
 * and then judge their count and positions. The count tells the two ways of drawing apart: a line
 * through single samples when zoomed in, or one quad of four vertices per pixel column when
 * samples are dense. Heights are measured from the middle of the view at y = 150, with 50 px for
 * full scale.
 */
#include "ui/widgets/waveform_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/headless_ui.h"
#include "ui/draw/draw_primitives.h"

namespace tavi::ui {
namespace {

TEST(TimeAxis, MapsTimesAndPixelsBothWays) {
  // An axis is given as scale, first and last time, then first and last pixel; scale 1 is
  // logarithmic. In the third case 0.1 is one of the three decades from 0.01 to 10, so it falls on
  // a third of 300 px.
  struct Case {
    TimeAxis axis;
    float t;
    float unit;
    float x;  // pixel of t
  } cases[] = {
      {TimeAxis{0, 0.0f, 2.0f, 100.0f, 300.0f}, 0.5f, 0.25f, 150.0f},
      {TimeAxis{0, 0.0f, 2.0f, 300.0f, 100.0f}, 0.5f, 0.25f, 250.0f},  // mirrored
      {TimeAxis{1, 0.01f, 10.0f, 0.0f, 300.0f}, 0.1f, 1.0f / 3.0f, 100.0f},
      {TimeAxis{7, 0.0f, 4.0f, 0.0f, 400.0f}, 1.0f, 0.25f, 100.0f},  // unknown scale is linear
      {TimeAxis{0, 1.0f, 1.0f, 0.0f, 100.0f}, 3.0f, 0.0f, 0.0f},     // no time span
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.axis.unitOf(c.t), c.unit, 1e-5f);
    EXPECT_NEAR(c.axis.pixelOf(c.t), c.x, 1e-3f);
    // Without a time span the pixel no longer tells the time, so the way back is checked only for
    // the other cases.
    if (c.axis.t0 != c.axis.t1) {
      EXPECT_NEAR(c.axis.timeAt(c.x), c.t, 1e-5f);
    }
  }
  TimeAxis a{0, 0.0f, 2.0f, 100.0f, 300.0f};
  EXPECT_EQ(a.timeAt(-50.0f), 0.0f);  // limited to the axis range
  EXPECT_EQ(a.timeAt(900.0f), 2.0f);
  // No pixel width: the answer is the first time, with no division by zero.
  EXPECT_EQ((TimeAxis{0, 0.5f, 2.0f, 10.0f, 10.0f}).timeAt(40.0f), 0.5f);
  // A logarithm needs a positive time, so -1 is raised to 1e-12. The result is about -3.33, which
  // shows that unitOf does not limit itself to 0..1.
  EXPECT_NEAR((TimeAxis{1, 0.01f, 10.0f, 0, 300}).unitOf(-1.0f), std::log(1e-12f / 0.01f) / std::log(1000.0f), 1e-3f);
}

struct Drawn {
  std::vector<ImDrawVert> verts;
};

// Draws into a fresh draw list and returns what was added.
template <class Draw>
Drawn drawn(testing::HeadlessUi& h, Draw&& draw) {
  Drawn out;
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    int before = dl->VtxBuffer.Size;
    draw(dl);
    // Copied inside the frame, while the draw list still holds this frame's vertices.
    out.verts.assign(dl->VtxBuffer.Data + before, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
  });
  return out;
}

constexpr Rect kView{0, 100, 200, 100};

TEST(DrawWaveform, ZoomedInDrawsALineThroughTheSamples) {
  testing::HeadlessUi h;
  std::vector<float> s = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f};
  WaveformPeaks peaks(s, 10.0);  // one second over 200 px: 20 px a sample
  WaveformStyle style;
  TimeAxis axis{0, 0.0f, 1.0f, 0.0f, 200.0f};
  Drawn got = drawn(h, [&](ImDrawList* dl) { drawWaveform(dl, kView, axis, peaks, style); });
  std::vector<ImVec2> points;
  // Sample 3 is 1.0, so its point is (60, 100), on the top edge of the view.
  for (int i = 0; i < 10; ++i) points.emplace_back(20.0f * i, 150.0f - 50.0f * s[static_cast<std::size_t>(i)]);
  // The expected line goes through the same stroke function, so the comparison tests the points
  // and not how a line is turned into vertices.
  Drawn want = drawn(h, [&](ImDrawList* dl) { strokePolyline(dl, points, style.colour, 1.5f); });
  ASSERT_EQ(got.verts.size(), want.verts.size());
  for (std::size_t i = 0; i < got.verts.size(); ++i) {
    EXPECT_NEAR(got.verts[i].pos.x, want.verts[i].pos.x, 1e-3f);
    EXPECT_NEAR(got.verts[i].pos.y, want.verts[i].pos.y, 1e-3f);
  }
}

TEST(DrawWaveform, ZoomedOutDrawsOneColumnPerPixelWithinTheRect) {
  testing::HeadlessUi h;
  std::vector<float> s(48000);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] = 3.0f * std::sin(static_cast<float>(i) * 0.05f);  // beyond full scale
  s[0] = 0.0f;
  WaveformPeaks peaks(s, 48000.0);
  WaveformStyle style;
  // Peaks of 3 still reach 2.7 after this gain, so the limit to the rectangle is put to use.
  style.heightGain = 0.9f;
  TimeAxis axis{0, 0.0f, 1.0f, 0.0f, 200.0f};
  Drawn got = drawn(h, [&](ImDrawList* dl) { drawWaveform(dl, kView, axis, peaks, style); });
  EXPECT_EQ(got.verts.size(), 200u * 4u);  // one filled quad per pixel column
  for (const ImDrawVert& v : got.verts) {
    EXPECT_GE(v.pos.y, kView.y);  // loud samples sit flat on the edges
    EXPECT_LE(v.pos.y, kView.y + kView.h);
  }
}

TEST(DrawWaveform, LogAxisSparseAtOneEndStillDrawsColumnsOverTheDenseEnd) {
  testing::HeadlessUi h;
  std::vector<float> s(60 * 48000, 0.25f);
  WaveformPeaks peaks(s, 48000.0);
  // Near 0.1 ms a pixel holds under one sample; near a minute, thousands.
  TimeAxis axis{1, 1e-4f, 60.0f, 0.0f, 200.0f};
  Drawn got = drawn(h, [&](ImDrawList* dl) { drawWaveform(dl, kView, axis, peaks, WaveformStyle{}); });
  EXPECT_EQ(got.verts.size(), 200u * 4u);
}

TEST(DrawWaveform, BandModeAndEnvelopeStayInsideTheRect) {
  testing::HeadlessUi h;
  std::vector<float> s(20000, 0.5f);
  WaveformPeaks peaks(s, 10000.0);
  WaveformStyle style;
  style.mode = WaveformMode::Band;
  // The envelope receives the time in seconds and scales the height: 1 at the start, 0.5 after one
  // second.
  style.envelope = [](double t) { return static_cast<float>(1.0 - t / 2.0); };  // fades out over 2 s
  TimeAxis axis{0, 0.0f, 2.0f, 0.0f, 200.0f};
  Drawn got = drawn(h, [&](ImDrawList* dl) { drawWaveform(dl, kView, axis, peaks, style); });
  ASSERT_FALSE(got.verts.empty());
  // Smaller y is higher on screen, so each value starts at the opposite edge and moves towards
  // what it looks for.
  float highest = kView.y + kView.h, lowestAtEnd = kView.y;
  for (const ImDrawVert& v : got.verts) {
    highest = std::min(highest, v.pos.y);
    if (v.pos.x > 190.0f) lowestAtEnd = std::max(lowestAtEnd, v.pos.y);
  }
  EXPECT_NEAR(highest, 150.0f - 25.0f, 1.5f);  // 0.5 at full gain, plus the line's width
  // Past x = 190 the envelope is below 0.05, which leaves at most 0.5 * 0.05 * 50 = 1.25 px of
  // height.
  EXPECT_LT(lowestAtEnd, 155.0f);              // almost silent at the end
}

TEST(DrawWaveform, DrawsNothingForEmptyOrInvalidInput) {
  testing::HeadlessUi h;
  std::vector<float> s(1000, 0.5f);
  WaveformPeaks peaks(s, 1000.0);
  TimeAxis axis{0, 0.0f, 1.0f, 0.0f, 200.0f};
  WaveformStyle reversed;
  reversed.first = 600;
  reversed.end = 500;
  WaveformStyle stopped;
  stopped.rate = 0.0;
  WaveformStyle offscreen;
  // Moves the one second of sound outside the axis of 0 to 1 s.
  offscreen.timeOffset = 5.0;
  struct Case {
    // Null stands for the empty WaveformPeaks declared below.
    const WaveformPeaks* peaks;
    Rect r;
    const WaveformStyle* style;
  } cases[] = {{nullptr, kView, &reversed},
               {&peaks, kView, &stopped},
               {&peaks, Rect{0, 0, 0, 50}, &reversed},
               {&peaks, kView, &offscreen}};
  WaveformPeaks none;
  for (const Case& c : cases) {
    Drawn got = drawn(h, [&](ImDrawList* dl) { drawWaveform(dl, c.r, axis, c.peaks ? *c.peaks : none, *c.style); });
    EXPECT_TRUE(got.verts.empty());
  }
  Drawn rangeOnly = drawn(h, [&](ImDrawList* dl) { drawWaveform(dl, kView, axis, none, WaveformStyle{}); });
  EXPECT_TRUE(rangeOnly.verts.empty());
}

}  // namespace
}  // namespace tavi::ui
