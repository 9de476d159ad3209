/*
 * Makes an OpenGL context for an SDL window and paces its frames. create() yields a device that
 * owns the context, or an empty one on which clear, present and skipPresent do nothing. clear()
 * prepares the framebuffer, then present() swaps it or skipPresent() stands in for the swap. Both
 * record the time that waitForPace() measures the next wait from.
 */
#include "ui/linux/gl_device.h"

#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>

#include <chrono>
#include <thread>
#include <utility>

namespace tavi::ui::sdl {

namespace {

// Frame period used when swaps do not wait for the display: about 60 Hz.
constexpr std::chrono::nanoseconds kPacedFrame = std::chrono::milliseconds(16);

struct GlVersion {
  int major;
  int minor;
  bool core;
  const char* glsl;
};

// Core 3.2 first (what the renderer's shaders are written for), then a
// compatibility 3.0 context for older drivers.
constexpr GlVersion kVersions[] = {{3, 2, true, "#version 150"}, {3, 0, false, "#version 130"}};

std::uint64_t nowNs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

GlDevice::~GlDevice() { release(); }

// The members' default initialisers have already run, so the release() inside the assignment finds
// no context to delete.
GlDevice::GlDevice(GlDevice&& other) noexcept { *this = std::move(other); }

GlDevice& GlDevice::operator=(GlDevice&& other) noexcept {
  if (this != &other) {
    // The context held so far must go before its handle is overwritten, or nothing could delete it
    // any more.
    release();
    window_ = std::exchange(other.window_, nullptr);
    context_ = std::exchange(other.context_, nullptr);
    glslVersion_ = other.glslVersion_;
    synced_ = std::exchange(other.synced_, false);
    lastPresentNs_ = std::exchange(other.lastPresentNs_, 0);
  }
  return *this;
}

GlDevice GlDevice::create(SDL_Window* window) {
  GlDevice device;
  if (window == nullptr) return device;
  for (const GlVersion& version : kVersions) {
    // SDL applies these attributes when a context is created, so every pass sets all of them
    // again, and a failed attempt leaves nothing behind for the next.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, version.core ? SDL_GL_CONTEXT_PROFILE_CORE : 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, version.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, version.minor);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) continue;
    device.window_ = window;
    device.context_ = context;
    device.glslVersion_ = version.glsl;
    SDL_GL_MakeCurrent(window, context);
    // SDL returns 0 when it accepts the interval, which applies to the current context, hence the
    // call after SDL_GL_MakeCurrent.
    device.synced_ = SDL_GL_SetSwapInterval(1) == 0;
    break;
  }
  return device;
}

void GlDevice::makeCurrent() {
  if (context_ != nullptr) SDL_GL_MakeCurrent(window_, context_);
}

void GlDevice::clear() {
  if (context_ == nullptr) return;
  makeCurrent();
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(kClearColour[0], kClearColour[1], kClearColour[2], kClearColour[3]);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlDevice::present(std::uint32_t syncInterval) {
  if (context_ == nullptr) return;
  // A synced swap does the waiting itself, so sleeping as well could miss a refresh.
  if (syncInterval > 0 && !synced_) waitForPace();
  SDL_GL_SwapWindow(window_);
  lastPresentNs_ = nowNs();
}

void GlDevice::skipPresent(std::uint32_t syncInterval) {
  if (context_ == nullptr) return;
  if (syncInterval > 0) waitForPace();
  lastPresentNs_ = nowNs();
}

void GlDevice::waitForPace() const {
  // Zero means no frame yet, so the first one goes out at once. Later, with the last frame at 100
  // ms and now at 105 ms, the sleep is 11 ms.
  if (lastPresentNs_ == 0) return;
  auto due = std::chrono::nanoseconds(lastPresentNs_) + kPacedFrame;
  auto now = std::chrono::nanoseconds(nowNs());
  if (now < due) std::this_thread::sleep_for(due - now);
}

void GlDevice::release() {
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  window_ = nullptr;
  synced_ = false;
  lastPresentNs_ = 0;
}

void additiveBlendCallback(const ImDrawList*, const ImDrawCmd*) {
  // Source alpha scales the light's colour, which is added to what is there;
  // the destination keeps its alpha so the window stays opaque.
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
}

}  // namespace tavi::ui::sdl
