#include "ui/linux/frame_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>
#include <imgui_impl_opengl3.h>

#include <utility>

#include "ui/context/ui_context.h"
#include "ui/draw/root_window.h"
#include "ui/linux/gl_device.h"

namespace tavi::ui::sdl {

namespace {

void clearColour() { glClearColor(kClearColour[0], kClearColour[1], kClearColour[2], kClearColour[3]); }

// The framebuffer the renderer draws the data into: its display size in
// framebuffer pixels, as the renderer works it out.
int framebufferWidth(const ImDrawData& data) { return static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x); }
int framebufferHeight(const ImDrawData& data) { return static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y); }

// Copies the pixels of one framebuffer to another of at least that size.
void copy(unsigned int from, unsigned int to, int width, int height) {
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

void RenderTarget::create() {
  if (texture != 0) return;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &framebuffer);
  width = height = 0;
}

bool RenderTarget::resize(int w, int h) {
  if (w == width && h == height) return false;
  width = w;
  height = h;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void RenderTarget::release() {
  if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
  if (texture != 0) glDeleteTextures(1, &texture);
  framebuffer = texture = 0;
  width = height = 0;
}

void FrameRenderer::create() {
  still_.create();
  created_ = true;
  stillPainted_ = false;
  showNext_ = true;
}

void FrameRenderer::release() {
  if (!created_) return;
  still_.release();
  created_ = false;
  stillPainted_ = false;
}

ImTextureID FrameRenderer::stillLayer() const {
  return keep_ && created_ ? static_cast<ImTextureID>(still_.texture) : ImTextureID_Invalid;
}

void FrameRenderer::keepFrames(bool keep) {
  keep_ = keep;
  showNext_ = true;
}

StillLayerKey FrameRenderer::stillKey(const ImDrawData& data, bool framed) const {
  StillLayerKey key;
  key.width = framebufferWidth(data);
  key.height = framebufferHeight(data);
  key.displayW = data.DisplaySize.x;
  key.displayH = data.DisplaySize.y;
  key.framebufferScaleX = data.FramebufferScale.x;
  key.framebufferScaleY = data.FramebufferScale.y;
  key.scale = currentScale();
  key.framed = framed;
  const UiContext* ui = context();
  key.additive = ui != nullptr && ui->additiveCallback != nullptr;
  key.atlas = ImGui::GetIO().Fonts->TexRef.GetTexID();
  ImVec2 skinMin, skinMax;
  skinUv(skinMin, skinMax);
  key.skin[0] = skinMin.x;
  key.skin[1] = skinMin.y;
  key.skin[2] = skinMax.x;
  key.skin[3] = skinMax.y;
  return key;
}

void FrameRenderer::paintStillLayer(const ImDrawData& data, const StillLayerKey& key) {
  // The painters draw into a list of the layer's own, as they would into
  // the root window's, over the colour every frame is cleared to.
  ImDrawList list(ImGui::GetDrawListSharedData());
  list._ResetForNewFrame();
  list.PushClipRect(data.DisplayPos, ImVec2(data.DisplayPos.x + data.DisplaySize.x, data.DisplayPos.y + data.DisplaySize.y));
  list.PushTexture(ImGui::GetIO().Fonts->TexRef);
  drawStillLayer(&list, Rect{data.DisplayPos.x, data.DisplayPos.y, data.DisplaySize.x, data.DisplaySize.y}, key.framed);
  ImDrawData layer;
  layer.Valid = true;
  layer.CmdLists.push_back(&list);
  layer.CmdListsCount = 1;
  layer.TotalVtxCount = list.VtxBuffer.Size;
  layer.TotalIdxCount = list.IdxBuffer.Size;
  layer.DisplayPos = data.DisplayPos;
  layer.DisplaySize = data.DisplaySize;
  layer.FramebufferScale = data.FramebufferScale;
  layer.OwnerViewport = data.OwnerViewport;
  layer.Textures = nullptr;  // the frame's own updates have been made

  // Painted where frames are drawn, so that every sum comes out as when
  // the frame paints it itself, then copied off.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, key.width, key.height);
  clearColour();
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(&layer);
  still_.resize(key.width, key.height);
  copy(0, still_.framebuffer, key.width, key.height);
  // Blending may leave the alpha a shade under opaque where the window's
  // framebuffer keeps one, which would let the colour under the quad
  // through: the layer is as opaque as the window.
  glBindFramebuffer(GL_FRAMEBUFFER, still_.framebuffer);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  stillKey_ = key;
  stillPainted_ = true;
}

bool FrameRenderer::render(ImDrawData* data, bool framed, GlDevice& device, std::uint32_t syncInterval) {
  device.makeCurrent();
  if (!keep_ || !created_) return show(data, device, syncInterval);
  const int width = framebufferWidth(*data), height = framebufferHeight(*data);
  // A test that wants no pixels turns the rasteriser off around the frame;
  // nothing then lands in the still layer.
  const bool discarded = glIsEnabled(GL_RASTERIZER_DISCARD) == GL_TRUE;
  FrameSums sums = sumFrame(*data, width, height);
  // The still layer's key stands for what the quad that draws it shows.
  StillLayerKey key = stillKey(*data, framed);
  const bool news = showNext_ || discarded != lastDiscarded_ || sums.whole != last_.whole || !(key == lastKey_);
  if (!news) {
    device.skipPresent(syncInterval);
    return false;
  }
  showNext_ = false;
  lastDiscarded_ = discarded;
  lastKey_ = key;
  last_ = std::move(sums);
  if (discarded || width <= 0 || height <= 0) return show(data, device, syncInterval);

  // The textures first: the still layer may draw from the atlas.
  if (data->Textures != nullptr)
    for (ImTextureData* texture : *data->Textures)
      if (texture->Status != ImTextureStatus_OK) ImGui_ImplOpenGL3_UpdateTexture(texture);
  // The next frame that changes no texture sums as this one does from here.
  if (last_.texturesChanged) last_ = sumFrame(*data, width, height);
  key = stillKey(*data, framed);  // the atlas may have been made just now
  lastKey_ = key;
  if (!stillPainted_ || !(key == stillKey_)) paintStillLayer(*data, key);
  return show(data, device, syncInterval);
}

bool FrameRenderer::show(ImDrawData* data, GlDevice& device, std::uint32_t syncInterval) {
  device.clear();
  ImGui_ImplOpenGL3_RenderDrawData(data);
  device.present(syncInterval);
  ++shown_;
  return true;
}

}  // namespace tavi::ui::sdl
