#include "ui/draw/painters.h"

#include <gtest/gtest.h>

#include <vector>

#include "resources/ui/ui_resources.h"
#include "tests/ui/headless_ui.h"
#include "tests/ui/test_window.h"
#include "ui/colour.h"
#include "ui/context/png_image.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"

namespace tavi::ui {
namespace {

using testing::FramePixels;
using testing::HeadlessUi;
using testing::TestWindow;

void noOpCallback(const ImDrawList*, const ImDrawCmd*) {}

struct Drawn {
  std::vector<ImDrawVert> vtx;
  std::vector<ImDrawIdx> idx;
  std::vector<ImDrawCmd> cmds;
};

template <class Draw>
Drawn record(HeadlessUi& h, Draw&& draw) {
  Drawn out;
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    int v0 = dl->VtxBuffer.Size, i0 = dl->IdxBuffer.Size, c0 = dl->CmdBuffer.Size;
    draw(dl);
    out.vtx.assign(dl->VtxBuffer.Data + v0, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
    out.idx.assign(dl->IdxBuffer.Data + i0, dl->IdxBuffer.Data + dl->IdxBuffer.Size);
    out.cmds.assign(dl->CmdBuffer.Data + c0 - 1, dl->CmdBuffer.Data + dl->CmdBuffer.Size);
  });
  return out;
}

int alphaOf(ImU32 col) { return static_cast<int>(col >> IM_COL32_A_SHIFT) & 0xFF; }

TEST(Painters, FrameGlowIsOneMeshOfTwentyNineRingsFadingInwards) {
  HeadlessUi h;
  for (bool additive : {true, false}) {
    h.ui->additiveCallback = additive ? noOpCallback : nullptr;
    Drawn glow = record(h, [](ImDrawList* dl) { drawFrameGlow(dl, Rect{0, 0, 960, 940}); });
    ASSERT_EQ(glow.vtx.size(), 116u);
    ASSERT_EQ(glow.idx.size(), 672u);
    // The outer ring sits inside the 5 px frame band and carries the peak.
    EXPECT_EQ(glow.vtx[0].pos.x, 5.0f);
    EXPECT_EQ(glow.vtx[2].pos.x, 955.0f);
    EXPECT_EQ(alphaOf(glow.vtx[0].col), additive ? 51 : 61);
    EXPECT_EQ(glow.vtx[0].col & 0xFFFFFF, IM_COL32(216, 162, 81, 0));
    // The inner ring is 40 px deeper and clear.
    EXPECT_EQ(glow.vtx[112].pos.x, 45.0f);
    EXPECT_EQ(alphaOf(glow.vtx[112].col), 0);
    for (int ring = 1; ring < 29; ++ring)
      EXPECT_LE(alphaOf(glow.vtx[4 * ring].col), alphaOf(glow.vtx[4 * ring - 4].col));
    // Additive light is bracketed by the blend switch and the reset.
    int callbacks = 0;
    for (const ImDrawCmd& cmd : glow.cmds) {
      if (cmd.UserCallback == noOpCallback) ++callbacks;
      if (cmd.UserCallback == ImDrawCallback_ResetRenderState) ++callbacks;
    }
    EXPECT_EQ(callbacks, additive ? 2 : 0);
  }
  // Glow depth is at most 0.45 of the inner size.
  h.ui->additiveCallback = nullptr;
  Drawn small = record(h, [](ImDrawList* dl) { drawFrameGlow(dl, Rect{0, 0, 60, 30}); });
  EXPECT_NEAR(small.vtx[112].pos.y - small.vtx[0].pos.y, 20 * 0.45f, 1e-4);
  Drawn none = record(h, [](ImDrawList* dl) { drawFrameGlow(dl, Rect{0, 0, 0, 30}); });
  EXPECT_TRUE(none.vtx.empty());
}

TEST(Painters, BackdropTilesTheSkinFromTheTopLeftCorner) {
  HeadlessUi h;
  struct Case {
    Rect r;
    std::size_t tiles;
  };
  for (Case c :
       {Case{{0, 0, 100, 100}, 4}, Case{{10, 10, 76, 76}, 1}, Case{{0, 0, 77, 10}, 2}, Case{{0, 0, 0, 50}, 0}}) {
    Drawn d = record(h, [&](ImDrawList* dl) { drawBackdrop(dl, c.r); });
    ASSERT_EQ(d.vtx.size(), 4 + 4 * c.tiles) << c.r.w << "x" << c.r.h;  // the fill, then the tiles
    if (c.tiles > 0) {
      EXPECT_EQ(d.vtx[4].pos.x, c.r.x);
      EXPECT_EQ(d.vtx[6].pos.x, c.r.x + 76);
    }
  }
  HeadlessUi twice(2.0f);
  Drawn big = record(twice, [](ImDrawList* dl) { drawBackdrop(dl, Rect{0, 0, 160, 100}); });
  EXPECT_EQ(big.vtx.size(), 4u + 4 * 2);
}

TEST(Painters, FrameEdgeCoversTheOuterBand) {
  HeadlessUi h;
  Drawn edge = record(h, [](ImDrawList* dl) { drawFrameEdge(dl, Rect{0, 0, 200, 100}); });
  ASSERT_EQ(edge.vtx.size(), 16u);
  EXPECT_EQ(edge.vtx[2].pos.y, 5.0f);     // top band
  EXPECT_EQ(edge.vtx[4].pos.y, 95.0f);    // bottom band starts 5 px from the bottom
  EXPECT_EQ(edge.vtx[14].pos.x, 200.0f);  // right band reaches the edge
  Drawn thin = record(h, [](ImDrawList* dl) { drawFrameEdge(dl, Rect{0, 0, 200, 6}); });
  EXPECT_EQ(thin.vtx[2].pos.y, 3.0f);  // never more than half the rectangle
}

TEST(Painters, ShadowOpacityClampsAndEmptyCellsAreSkipped) {
  HeadlessUi h;
  struct Case {
    float opacity;
    int alpha;
  };
  for (Case c : {Case{2, 255}, Case{-1, 0}, Case{0.5f, 128}}) {
    Drawn d = record(h, [&](ImDrawList* dl) { drawShadow(dl, Rect{50, 50, 100, 60}, c.opacity, 4); });
    if (c.alpha == 0) {
      EXPECT_TRUE(d.vtx.empty());  // ImGui drops fully transparent images
      continue;
    }
    ASSERT_EQ(d.vtx.size(), 36u);
    EXPECT_EQ(alphaOf(d.vtx[0].col), c.alpha);
    EXPECT_EQ(d.vtx[0].pos.x, 38.0f);  // grown by 12 px
    EXPECT_EQ(d.vtx[0].pos.y, 42.0f);  // and moved down by 4
  }
  // A zero-width card leaves the shadow's middle column empty.
  Drawn narrow = record(h, [](ImDrawList* dl) { drawShadow(dl, Rect{50, 50, 0, 60}, 1, 0); });
  EXPECT_EQ(narrow.vtx.size(), 24u);
}

TEST(Painters, GradientRowsFollowTheStopsAndTheCorners) {
  HeadlessUi h;
  const GradientStop plain[2] = {{0, 0xFF102030}, {1, 0xFF405060}};
  Drawn flat = record(h, [&](ImDrawList* dl) { fillGradientRounded(dl, Rect{0, 0, 40, 20}, 0, plain, 2); });
  ASSERT_EQ(flat.vtx.size(), 4u);
  ASSERT_EQ(flat.idx.size(), 6u);
  EXPECT_EQ(flat.vtx[0].col, toDrawColour(0xFF102030));
  EXPECT_EQ(flat.vtx[3].col, toDrawColour(0xFF405060));

  Drawn round = record(h, [&](ImDrawList* dl) { fillGradientRounded(dl, Rect{0, 0, 40, 20}, 100, plain, 2); });
  EXPECT_EQ(round.vtx[0].pos.x, 10.0f);  // radius clamped to half the smaller side: the top row is inset fully
  EXPECT_EQ(round.vtx[1].pos.x, 30.0f);
  for (std::size_t i = 2; i < round.vtx.size(); i += 2)
    ASSERT_GE(round.vtx[i].pos.y - round.vtx[i - 2].pos.y, 0.01f) << "rows sorted and merged";

  // Two stops at one position: a hard edge.
  const GradientStop hard[2] = {{0.5f, 0xFFFF0000}, {0.5f, 0xFF0000FF}};
  Drawn edge = record(h, [&](ImDrawList* dl) { fillGradientRounded(dl, Rect{0, 0, 40, 20}, 0, hard, 2); });
  ASSERT_EQ(edge.vtx.size(), 6u);
  EXPECT_EQ(edge.vtx[0].col, toDrawColour(0xFFFF0000));  // above the edge
  EXPECT_EQ(edge.vtx[2].col, toDrawColour(0xFFFF0000));  // at it
  EXPECT_EQ(edge.vtx[4].col, toDrawColour(0xFF0000FF));  // below it

  Drawn nothing = record(h, [&](ImDrawList* dl) { fillGradientRounded(dl, Rect{0, 0, 40, 20}, 4, plain, 0); });
  EXPECT_TRUE(nothing.vtx.empty());
  EXPECT_EQ(accentOutline(), 0x8C5A8A1Au);
}

// ---------------------------------------------------------------------------
// Rendered, read back from a window

TEST(PaintersWindow, BackdropShowsTheSkinTile) {
  TestWindow window(240, 180);
  TAVI_REQUIRE_WINDOW(window);
  FramePixels frame = window.render([](ImDrawList* dl) { drawBackdrop(dl, Rect{0, 0, 240, 180}); });
  EmbeddedData png = uiSkinPng();
  PngImage skin(png.data, png.size);
  ASSERT_NE(skin.pixels(), nullptr);
  int off = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 240; ++x) {
      const unsigned char* got = frame.at(x, y);
      const unsigned char* want = skin.pixels() + ((y % 76) * 76 + x % 76) * 4;
      for (int c = 0; c < 3; ++c) off += std::abs(got[c] - want[c]) > 2;
    }
  EXPECT_EQ(off, 0);
  testing::savePngOnFailure(frame, "painters_backdrop");
}

TEST(PaintersWindow, FrameGlowAddsLightAndBlendingReturnsAfterIt) {
  TestWindow window(300, 200);
  TAVI_REQUIRE_WINDOW(window);
  const std::uint32_t light = 0xFFC8C8C8;
  auto scene = [&](ImDrawList* dl) {
    fillRect(dl, Rect{0, 0, 300, 200}, light, 0);
    drawFrameGlow(dl, Rect{0, 0, 300, 200});
    fillRect(dl, Rect{100, 80, 100, 40}, 0x80000000, 0);  // half-transparent black, after the glow
  };
  FramePixels added = window.render(scene);
  // Just inside the frame band the glow is strongest: every channel grows.
  const unsigned char* rim = added.at(150, 6);
  EXPECT_GT(rim[0], 0xC8 + 30);
  EXPECT_GT(rim[1], 0xC8 + 20);
  EXPECT_GT(rim[2], 0xC8 + 8);
  // Far from the frame there is no light.
  EXPECT_NEAR(added.at(150, 60)[1], 0xC8, 1);
  // Normal blending is back for what follows: black at half alpha halves the light.
  EXPECT_NEAR(added.at(150, 100)[1], 0xC8 / 2, 3);
  testing::savePngOnFailure(added, "painters_glow_additive");

  // Without the additive switch the same light is blended: warmer but not brighter.
  window.ui()->additiveCallback = nullptr;
  FramePixels blended = window.render(scene);
  EXPECT_LT(blended.at(150, 6)[1], 0xC8);
  EXPECT_LT(blended.at(150, 6)[2], 0xC8);
  testing::savePngOnFailure(blended, "painters_glow_blended");
}

}  // namespace
}  // namespace tavi::ui
