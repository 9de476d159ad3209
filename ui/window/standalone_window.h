#pragma once

// ui/window: the program's window: the loop that runs a view in it on the
// platform layer, and how its frames are paced. It uses linux, the context
// and the top of ui/.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ui/linux/window_host.h"
#include "ui/view.h"
#include "ui/window/frame_pace.h"

struct SDL_Window;

namespace tavi::ui {

// How the program's one window looks when it opens. Sizes are at 100 %
// display scale and grow with the monitor's scale and `uiScale`.
struct StandaloneOptions {
  std::string title;  // UTF-8
  std::int32_t width = 960;
  std::int32_t height = 940;
  std::int32_t minWidth = 480;
  std::int32_t minHeight = 360;
  float captionHeight = 36.0f;  // the draggable band along the top
  float uiScale = 1.0f;         // the user's interface-size factor
  std::span<const unsigned char> icon;  // PNG bytes, not owned; may be empty
  bool framed = true;           // frame glow and edge, wider content margin
};

// The program's top-level window: borderless, with the view drawing its own
// caption, resizable from its edges, drawing the view once per loop pass
// while anything moves or input waits to be taken and waiting for input
// otherwise, until it is closed.
class StandaloneWindow final : public WindowControls {
 public:
  StandaloneWindow(View* view, StandaloneOptions options);
  ~StandaloneWindow() override;
  StandaloneWindow(const StandaloneWindow&) = delete;
  StandaloneWindow& operator=(const StandaloneWindow&) = delete;

  // Opens the window, runs the loop until it is closed and tears down;
  // returns 0. Throws std::runtime_error when there is no usable window.
  int run();

  // The host that draws the window (for tests that script its dialogs).
  sdl::WindowHost& host() { return host_; }
  SDL_Window* window() const { return window_; }

  void minimise() override;
  void toggleMaximise() override;
  void toggleFullScreen() override;
  void close() override;
  bool isMaximised() override;
  bool isFullScreen() override;
  void requestScale(float factor) override;

 private:
  struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
    bool maximised = false;
  };

  void create();
  void teardown();
  void handleEvent(const SDL_Event& event);
  void applyPendingScale();
  // Whether the next pass draws: input came lately or still waits to be
  // taken, or the toolkit or the view asks.
  bool needsFrame();
  // Holds the next frame back while the window is calm and the view asks
  // only for steady motion, waiting for input meanwhile; true when it
  // waited, and the pass starts over.
  bool waitForCalmFrame();
  // Builds frames without drawing them while Dear ImGui holds queued input,
  // taking the events that come meanwhile.
  void takeQueuedInput();
  void maximise();
  void restore();
  void setScale(float displayScale);
  void noteHitTest();
  float scale() const;
  static SDL_HitTestResult hitTest(SDL_Window* window, const SDL_Point* point, void* self);

  View* view_;
  StandaloneOptions options_;
  SDL_Window* window_ = nullptr;
  sdl::WindowHost host_;
  bool running_ = true;
  bool fullScreen_ = false;
  Placement windowed_;          // where the window was before full screen
  Placement beforeMaximise_;    // where it was before a maximise by hand
  bool maximisedByHand_ = false;
  float pendingScale_ = 0.0f;
  SDL_HitTestResult lastHit_ = SDL_HITTEST_NORMAL;
  std::uint64_t lastCaptionPressMs_ = 0;
  bool captionPressed_ = false;
  std::uint64_t awakeUntilMs_ = 0;    // drawing goes on until then after input
  std::uint64_t nextIdleTickMs_ = 0;  // when the idle view's next tick is due
  FramePace pace_;
};

// Shows the view in the standalone window until it is closed; returns 0.
// Throws std::runtime_error when no usable window can be made ("tavi-ui:
// could not create the window", "tavi-ui: no OpenGL 3 device", or what the
// UI context throws).
int runStandalone(View* app, const StandaloneOptions& options);

}  // namespace tavi::ui
