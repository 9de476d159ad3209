#include "ui/linux/frame_renderer.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "tests/ui/test_window.h"
#include "ui/context/ui_context.h"
#include "ui/draw/painters.h"
#include "ui/linux/gl_device.h"
#include "ui/linux/window_host.h"

namespace tavi::ui {
namespace {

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
};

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
