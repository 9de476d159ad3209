#include "ui/linux/frame_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>
#include <imgui_impl_opengl3.h>

#include <utility>

#include "ui/context/ui_context.h"
#include "ui/linux/gl_device.h"

namespace tavi::ui::sdl {

void FrameRenderer::create() {
  created_ = true;
  showNext_ = true;
}

void FrameRenderer::release() { created_ = false; }

void FrameRenderer::keepFrames(bool keep) {
  keep_ = keep;
  showNext_ = true;
}

bool FrameRenderer::render(ImDrawData* data, bool framed, GlDevice& device, std::uint32_t syncInterval) {
  device.makeCurrent();
  if (!keep_ || !created_) return show(data, device, syncInterval);
  const int width = static_cast<int>(data->DisplaySize.x * data->FramebufferScale.x);
  const int height = static_cast<int>(data->DisplaySize.y * data->FramebufferScale.y);
  // A test that wants no pixels turns the rasteriser off around the frame;
  // the first frame after it turns it on or off is shown.
  const bool discarded = glIsEnabled(GL_RASTERIZER_DISCARD) == GL_TRUE;
  FrameSums sums = sumFrame(*data, width, height);
  const float scale = currentScale();
  const bool news = showNext_ || discarded != lastDiscarded_ || sums.whole != last_.whole || scale != lastScale_ ||
                    framed != lastFramed_;
  if (!news) {
    device.skipPresent(syncInterval);
    return false;
  }
  showNext_ = false;
  lastDiscarded_ = discarded;
  lastScale_ = scale;
  lastFramed_ = framed;
  const bool texturesChanged = sums.texturesChanged;
  last_ = std::move(sums);
  show(data, device, syncInterval);
  // The textures are made or changed now: the next frame that changes none
  // sums as this one does from here.
  if (texturesChanged) last_ = sumFrame(*data, width, height);
  return true;
}

bool FrameRenderer::show(ImDrawData* data, GlDevice& device, std::uint32_t syncInterval) {
  device.clear();
  ImGui_ImplOpenGL3_RenderDrawData(data);
  device.present(syncInterval);
  ++shown_;
  return true;
}

}  // namespace tavi::ui::sdl
