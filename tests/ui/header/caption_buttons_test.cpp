#include "ui/header/caption_buttons.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/ui/chrome_script.h"
#include "ui/window/standalone_window.h"

namespace tavi::ui {
namespace {

using testing::RecordingControls;
using testing::WidgetScript;

constexpr Rect kRow{0, 0, 400, 36};

TEST(CaptionButtons, TakeNothingWithoutWindowControlsAndThreeButtonsWithThem) {
  RecordingControls window;
  struct Case {
    WindowControls* window;
    float scale;
    Rect row;
    float expected;
  };
  const Case cases[] = {
      {nullptr, 1.0f, kRow, 0.0f},
      {&window, 1.0f, kRow, 96.0f},
      {&window, 1.5f, kRow, 144.0f},
      {&window, 1.0f, Rect{0, 0, 50, 36}, 96.0f},  // narrower than the buttons
  };
  for (const Case& c : cases) {
    float taken = -1.0f;
    int added = -1;
    WidgetScript script(
        [&] {
          FrameInfo frame;
          frame.window = c.window;
          ImDrawList* dl = ImGui::GetWindowDrawList();
          int before = dl->VtxBuffer.Size;
          taken = drawCaptionButtons(frame, c.row);
          added = dl->VtxBuffer.Size - before;
        },
        c.scale);
    EXPECT_FLOAT_EQ(taken, c.expected) << c.scale;
    if (c.window == nullptr) {
      EXPECT_EQ(added, 0);
    }
  }
  EXPECT_TRUE(window.calls.empty());
}

TEST(CaptionButtons, EachButtonDrivesTheWindowAndAReleaseOutsideDoesNothing) {
  struct Case {
    float x;  // centre of the button, minimise | maximise | close from the left
    bool fullScreen;
    const char* call;
  };
  const Case cases[] = {
      {320, false, "minimise"},
      {352, false, "toggleMaximise"},
      {352, true, "toggleMaximise"},  // shows Restore and leaves full screen
      {384, false, "close"},
  };
  for (const Case& c : cases) {
    RecordingControls window;
    window.fullScreen = c.fullScreen;
    WidgetScript script([&] {
      FrameInfo frame;
      frame.window = &window;
      drawCaptionButtons(frame, kRow);
    });
    script.click(c.x, 18);
    ASSERT_EQ(window.calls.size(), 1u) << c.call;
    EXPECT_EQ(window.calls[0], c.call);

    window.calls.clear();
    script.moveTo(c.x, 18);
    script.press();
    script.moveTo(c.x, 200);
    script.release();
    EXPECT_TRUE(window.calls.empty()) << c.call;
  }
}

TEST(CaptionButtons, MaximisedAndFullScreenWindowsShowTheRestoreGlyph) {
  // The restore glyph is the maximise outline plus two strokes, so it adds
  // vertices; the pointer is away, so nothing else changes between cases.
  struct Case {
    bool maximised, fullScreen;
    bool restore;
  };
  int plain = 0;
  for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}}) {
    RecordingControls window;
    window.maximised = c.maximised;
    window.fullScreen = c.fullScreen;
    int added = 0;
    WidgetScript script([&] {
      FrameInfo frame;
      frame.window = &window;
      ImDrawList* dl = ImGui::GetWindowDrawList();
      int before = dl->VtxBuffer.Size;
      drawCaptionButtons(frame, kRow);
      added = dl->VtxBuffer.Size - before;
    });
    if (!c.restore) plain = added;
    EXPECT_EQ(added > plain, c.restore) << c.maximised << c.fullScreen;
  }
}

// Presses the header's real close button in the real window: the loop ends
// and runStandalone returns 0.
class CloseButtonView : public View {
 public:
  void draw(const FrameInfo& frame) override {
    ++frames;
    const Rect row{frame.viewport.x, frame.viewport.y, frame.viewport.w, 36};
    drawCaptionButtons(frame, row);
    const Rect close{row.x + row.w - 32, row.y + 2, 32, 32};
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (frames > 600) {  // the script is stuck: give up
      timedOut = true;
      frame.window->close();
      return;
    }
    int cx = static_cast<int>(close.x + close.w / 2), cy = static_cast<int>(close.y + close.h / 2);
    ImVec2 mouse = ImGui::GetIO().MousePos;
    // Pointer moves and presses can be lost while other tests' windows come
    // and go; a step that sees no effect within half a second starts over.
    if (frames - stepFrame > 30) step = 1;
    if (step == 0) {
      // Below the other window tests' windows, so the pointer reaches ours.
      SDL_SetWindowPosition(window, 700, 1000);
      next(1);
    } else if (step == 1) {
      SDL_WarpMouseInWindow(window, cx, cy);
      next(2);
    } else if (step == 2 && std::fabs(mouse.x - cx) < 1.5f && std::fabs(mouse.y - cy) < 1.5f) {
      testing::pushButton(window, true, cx, cy);
      next(3);
    } else if (step == 3) {
      testing::pushButton(window, false, cx, cy);
      next(4);
    }
  }
  void next(int s) {
    step = s;
    stepFrame = frames;
  }
  int frames = 0;
  int step = 0;
  int stepFrame = 0;
  bool timedOut = false;
};

TEST(CaptionButtons, TheRealCloseButtonEndsTheWindowLoop) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
  CloseButtonView view;
  StandaloneOptions options;
  options.title = "caption test";
  options.width = 480;
  options.height = 200;
  EXPECT_EQ(runStandalone(&view, options), 0);
  EXPECT_FALSE(view.timedOut);
  EXPECT_EQ(view.step, 4);
}

}  // namespace
}  // namespace tavi::ui
