#pragma once

// ui: the toolkit over Dear ImGui, in folders by concern, each building only on
// those before it in this order: context, draw, linux, popups, widgets, window,
// header. What every folder may use sits here at the top: a view (what the
// window draws), rectangles and alignment, colours, and the value a control
// edits (param, param_spec). These files use nothing else of ui/.

#include "ui/rect.h"

namespace tavi::ui {

// How a view drives the window it is drawn in.
class WindowControls {
 public:
  virtual ~WindowControls() = default;
  // Shrinks the window to the task bar.
  virtual void minimise() = 0;
  // Maximises a normal window, restores a maximised one, leaves full screen.
  virtual void toggleMaximise() = 0;
  // Covers the whole monitor, or returns to the window as it was.
  virtual void toggleFullScreen() = 0;
  // Asks to close the window, as its close button does: the loop ends after
  // this frame when the view agrees (View::closeRequested).
  virtual void close() = 0;
  // Whether the window is maximised.
  virtual bool isMaximised() = 0;
  // Whether the window covers the monitor.
  virtual bool isFullScreen() = 0;
  // Asks for another interface size; applied before the next frame. Factors
  // that are not positive are ignored.
  virtual void requestScale(float factor) = 0;
};

// What a view is told every frame.
struct FrameInfo {
  double time = 0.0;  // seconds since the first frame
  float dt = 0.0f;    // seconds since the previous frame started; 0 on the first
  Rect viewport;      // the whole window, in pixels
  Rect content;       // the viewport inside the window's frame margin
  float scale = 1.0f;  // display scale
  WindowControls* window = nullptr;
};

// What a window draws: the whole application, once per frame.
class View {
 public:
  virtual ~View() = default;
  // Draws the view inside the window's root for one frame.
  virtual void draw(const FrameInfo& frame) = 0;
  // Whether the next frame must be drawn although no input came: true while
  // something on screen moves or work is spread over frames. The window
  // draws for a short while after any input anyway; a view that keeps this
  // default is drawn every frame.
  virtual bool wantsFrame() { return true; }
  // Whether the frames the view wants only keep steady motion going (a
  // playhead running with the music), which reads as well at a calm rate:
  // once nobody has been at work in the window for a second, the window
  // then draws about 30 frames a second rather than as fast as it can.
  virtual bool calmFramesSuffice() { return false; }
  // Called about 30 times a second, instead of draw, while the window waits
  // for input: background work that shows nothing. `time` is on the clock
  // of FrameInfo::time.
  virtual void idle(double time) { (void)time; }
  // The close button or the window manager asks to close the window: true
  // lets it close, false keeps it open (the view may ask the user first and
  // call WindowControls::close again once it may close).
  virtual bool closeRequested() { return true; }
};

}  // namespace tavi::ui
