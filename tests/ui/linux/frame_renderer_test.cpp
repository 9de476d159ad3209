#include "ui/linux/frame_renderer.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdio>
#include <string>

#include "tests/ui/window_grab.h"
#include "ui/context/ui_context.h"
#include "ui/draw/painters.h"
#include "ui/linux/gl_device.h"
#include "ui/linux/window_host.h"

namespace tavi::ui {
namespace {

using testing::Screenshot;

// What a frame of the editor has over the still layer: a card with its
// shadow and gradient, text, a light added to what is under it, and a
// marker that moves a step each time (a playhead).
class CardView : public View {
 public:
  void draw(const FrameInfo& frame) override {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const Rect& c = frame.content;
    const Rect card{c.x + 10.0f, c.y + 10.0f, c.w * 0.6f, c.h * 0.5f};
    drawShadow(dl, card, 0.8f, 2.0f);
    const GradientStop stops[] = {{0.0f, 0xFF3A4A2Au}, {1.0f, 0xFF1A2210u}};
    fillGradientRounded(dl, card, 8.0f * frame.scale, stops, 2);
    dl->AddText(ImVec2(card.x + 12.0f, card.y + 12.0f), IM_COL32(220, 230, 200, 255), "KICK / BASE 1/16");
    if (ImDrawCallback additive = context()->additiveCallback) dl->AddCallback(additive, nullptr);
    dl->AddCircleFilled(ImVec2(card.x + card.w - 30.0f, card.y + 30.0f), 14.0f, IM_COL32(250, 200, 90, 160));
    if (context()->additiveCallback != nullptr) dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
    const float x = card.x + 20.0f + static_cast<float>(step % 12) * 23.5f;
    dl->AddRectFilled(ImVec2(x, card.y + card.h - 40.0f), ImVec2(x + 9.5f, card.y + card.h - 12.0f),
                      IM_COL32(180, 240, 90, 255), 2.0f);
  }
  int step = 0;
};

// A window with its host, placed where the test's X server shows all of it.
struct HostedWindow {
  SDL_Window* window = nullptr;
  sdl::WindowHost host;

  HostedWindow(int w, int h) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("frame renderer test", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (window != nullptr && !host.init(window)) {
      SDL_DestroyWindow(window);
      window = nullptr;
    }
    settle();
  }
  ~HostedWindow() {
    host.shutdown();
    if (window != nullptr) SDL_DestroyWindow(window);
  }
  void settle() {
    for (int i = 0; i < 20; ++i) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) host.processEvent(event);
      SDL_Delay(5);
    }
  }
  // Draws the view once and reads back what the window shows.
  Screenshot frame(View& view, bool framed) {
    host.renderFrame(&view, nullptr, framed, 0);
    return testing::grabWindow(window);
  }
};

// Pixels that differ between the two pictures; both saved when any do.
int differing(const Screenshot& kept, const Screenshot& painted, const std::string& name) {
  if (kept.width != painted.width || kept.height != painted.height) return -1;
  int count = 0;
  for (std::size_t i = 0; i < kept.rgba.size(); i += 4)
    if (kept.rgba[i] != painted.rgba[i] || kept.rgba[i + 1] != painted.rgba[i + 1] || kept.rgba[i + 2] != painted.rgba[i + 2]) ++count;
  if (count != 0) {
    testing::saveScreenshot(kept, name + "_kept");
    testing::saveScreenshot(painted, name + "_painted");
  }
  return count;
}

// Frames drawn from kept layers and refilled only where they changed look,
// pixel for pixel, as frames painted whole, in every window and after the
// window's size or scale changes.
TEST(FrameRenderer, KeptFramesLookAsFramesPaintedWhole) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  struct Case {
    int w, h;
    float scale;
    bool framed, additive;
  };
  const Case cases[] = {
      {480, 360, 1.0f, true, true},    {480, 360, 1.0f, false, false}, {720, 540, 1.5f, true, false},
      {720, 540, 1.5f, false, true},   {960, 768, 1.0f, true, true},   {960, 768, 1.0f, true, false},
      {1366, 768, 1.5f, true, true},   {1366, 768, 1.5f, false, true},
  };
  for (const Case& c : cases) {
    char name[96];
    std::snprintf(name, sizeof name, "frame_renderer_%dx%d_at_%g%s%s", c.w, c.h, c.scale * 100.0f,
                  c.framed ? "_framed" : "", c.additive ? "_additive" : "");
    SCOPED_TRACE(name);
    HostedWindow w(c.w, c.h);
    ASSERT_NE(w.window, nullptr) << SDL_GetError();
    UiContext* ui = w.host.context();
    ui->setDisplayScale(c.scale);
    if (!c.additive) ui->additiveCallback = nullptr;
    CardView view;
    sdl::FrameRenderer& renderer = w.host.renderer();

    // The marker moves twice: each kept frame refills a small part of the
    // one before.
    w.frame(view, c.framed);
    view.step = 1;
    w.frame(view, c.framed);
    view.step = 2;
    const Screenshot kept = w.frame(view, c.framed);
    EXPECT_LT(renderer.filledPixels(), static_cast<std::int64_t>(c.w) * c.h / 4);
    renderer.keepFrames(false);
    EXPECT_EQ(differing(kept, w.frame(view, c.framed), name), 0);
    if (c.w == 960) testing::saveScreenshot(kept, name);

    // A new size, and then a new scale, as the first frame kept after each.
    renderer.keepFrames(true);
    w.frame(view, c.framed);
    SDL_SetWindowSize(w.window, c.w - 37, c.h - 21);
    w.settle();
    view.step = 3;
    const Screenshot resized = w.frame(view, c.framed);
    renderer.keepFrames(false);
    EXPECT_EQ(differing(resized, w.frame(view, c.framed), std::string(name) + "_resized"), 0);
    renderer.keepFrames(true);
    w.frame(view, c.framed);
    ui->setDisplayScale(c.scale == 1.0f ? 1.5f : 1.0f);
    const Screenshot rescaled = w.frame(view, c.framed);
    renderer.keepFrames(false);
    EXPECT_EQ(differing(rescaled, w.frame(view, c.framed), std::string(name) + "_rescaled"), 0);
  }
}

// A frame that draws as the last one shown is built and not shown; any
// change, a fill state the test harness turns on or off, or an uncovered
// window shows the next one.
TEST(FrameRenderer, OnlyFramesThatShowSomethingNewAreShown) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  HostedWindow w(480, 360);
  ASSERT_NE(w.window, nullptr) << SDL_GetError();
  CardView view;
  const sdl::FrameRenderer& renderer = w.host.renderer();
  const auto shownAfter = [&](auto&& change) {
    const std::uint64_t before = renderer.shownFrames();
    change();
    w.host.renderFrame(&view, nullptr, true, 0);
    return renderer.shownFrames() - before;
  };
  w.host.renderFrame(&view, nullptr, true, 0);
  EXPECT_EQ(shownAfter([] {}), 0u);
  EXPECT_EQ(shownAfter([&] { view.step = 5; }), 1u);
  EXPECT_EQ(shownAfter([] {}), 0u);
  EXPECT_EQ(shownAfter([&] { w.host.context()->setDisplayScale(1.25f); }), 1u);
  EXPECT_EQ(shownAfter([&] { w.host.renderer().showNext(); }), 1u);
  EXPECT_EQ(shownAfter([] {}), 0u);
  EXPECT_EQ(shownAfter([] { glEnable(GL_RASTERIZER_DISCARD); }), 1u);
  EXPECT_EQ(shownAfter([] {}), 0u);
  EXPECT_EQ(shownAfter([] { glDisable(GL_RASTERIZER_DISCARD); }), 1u);
  EXPECT_EQ(shownAfter([] {}), 0u);
}

}  // namespace
}  // namespace tavi::ui
