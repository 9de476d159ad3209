#pragma once

// ui/linux: the SDL2 + OpenGL 3 platform layer: the window host, its GL
// device and the renderer that shows only what changed, display scale, hit
// testing, the window icon, file dialogs run as child processes and links
// opened in the shell. It uses the context, draw (the root a frame draws and
// its still layer) and the top of ui/.

#include <SDL.h>
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/linux/file_dialog_runner.h"
#include "ui/linux/frame_renderer.h"
#include "ui/linux/gl_device.h"
#include "ui/view.h"

namespace tavi::ui {
struct UiContext;
}

namespace tavi::ui::sdl {

// Joins one SDL window to everything that draws into it: the OpenGL device,
// the UI context with Dear ImGui's SDL2 and OpenGL 3 back ends, dropped
// files and the file dialogs that views ask for. Renders one frame on
// request into the root window, with its own clock.
class WindowHost {
 public:
  WindowHost();
  ~WindowHost();
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Sets up the device, the UI context and the back ends for the window;
  // false when the window cannot be drawn. Throws what building the UI
  // context throws (fonts, skin).
  bool init(SDL_Window* window);
  // Undoes init: kills a running dialog, back ends, context, device. Safe
  // after a failed init and safe twice.
  void shutdown();

  // Collects dropped files and gives everything else to Dear ImGui; while a
  // file dialog is open, presses and typing are held back from the view. A
  // button pressed on the window ends there whatever comes: a release off
  // the window is the window's, and a lost focus or a hidden window ends it
  // where the pointer was last seen.
  void processEvent(const SDL_Event& event);

  // One frame: new frame, the root window with the view, render, present.
  // A frame that shows nothing new since the last one shown is built but
  // not shown (see FrameRenderer). False, with nothing built, without a
  // context or device or when a frame is already being rendered.
  bool renderFrame(View* view, WindowControls* window, bool framed, std::uint32_t syncInterval);
  // renderFrame, then moves the file dialog along: starts one the frame
  // asked for, or delivers the answer of the one that is open.
  bool drawFrame(View* view, WindowControls* window, bool framed, std::uint32_t syncInterval);
  // A frame built for its input alone: the view runs and acts on what Dear
  // ImGui hands this frame, but nothing is rendered or presented, so it
  // costs a fraction of a drawn one. False, with nothing built, where
  // renderFrame would draw nothing.
  bool inputFrame(View* view, WindowControls* window, bool framed);
  // Whether Dear ImGui holds input that no frame has taken yet. It hands a
  // frame one change of each button or key (so that a quick press and
  // release still make a click), and quick input waits there for frames.
  bool inputQueued() const;
  // Starts a requested dialog or collects the running one's answer.
  void pumpFileDialog();

  // Replaces how file dialogs are shown (a helper program by default).
  void useFileDialogs(std::unique_ptr<FileDialogRunner> runner);
  bool dialogOpen() const { return dialogKey_.has_value(); }
  // Whether the toolkit needs the next frame without new input: input still
  // queued for frames, a file dialog waiting, running or just answered, a
  // flash fading, an item held or a text field showing its caret.
  bool wantsFrame() const;
  // Seconds on the frames' clock (FrameInfo::time) at this moment.
  double clock() const;

  // What turns the frames into pixels: how many it showed, and whether it
  // keeps them.
  FrameRenderer& renderer() { return renderer_; }
  const FrameRenderer& renderer() const { return renderer_; }

  UiContext* context() const { return context_; }
  SDL_Window* window() const { return window_; }

 private:
  void deliverDrop();
  // Ends a held button at a point in the window, as if the window had had
  // the release there.
  void releaseButton(Uint8 button, Uint32 which, ImVec2 at);
  // Whether a frame can be built now: a context and a device, and no frame
  // under way.
  bool canBuildFrame() const;
  // Everything of a frame up to the view's draw lists: the clock, the back
  // ends' new frame, the root window with the view. Inside the context's scope.
  void buildFrame(View* view, WindowControls* window, bool framed);

  SDL_Window* window_ = nullptr;
  GlDevice device_;
  FrameRenderer renderer_;
  UiContext* context_ = nullptr;
  bool haveLast_ = false;
  std::int64_t lastNs_ = 0;
  double time_ = 0.0;
  float dt_ = 0.0f;
  bool inFrame_ = false;
  std::unique_ptr<FileDialogRunner> dialogs_;
  std::optional<std::uint32_t> dialogKey_;  // key of the open dialog's request
  bool dialogAnswered_ = false;  // an answer came that the next frame takes
  std::vector<std::string> dropBatch_;      // files of a drop still arriving
  std::uint32_t buttonsDown_ = 0;           // mouse buttons held, a bit each
};

}  // namespace tavi::ui::sdl
