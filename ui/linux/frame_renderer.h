#pragma once

#include <imgui.h>

#include <cstdint>

#include "ui/linux/frame_sums.h"

namespace tavi::ui::sdl {

class GlDevice;

// A texture with a framebuffer that draws into it.
struct RenderTarget {
  unsigned int framebuffer = 0;
  unsigned int texture = 0;
  int width = 0, height = 0;

  // Makes the names; the texture samples its nearest texel, so a quad of
  // its size shows it pixel for pixel.
  void create();
  // Gives the texture that size; true when it had another, so that what it
  // held is gone.
  bool resize(int w, int h);
  void release();
};

// What the still layer of a frame (the backdrop and the frame glow) is
// painted from: anything else in it stands still.
struct StillLayerKey {
  int width = 0, height = 0;  // framebuffer pixels
  float displayW = 0.0f, displayH = 0.0f, framebufferScaleX = 0.0f, framebufferScaleY = 0.0f;
  float scale = 0.0f;
  bool framed = false;
  bool additive = false;
  ImTextureID atlas = ImTextureID_Invalid;
  float skin[4] = {};  // the skin's texture coordinates
  bool operator==(const StillLayerKey&) const = default;
};

// Turns a window's frames into pixels at the cost of what changed in them.
// A frame whose draw data sum as the last shown one's is not shown again.
// The still layer is painted once into a texture of its own, which the root
// window draws as one quad, and painted again when what it depends on
// changes. The last frame shown is kept in a texture; a frame that differs
// from it in a few places is drawn over a copy of it, filling those places
// alone again, under a scissor, with the whole of its draw data, and kept
// in its turn. Pictures come out pixel for pixel as when each frame is
// painted whole: everything is drawn where the whole frames are (the
// window's framebuffer), whose rounding a texture's would not repeat.
class FrameRenderer {
 public:
  // Makes the textures, with the device's context current.
  void create();
  // Deletes them, with the device's context current; safe twice.
  void release();

  // The texture the root window draws the still layer from; invalid while
  // the renderer is not keeping frames.
  ImTextureID stillLayer() const;
  // False: every frame is cleared, drawn whole and shown, with the still
  // layer in its draw data, as a window without this renderer draws.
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
  // Pixels filled for the last frame shown.
  std::int64_t filledPixels() const { return filled_; }

 private:
  StillLayerKey stillKey(const ImDrawData& data, bool framed) const;
  void paintStillLayer(const ImDrawData& data, const StillLayerKey& key);
  void fill(ImDrawData* data, const PixelRect& region);
  bool show(ImDrawData* data, GlDevice& device, std::uint32_t syncInterval);

  bool keep_ = true;
  bool showNext_ = true;
  bool created_ = false;
  RenderTarget kept_;
  RenderTarget still_;
  StillLayerKey stillKey_;      // what the still layer was painted for
  bool stillPainted_ = false;
  StillLayerKey lastKey_;       // the still layer of the last frame shown
  bool keptHoldsLast_ = false;  // kept_ holds the last frame shown
  FrameSums last_;
  bool lastDiscarded_ = false;  // the last frame shown was drawn with the rasteriser off
  std::uint64_t shown_ = 0;
  std::int64_t filled_ = 0;
};

}  // namespace tavi::ui::sdl
