#pragma once

#include <SDL.h>

#include <cstdint>

struct ImDrawList;
struct ImDrawCmd;

namespace tavi::ui::sdl {

// Colour behind every frame: RGB 14, 18, 8, the backdrop's own colour.
inline constexpr float kClearColour[4] = {0.054902f, 0.070588f, 0.031373f, 1.0f};

// The OpenGL 3 context of one SDL window and how its frames are paced.
// Move-only; release() deletes the context.
class GlDevice {
 public:
  GlDevice() = default;
  ~GlDevice();
  GlDevice(GlDevice&& other) noexcept;
  GlDevice& operator=(GlDevice&& other) noexcept;
  GlDevice(const GlDevice&) = delete;
  GlDevice& operator=(const GlDevice&) = delete;

  // A 3.2 core context for the window, else a 3.0 one; an empty device when
  // neither can be made. Asks for presentation on the display's refresh.
  static GlDevice create(SDL_Window* window);

  explicit operator bool() const { return context_ != nullptr; }
  SDL_Window* window() const { return window_; }
  SDL_GLContext glContext() const { return context_; }
  // The GLSL version line Dear ImGui's OpenGL 3 renderer compiles its shaders with.
  const char* glslVersion() const { return glslVersion_; }
  // Whether swaps wait for the display's refresh.
  bool synced() const { return synced_; }

  // Makes the context current.
  void makeCurrent();

  // Makes the context current, sets the viewport to the drawable size and
  // clears to kClearColour.
  void clear();

  // Shows the frame. With syncInterval 1 the frame is paced to the display's
  // refresh, or to about 16 ms when swaps do not wait for it, so an idle
  // window does not spin a core.
  void present(std::uint32_t syncInterval);
  // A frame that is not shown: waits as long as showing it would have with
  // syncInterval 1, so that frames are built no faster than when each is
  // shown. No swap waits for the display here, synced or not.
  void skipPresent(std::uint32_t syncInterval);

  // Deletes the context; safe to call twice.
  void release();

 private:
  // Sleeps until about 16 ms after the last frame.
  void waitForPace() const;

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  const char* glslVersion_ = "#version 130";
  bool synced_ = false;
  std::uint64_t lastPresentNs_ = 0;
};

// Draw callback that switches the renderer to additive blending for the
// light geometry that follows; ImDrawCallback_ResetRenderState ends it.
void additiveBlendCallback(const ImDrawList* list, const ImDrawCmd* command);

}  // namespace tavi::ui::sdl
