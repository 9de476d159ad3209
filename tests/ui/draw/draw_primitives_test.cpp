#include "ui/draw/draw_primitives.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/ui/headless_ui.h"
#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/painters.h"
#include "ui/draw/text.h"

// Counting allocator: every operator new of this test program and every
// allocation of Dear ImGui pass through here; counted only while armed.
// GCC cannot see that the replaced new and delete below pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> gArmed{false};
std::atomic<long> gAllocations{0};
int* volatile gKept = nullptr;
}  // namespace

namespace {
void* countedAlloc(std::size_t size) noexcept {
  if (gArmed) ++gAllocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* countedAllocOrThrow(std::size_t size) {
  if (void* p = countedAlloc(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every plain form is replaced, so no block crosses between this allocator and
// the runtime's own (sanitizers check that they match).
void* operator new(std::size_t size) { return countedAllocOrThrow(size); }
void* operator new[](std::size_t size) { return countedAllocOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tavi::ui {
namespace {

using testing::HeadlessUi;

// Draws into a fresh frame and reports what the calls added to the draw list.
struct Added {
  int vertices = 0;
  int indices = 0;
  std::vector<ImDrawVert> vtx;
  std::vector<ImDrawIdx> idx;
};

template <class Draw>
Added drawAndCount(HeadlessUi& h, Draw&& draw, bool antiAliased = true) {
  Added added;
  h.frame([&] {
    ImDrawList* dl = h.drawList();
    if (!antiAliased) dl->Flags &= ~(ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedLinesUseTex);
    int v0 = dl->VtxBuffer.Size, i0 = dl->IdxBuffer.Size;
    draw(dl);
    added.vertices = dl->VtxBuffer.Size - v0;
    added.indices = dl->IdxBuffer.Size - i0;
    added.vtx.assign(dl->VtxBuffer.Data + v0, dl->VtxBuffer.Data + dl->VtxBuffer.Size);
    added.idx.assign(dl->IdxBuffer.Data + i0, dl->IdxBuffer.Data + dl->IdxBuffer.Size);
  });
  return added;
}

TEST(DrawPrimitives, NothingIsDrawnForEmptyShapes) {
  HeadlessUi h;
  const ImVec2 one[1] = {{5, 5}};
  const ImVec2 tiny[3] = {{5, 5}, {5.0005f, 5}, {5.0005f, 5.0008f}};
  const float values[1] = {1};
  Added added = drawAndCount(h, [&](ImDrawList* dl) {
    for (float radius : {0.0f, -3.0f}) {
      strokeCircle(dl, ImVec2(10, 10), radius, 0xFFFFFFFF, 1);
      fillCircle(dl, ImVec2(10, 10), radius, 0xFFFFFFFF);
      glowDisc(dl, ImVec2(10, 10), radius, 0xFFFFFFFF, 0);
    }
    strokePolyline(dl, one, 0xFFFFFFFF, 1);
    dashedPolyline(dl, one, 0xFFFFFFFF, 1, 4, 2);
    dashedPolyline(dl, tiny, 0xFFFFFFFF, 1, 4, 2);  // every segment 0.001 px or shorter
    fillUnder(dl, one, 20, 0xFFFFFFFF);
    fillBetween(dl, one, one, 0xFFFFFFFF);
    minMaxColumns(dl, 0, 2, values, std::span<const float>(), 0xFFFFFFFF);
  });
  EXPECT_EQ(added.vertices, 0);
  EXPECT_EQ(added.indices, 0);
}

// Without anti-aliasing a line of thickness 1 is one quad whose edge
// midpoints are its end points (ImGui moves lines half a pixel onto pixel centres).
std::vector<std::pair<ImVec2, ImVec2>> linesOf(const Added& added) {
  std::vector<std::pair<ImVec2, ImVec2>> lines;
  for (std::size_t i = 0; i + 3 < added.vtx.size(); i += 4) {
    const ImDrawVert* v = &added.vtx[i];
    lines.push_back({ImVec2((v[0].pos.x + v[3].pos.x) / 2 - 0.5f, (v[0].pos.y + v[3].pos.y) / 2 - 0.5f),
                     ImVec2((v[1].pos.x + v[2].pos.x) / 2 - 0.5f, (v[1].pos.y + v[2].pos.y) / 2 - 0.5f)});
  }
  return lines;
}

TEST(DrawPrimitives, DashesCarryTheirPhaseAcrossVertices) {
  HeadlessUi h;
  // Dash 8, gap 4 along a 5 px leg and then a 20 px leg: the first dash turns
  // the corner with 3 px left.
  const ImVec2 corner[3] = {{0, 0}, {5, 0}, {5, 20}};
  Added added = drawAndCount(
      h, [&](ImDrawList* dl) { dashedPolyline(dl, corner, 0xFFFFFFFF, 1, 8, 4); }, false);
  struct Line {
    float x0, y0, x1, y1;
  };
  const Line expected[] = {{0, 0, 5, 0}, {5, 0, 5, 3}, {5, 7, 5, 15}, {5, 19, 5, 20}};
  auto lines = linesOf(added);
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(lines[i].first.x, expected[i].x0, 1e-3) << i;
    EXPECT_NEAR(lines[i].first.y, expected[i].y0, 1e-3) << i;
    EXPECT_NEAR(lines[i].second.x, expected[i].x1, 1e-3) << i;
    EXPECT_NEAR(lines[i].second.y, expected[i].y1, 1e-3) << i;
  }

  // At scale 2 the pattern doubles; dash and gap never drop below half a pixel.
  HeadlessUi twice(2.0f);
  const ImVec2 straight[2] = {{0, 0}, {48, 0}};
  auto doubled = linesOf(drawAndCount(
      twice, [&](ImDrawList* dl) { dashedLine(dl, straight[0], straight[1], 0xFFFFFFFF, 0.5f, 8, 4); }, false));
  ASSERT_EQ(doubled.size(), 2u);
  EXPECT_NEAR(doubled[1].first.x, 24, 1e-3);
  auto fine = linesOf(drawAndCount(
      h, [&](ImDrawList* dl) { dashedLine(dl, ImVec2(0, 0), ImVec2(3, 0), 0xFFFFFFFF, 1, 0, 0); }, false));
  EXPECT_EQ(fine.size(), 3u);  // 0.5 on, 0.5 off across 3 px
}

TEST(DrawPrimitives, BandsWriteTwoVerticesPerPointAndTwoTrianglesPerStep) {
  HeadlessUi h;
  const ImVec2 upper[4] = {{0, 10}, {10, 5}, {20, 8}, {30, 2}};
  const ImVec2 lower[3] = {{0, 30}, {10, 31}, {20, 32}};
  Added between = drawAndCount(h, [&](ImDrawList* dl) { fillBetween(dl, upper, lower, 0x80FF0000); });
  EXPECT_EQ(between.vertices, 6);  // the shorter list decides
  EXPECT_EQ(between.indices, 12);
  EXPECT_EQ(between.vtx[3].pos.y, 31.0f);
  EXPECT_EQ(between.vtx[0].col, toDrawColour(0x80FF0000));
  const ImDrawIdx firstQuad[6] = {0, 2, 3, 0, 3, 1};
  ImDrawIdx base = between.idx[0];
  for (int i = 0; i < 6; ++i) EXPECT_EQ(between.idx[i] - base, firstQuad[i]) << i;

  Added under = drawAndCount(h, [&](ImDrawList* dl) { fillUnder(dl, upper, 40, 0xFFFFFFFF); });
  EXPECT_EQ(under.vertices, 8);
  EXPECT_EQ(under.indices, 18);
  EXPECT_EQ(under.vtx[7].pos.x, 30.0f);
  EXPECT_EQ(under.vtx[7].pos.y, 40.0f);
}

TEST(DrawPrimitives, MinMaxColumnsAreAtLeastOnePixelTall) {
  HeadlessUi h;
  const float a[3] = {10, 20, 5};
  const float b[2] = {10, 12};
  Added added = drawAndCount(h, [&](ImDrawList* dl) { minMaxColumns(dl, 100, 2, a, b, 0xFFFFFFFF); });
  ASSERT_EQ(added.vertices, 8);  // two columns: the shorter list decides
  // Rectangle vertices run top-left, top-right, bottom-right, bottom-left.
  EXPECT_EQ(added.vtx[0].pos.x, 100.0f);
  EXPECT_EQ(added.vtx[0].pos.y, 9.5f);
  EXPECT_EQ(added.vtx[2].pos.y, 10.5f);
  EXPECT_EQ(added.vtx[4].pos.x, 102.0f);
  EXPECT_EQ(added.vtx[4].pos.y, 12.0f);
  EXPECT_EQ(added.vtx[6].pos.y, 20.0f);
}

TEST(DrawPrimitives, GlowDiscIsAFanFromCentreToRim) {
  HeadlessUi h;
  struct Case {
    float radius;
    int segments;
  };
  for (Case c : {Case{10, 24}, Case{50, 40}, Case{1000, 96}}) {
    Added added =
        drawAndCount(h, [&](ImDrawList* dl) { glowDisc(dl, ImVec2(0, 0), c.radius, 0xFFFFFFFF, 0x00FFFFFF); });
    EXPECT_EQ(added.vertices, c.segments + 1) << c.radius;
    EXPECT_EQ(added.indices, 3 * c.segments) << c.radius;
    EXPECT_EQ(added.vtx[0].col, 0xFFFFFFFFu);
    EXPECT_EQ(added.vtx[1].col, 0x00FFFFFFu);
    EXPECT_NEAR(added.vtx[1].pos.x, c.radius, 1e-3);
    EXPECT_EQ(added.idx.back() - added.idx[0], 1);  // the last triangle closes on the first rim vertex
  }
}

TEST(DrawPrimitives, RoundingAndThicknessFollowTheScale) {
  HeadlessUi one(1.0f), two(2.0f);
  auto outline = [](HeadlessUi& h) {
    ContextScope scope(h.ui);
    return drawAndCount(
        h,
        [](ImDrawList* dl) {
          strokeRect(dl, Rect{10, 10, 100, 50}, 0xFFFFFFFF, 0, 3);
        },
        false);
  };
  // A non-anti-aliased outline of thickness t puts its outer edge t / 2 outside the path.
  EXPECT_NEAR(outline(one).vtx[0].pos.y, 10.5f - 1.5f, 1e-3);
  EXPECT_NEAR(outline(two).vtx[0].pos.y, 10.5f - 3.0f, 1e-3);
}

TEST(DrawPrimitives, DrawingAFrameAllocatesNothingOnceTheBuffersHaveGrown) {
  HeadlessUi h;
  const ImVec2 points[5] = {{0, 0}, {40, 10}, {80, 5}, {120, 30}, {160, 0}};
  const float lows[4] = {1, 2, 3, 4}, highs[4] = {4, 6, 2, 9};
  const GradientStop stops[3] = {{0, 0xFF25331A}, {0.6f, 0xFF1A2214}, {1, 0xFF111111}};
  auto drawAll = [&](ImDrawList* dl) {
    drawBackdrop(dl, Rect{0, 0, 960, 940});
    drawFrameGlow(dl, Rect{0, 0, 960, 940});
    for (int i = 0; i < 20; ++i) {
      Rect card{20.0f + i * 40, 40, 36, 60};
      drawShadow(dl, card, 0.5f, 2);
      fillGradientRounded(dl, card, 8, stops, 3);
      strokeRect(dl, card, 0xFF2A3520, 8, 1);
      fillRect(dl, card, 0x80000000, 4);
      drawText(dl, card, "Kick drum", TextRole::Body, 0xFFF0EED8, Align::Centre);
      drawText(dl, card, "Bench", TextRole::Title, 0xFF8A8870, Align::Start);
    }
    strokeCircle(dl, ImVec2(300, 300), 20, 0xFFFFFFFF, 1.5f);
    fillCircle(dl, ImVec2(300, 300), 10, 0xFFFFFFFF);
    fillTriangle(dl, ImVec2(0, 0), ImVec2(10, 0), ImVec2(5, 8), 0xFFFFFFFF);
    strokePolyline(dl, points, 0xFFFFFFFF, 1.6f);
    dashedPolyline(dl, points, 0xFFFFFFFF, 1, 4, 3);
    dashedLine(dl, points[0], points[4], 0xFFFFFFFF, 1, 4, 3);
    fillUnder(dl, points, 50, 0x808DC63F);
    fillBetween(dl, points, points, 0x808DC63F);
    minMaxColumns(dl, 10, 2, lows, highs, 0xFF8DC63F);
    glowDisc(dl, ImVec2(400, 400), 30, 0xFFFFFFFF, 0);
    dropHighlight(dl, Rect{500, 500, 100, 40});
    drawPill(dl, Rect{600, 10, 200, 28});
  };
  // ImGui takes its memory through its own hooks; count those too.
  ImGuiMemAllocFunc previousAlloc;
  ImGuiMemFreeFunc previousFree;
  void* previousData;
  ImGui::GetAllocatorFunctions(&previousAlloc, &previousFree, &previousData);
  ImGui::SetAllocatorFunctions(
      [](std::size_t size, void*) -> void* {
        if (gArmed) ++gAllocations;
        return std::malloc(size);
      },
      [](void* p, void*) { std::free(p); });

  // The first frames grow the draw list and bake the glyphs.
  for (int frame = 0; frame < 3; ++frame) h.frame([&] { drawAll(h.drawList()); });
  long counted = -1;
  h.frame([&] {
    gAllocations = 0;
    gArmed = true;
    drawAll(h.drawList());
    gArmed = false;
    counted = gAllocations;
  });
  // The counter itself works: an allocation while armed is seen.
  gArmed = true;
  gKept = new int(1);
  delete gKept;
  ImGui::MemFree(ImGui::MemAlloc(8));
  gArmed = false;
  ImGui::SetAllocatorFunctions(previousAlloc, previousFree, previousData);
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(gAllocations, 2);
}

}  // namespace
}  // namespace tavi::ui
