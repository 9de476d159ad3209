#include "ui/linux/frame_renderer.h"

#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>
#include <imgui_impl_opengl3.h>

#include <algorithm>
#include <utility>
#include <vector>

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

// The integer scissor the renderer sets for a clip rectangle, in the
// framebuffer's rows from the bottom.
struct Scissor {
  int x0, y0, x1, y1;
};

Scissor rendererScissor(const ImVec4& clip, const ImDrawData& data, int fbHeight) {
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  const ImVec2 min((clip.x - off.x) * scale.x, (clip.y - off.y) * scale.y);
  const ImVec2 max((clip.z - off.x) * scale.x, (clip.w - off.y) * scale.y);
  const int x = static_cast<int>(min.x), y = static_cast<int>(static_cast<float>(fbHeight) - max.y);
  return Scissor{x, y, x + static_cast<int>(max.x - min.x), y + static_cast<int>(max.y - min.y)};
}

// Copies a rectangle of a framebuffer of that height to the same place in
// another of the same size.
void copy(unsigned int from, unsigned int to, const PixelRect& r, int height) {
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  const int y0 = height - r.y - r.h, y1 = height - r.y;
  glBlitFramebuffer(r.x, y0, r.x + r.w, y1, r.x, y0, r.x + r.w, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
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
  kept_.create();
  still_.create();
  created_ = true;
  stillPainted_ = keptHoldsLast_ = false;
  showNext_ = true;
}

void FrameRenderer::release() {
  if (!created_) return;
  kept_.release();
  still_.release();
  created_ = false;
  stillPainted_ = keptHoldsLast_ = false;
}

ImTextureID FrameRenderer::stillLayer() const {
  return keep_ && created_ ? static_cast<ImTextureID>(still_.texture) : ImTextureID_Invalid;
}

void FrameRenderer::keepFrames(bool keep) {
  keep_ = keep;
  keptHoldsLast_ = false;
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
  copy(0, still_.framebuffer, PixelRect{0, 0, key.width, key.height}, key.height);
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

void FrameRenderer::fill(ImDrawData* data, const PixelRect& region) {
  const int fbHeight = kept_.height;
  // In the framebuffer's rows from the bottom, as the renderer's scissors.
  const Scissor target{region.x, fbHeight - region.y - region.h, region.x + region.w, fbHeight - region.y};
  glEnable(GL_SCISSOR_TEST);
  glScissor(target.x0, target.y0, target.x1 - target.x0, target.y1 - target.y0);
  clearColour();
  glClear(GL_COLOR_BUFFER_BIT);
  // Each command's clip rectangle cut to the region, so that the renderer
  // sets the scissor it sets for the whole frame, cut to the region.
  std::vector<ImVec4> clips;
  const ImVec2 off = data->DisplayPos;
  for (ImDrawList* list : data->CmdLists)
    for (ImDrawCmd& cmd : list->CmdBuffer) {
      clips.push_back(cmd.ClipRect);
      if (cmd.UserCallback != nullptr) continue;
      const Scissor s = rendererScissor(cmd.ClipRect, *data, fbHeight);
      const Scissor cut{std::max(s.x0, target.x0), std::max(s.y0, target.y0), std::min(s.x1, target.x1),
                        std::min(s.y1, target.y1)};
      if (cut.x1 <= cut.x0 || cut.y1 <= cut.y0) {
        cmd.ClipRect = ImVec4(off.x, off.y, off.x, off.y);
        continue;
      }
      cmd.ClipRect = ImVec4(off.x + static_cast<float>(cut.x0), off.y + static_cast<float>(fbHeight - cut.y1),
                            off.x + static_cast<float>(cut.x1), off.y + static_cast<float>(fbHeight - cut.y0));
    }
  ImGui_ImplOpenGL3_RenderDrawData(data);
  std::size_t n = 0;
  for (ImDrawList* list : data->CmdLists)
    for (ImDrawCmd& cmd : list->CmdBuffer) cmd.ClipRect = clips[n++];
}

bool FrameRenderer::render(ImDrawData* data, bool framed, GlDevice& device, std::uint32_t syncInterval) {
  device.makeCurrent();
  if (!keep_ || !created_) return show(data, device, syncInterval);
  const int width = framebufferWidth(*data), height = framebufferHeight(*data);
  // A test that wants no pixels turns the rasteriser off around the frame;
  // nothing then lands in the kept textures.
  const bool discarded = glIsEnabled(GL_RASTERIZER_DISCARD) == GL_TRUE;
  FrameSums sums = sumFrame(*data, width, height, false);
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
  if (discarded || width <= 0 || height <= 0) {
    keptHoldsLast_ = false;
    const bool texturesChanged = sums.texturesChanged;
    last_ = std::move(sums);
    show(data, device, syncInterval);
    // The next frame that changes no texture sums as this one does from here.
    if (texturesChanged) last_ = sumFrame(*data, width, height, false);
    return true;
  }

  // The textures first: the still layer may draw from the atlas. The sums
  // after them are the ones the next frame that changes none comes to.
  if (data->Textures != nullptr)
    for (ImTextureData* texture : *data->Textures)
      if (texture->Status != ImTextureStatus_OK) ImGui_ImplOpenGL3_UpdateTexture(texture);
  int drawableW = 0, drawableH = 0;
  SDL_GL_GetDrawableSize(device.window(), &drawableW, &drawableH);
  bool whole = !keptHoldsLast_ || sums.texturesChanged || drawableW != width || drawableH != height;
  key = stillKey(*data, framed);  // the atlas may have been made just now
  lastKey_ = key;
  if (!stillPainted_ || !(key == stillKey_)) {
    paintStillLayer(*data, key);
    whole = true;
  }
  if (kept_.resize(width, height)) whole = true;
  // Sums per tile only where they can spare filling the whole frame: the
  // renderer's scissors are cut to regions in whole framebuffer pixels.
  const bool pixelExact = data->FramebufferScale.x == 1.0f && data->FramebufferScale.y == 1.0f;
  if (pixelExact || sums.texturesChanged) sums = sumFrame(*data, width, height, pixelExact);
  const PixelRect all{0, 0, width, height};
  const std::vector<PixelRect> regions = whole || !pixelExact ? std::vector<PixelRect>{all} : changedRegions(last_, sums);

  // Drawn where the frames painted whole are, as they are, over a copy of
  // the last frame shown: the rasteriser rounds as for them only there.
  filled_ = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (regions.size() == 1 && regions.front() == all) {
    device.clear();
    ImGui_ImplOpenGL3_RenderDrawData(data);
    copy(0, kept_.framebuffer, all, height);
    filled_ = static_cast<std::int64_t>(width) * height;
  } else {
    copy(kept_.framebuffer, 0, all, height);
    for (const PixelRect& region : regions) {
      fill(data, region);
      filled_ += static_cast<std::int64_t>(region.w) * region.h;
    }
    // The kept frame takes what changed in it.
    for (const PixelRect& region : regions) copy(0, kept_.framebuffer, region, height);
  }
  device.present(syncInterval);
  keptHoldsLast_ = true;
  last_ = std::move(sums);
  ++shown_;
  return true;
}

bool FrameRenderer::show(ImDrawData* data, GlDevice& device, std::uint32_t syncInterval) {
  filled_ = static_cast<std::int64_t>(framebufferWidth(*data)) * framebufferHeight(*data);
  device.clear();
  ImGui_ImplOpenGL3_RenderDrawData(data);
  device.present(syncInterval);
  ++shown_;
  return true;
}

}  // namespace tavi::ui::sdl
