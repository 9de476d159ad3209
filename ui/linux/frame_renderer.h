#pragma once

#include <imgui.h>

#include <cstdint>

#include "ui/linux/frame_sums.h"

namespace tavi::ui::sdl {

class GlDevice;

// Turns a window's frames into pixels at the cost of what changed in them:
// a frame whose draw data sum as the last shown one's is not shown again.
class FrameRenderer {
 public:
  // Gets ready for the device's context, current now.
  void create();
  // Lets go of it, with the context current; safe twice.
  void release();

  // False: every frame is cleared, drawn whole and shown, as a window
  // without this renderer draws.
  void keepFrames(bool keep);
  bool keepingFrames() const { return keep_; }
  // The next frame is shown whatever it holds (the window was resized or
  // uncovered).
  void showNext() { showNext_ = true; }

  // Renders the frame Dear ImGui has just built and shows it on the device,
  // or, when it shows nothing new, only waits as long as showing it would
  // have. Inside the window's context scope. True when shown.
  bool render(ImDrawData* data, bool framed, GlDevice& device, std::uint32_t syncInterval);

  // Frames shown since the renderer was made.
  std::uint64_t shownFrames() const { return shown_; }

 private:
  bool show(ImDrawData* data, GlDevice& device, std::uint32_t syncInterval);

  bool keep_ = true;
  bool showNext_ = true;
  bool created_ = false;
  FrameSums last_;
  bool lastDiscarded_ = false;  // the last frame shown was drawn with the rasteriser off
  float lastScale_ = 0.0f;      // the display scale of the last frame shown
  bool lastFramed_ = false;
  std::uint64_t shown_ = 0;
};

}  // namespace tavi::ui::sdl
