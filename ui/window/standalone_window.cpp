#include "ui/window/standalone_window.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "ui/context/ui_context.h"
#include "ui/linux/display_scale.h"
#include "ui/linux/hit_test.h"
#include "ui/linux/window_icon.h"

namespace tavi::ui {

namespace {

// X11 class of the window, so desktops can tell it from other programs.
constexpr const char* kWindowClass = "TaviUiStandalone";
// Two caption presses this close together are a double-click. SDL reports
// no such setting for X11, so this is the common desktop default.
constexpr std::uint64_t kDoubleClickMs = 500;
// A hidden or minimised window checks back this often instead of drawing.
constexpr Uint32 kIdleSleepMs = 10;
// While nothing moves the loop sleeps in the event wait and wakes this often
// only for the view's background work, so an idle window costs next to nothing.
constexpr std::uint64_t kIdleTickMs = 33;
// After any input the window keeps drawing this long, so that what follows
// from it without more input shows: a popup settling, a tooltip after its delay.
constexpr std::uint64_t kAwakeAfterInputMs = 1000;
// Frames built for input alone before a drawn one, at most, while input waits
// in Dear ImGui's queue or keeps coming. A click takes two of them; building
// one costs a small part of drawing one, so a burst of clicks is taken in
// the time of a frame or two. The bound keeps the window drawing, if seldom,
// under input that never runs out; the next pass goes on with it.
constexpr int kMostInputFramesPerPass = 64;

// Without a display SDL falls back to drivers that draw nowhere; a window
// nobody can see is no window, unless someone asked for such a driver.
bool onScreen() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const bool invisible = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return !invisible || (asked != nullptr && *asked != '\0');
}

// The window could not be made: the program's line, then the reason SDL
// gives on a line of its own.
std::runtime_error windowFailure(const char* reason) {
  std::string text = "tavi-ui: could not create the window\ntavi-ui: ";
  text += reason != nullptr && *reason != '\0' ? reason : "SDL gave no reason";
  return std::runtime_error(text);
}

// SDL started, but only on a driver that shows nothing: it fell back on it
// when its X11 driver would not start, whose reason it does not keep. Asked
// again alone, that driver gives it. Video is shut down meanwhile; the
// program is ending without a window anyway.
std::string invisibleDriverReason() {
  const char* fallback = SDL_GetCurrentVideoDriver();
  const std::string driver = fallback != nullptr ? fallback : "no";
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_ClearError();
  std::string reason;
  if (SDL_VideoInit("x11") != 0) reason = SDL_GetError();
  else SDL_VideoQuit();
  if (reason.empty()) reason = "no display";
  return reason + " (SDL could start only its \"" + driver + "\" video driver, which shows nothing)";
}

// Whether a popup of the view is open (a menu, a dialog).
bool popupOpen(UiContext* ui) {
  if (ui == nullptr) return false;
  ContextScope scope(ui);
  return ImGui::IsPopupOpen(0u, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

int scaled(std::int32_t size, float scale) { return std::max(1, static_cast<int>(std::lround(size * scale))); }

// The part of a display that windows may cover (without panels and docks),
// or its whole bounds when the desktop does not say; empty when neither is known.
SDL_Rect usableArea(int display) {
  SDL_Rect area{};
  if (display < 0) display = 0;
  if (SDL_GetDisplayUsableBounds(display, &area) == 0 && area.w > 0 && area.h > 0) return area;
  if (SDL_GetDisplayBounds(display, &area) == 0 && area.w > 0 && area.h > 0) return area;
  return SDL_Rect{};
}

// A size no larger than the area, centred on it.
SDL_Rect fitInto(const SDL_Rect& area, int w, int h) {
  if (area.w <= 0 || area.h <= 0) return SDL_Rect{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h};
  w = std::min(w, area.w);
  h = std::min(h, area.h);
  return SDL_Rect{area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
}

// A window no larger than the area, moved only as far as needed to lie inside it.
SDL_Rect keepInside(const SDL_Rect& area, SDL_Rect r) {
  if (area.w <= 0 || area.h <= 0) return r;
  r.w = std::min(r.w, area.w);
  r.h = std::min(r.h, area.h);
  r.x = std::clamp(r.x, area.x, area.x + area.w - r.w);
  r.y = std::clamp(r.y, area.y, area.y + area.h - r.h);
  return r;
}

}  // namespace

StandaloneWindow::StandaloneWindow(View* view, StandaloneOptions options)
    : view_(view), options_(std::move(options)) {}

StandaloneWindow::~StandaloneWindow() { teardown(); }

int StandaloneWindow::run() {
  create();
  awakeUntilMs_ = SDL_GetTicks64() + kAwakeAfterInputMs;
  bool waiting = false;
  while (running_) {
    SDL_Event event;
    if (waiting) {
      const std::uint64_t now = SDL_GetTicks64();
      const auto timeout = static_cast<int>(nextIdleTickMs_ > now ? nextIdleTickMs_ - now : 0);
      if (SDL_WaitEventTimeout(&event, timeout) != 0) handleEvent(event);
    }
    while (SDL_PollEvent(&event)) handleEvent(event);
    if (!running_) break;
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
      SDL_Delay(kIdleSleepMs);
      continue;
    }
    applyPendingScale();
    if (needsFrame()) {
      if (waitForCalmFrame()) {
        waiting = false;
        continue;
      }
      // Queued input first: a drawn frame costs many input frames, and the
      // clicks waiting behind it would wait that long.
      takeQueuedInput();
      if (!running_) break;
      pace_.frameStarted(FramePace::Clock::now());
      host_.drawFrame(view_, this, options_.framed, 1);
      waiting = false;
      continue;
    }
    // Nothing to show: background work only, then wait for input or the next tick.
    if (view_ != nullptr) view_->idle(host_.clock());
    nextIdleTickMs_ = SDL_GetTicks64() + kIdleTickMs;
    waiting = !needsFrame();
  }
  teardown();
  return 0;
}

bool StandaloneWindow::waitForCalmFrame() {
  if (view_ == nullptr || !view_->calmFramesSuffice()) return false;
  const FramePace::Clock::time_point now = FramePace::Clock::now();
  if (host_.wantsFrame() || popupOpen(host_.context())) pace_.stir(now);
  const FramePace::Clock::duration wait = pace_.wait(now, SDL_GetTicks64() < awakeUntilMs_);
  if (wait <= FramePace::Clock::duration::zero()) return false;
  // Input ends the wait at once, and the next pass draws at full rate.
  SDL_Event event;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0) handleEvent(event);
  return true;
}

// Dear ImGui hands a frame one change of each button, so quick clicks wait
// in its queue for frames; where frames are slow (a software renderer, a
// busy machine) they would be acted on long after they were made. Frames
// that only take input work the queue off now, with what arrives while they
// are built, and the next drawn frame shows what they did. A file dialog one
// of them asks for starts after it, as after a drawn frame.
void StandaloneWindow::takeQueuedInput() {
  for (int n = 0; n < kMostInputFramesPerPass && running_; ++n) {
    if (!host_.inputQueued()) {
      SDL_Event event;
      while (SDL_PollEvent(&event)) handleEvent(event);
      const bool shown = (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
      if (!running_ || !shown || !host_.inputQueued()) return;
    }
    if (!host_.inputFrame(view_, this, options_.framed)) return;
    host_.pumpFileDialog();
  }
}

bool StandaloneWindow::needsFrame() {
  if (SDL_GetTicks64() < awakeUntilMs_ || host_.wantsFrame()) return true;
  return view_ == nullptr || view_->wantsFrame();
}

void StandaloneWindow::create() {
  // Read by SDL's X11 driver when it starts.
  setenv("SDL_VIDEO_X11_WMCLASS", kWindowClass, 1);
  // SDL's video stays up until the process ends: shutting it down unloads
  // the OpenGL driver, after which a leak checker can no longer tell the
  // driver's leftovers from the program's, and the program ends with the
  // window anyway.
  SDL_ClearError();  // what is left from before (audio, say) is not the window's reason
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw windowFailure(SDL_GetError());
  if (!onScreen()) throw windowFailure(invisibleDriverReason().c_str());

  // A desktop window stays composited, so dialogs and menus over it do not
  // make the screen flicker.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Closing the window is a request the view may answer with a question, so
  // SDL must not follow the close with a quit of its own; a quit (SIGTERM)
  // still ends the program at once.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The program draws its own caption: a window reaching past the screen's
  // edge would leave its menu and caption buttons out of the user's reach.
  // So the scaled size gives way to the display, never the interface scale.
  const float s = sdl::displayScale(0) * options_.uiScale;
  const SDL_Rect place = fitInto(usableArea(0), scaled(options_.width, s), scaled(options_.height, s));
  window_ = SDL_CreateWindow(options_.title.c_str(), place.x, place.y, place.w, place.h,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) throw windowFailure(SDL_GetError());
  if (!host_.init(window_)) throw std::runtime_error("tavi-ui: no OpenGL 3 device");
  setScale(sdl::displayScale(SDL_GetWindowDisplayIndex(window_)) * options_.uiScale);

  // Shown only once the icon is on, so the desktop never shows it without.
  if (SDL_Surface* icon = sdl::makeWindowIcon(options_.icon)) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  if (SDL_SetWindowHitTest(window_, &StandaloneWindow::hitTest, this) != 0)
    std::fprintf(stderr, "tavi-ui: the window cannot be moved or resized from its edges: %s\n", SDL_GetError());
  SDL_ShowWindow(window_);
}

void StandaloneWindow::teardown() {
  host_.shutdown();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void StandaloneWindow::handleEvent(const SDL_Event& event) {
  if (event.type == SDL_QUIT) {
    running_ = false;
    return;
  }
  awakeUntilMs_ = SDL_GetTicks64() + kAwakeAfterInputMs;
  if (event.type == SDL_WINDOWEVENT && event.window.windowID == SDL_GetWindowID(window_)) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_CLOSE:
        close();
        return;
      case SDL_WINDOWEVENT_HIT_TEST:
        noteHitTest();
        return;
      case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        setScale(sdl::displayScale(event.window.data1) * options_.uiScale);
        break;
      default:
        break;
    }
  }
  host_.processEvent(event);
}

// SDL keeps presses on the caption band for the window manager's move, so
// the view never sees a double-click there; two caption hits in quick
// succession stand in for one.
void StandaloneWindow::noteHitTest() {
  if (lastHit_ != SDL_HITTEST_DRAGGABLE) {
    captionPressed_ = false;
    return;
  }
  const std::uint64_t now = SDL_GetTicks64();
  if (captionPressed_ && now - lastCaptionPressMs_ <= kDoubleClickMs) {
    captionPressed_ = false;
    toggleFullScreen();
    return;
  }
  captionPressed_ = true;
  lastCaptionPressMs_ = now;
}

SDL_HitTestResult StandaloneWindow::hitTest(SDL_Window* window, const SDL_Point* point, void* self) {
  auto* me = static_cast<StandaloneWindow*>(self);
  sdl::HitTestInput in;
  in.point = *point;
  SDL_GetWindowSize(window, &in.width, &in.height);
  in.scale = me->scale();
  in.captionHeight = me->options_.captionHeight;
  in.maximisedOrFullScreen = me->isMaximised() || me->isFullScreen();
  in.busy = sdl::imguiBusy(me->host_.context());
  me->lastHit_ = sdl::hitTestArea(in);
  return me->lastHit_;
}

float StandaloneWindow::scale() const {
  UiContext* ui = host_.context();
  return ui != nullptr ? ui->displayScale : 1.0f;
}

void StandaloneWindow::setScale(float displayScale) {
  if (UiContext* ui = host_.context()) ui->setDisplayScale(displayScale);
  int w = scaled(options_.minWidth, displayScale), h = scaled(options_.minHeight, displayScale);
  const SDL_Rect area = usableArea(SDL_GetWindowDisplayIndex(window_));
  if (area.w > 0 && area.h > 0) {
    w = std::min(w, area.w);
    h = std::min(h, area.h);
  }
  SDL_SetWindowMinimumSize(window_, w, h);
}

void StandaloneWindow::applyPendingScale() {
  if (!(pendingScale_ > 0.0f) || host_.context() == nullptr) return;
  const float taken = std::exchange(pendingScale_, 0.0f);
  const float old = scale();
  const float next = sdl::displayScale(SDL_GetWindowDisplayIndex(window_)) * taken;
  // Read before the new minimum size can grow the window.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  options_.uiScale = taken;
  setScale(next);
  if (isMaximised() || isFullScreen()) return;
  // Keep the window's size in interface units, as far as the display has room.
  SDL_Rect r{0, 0, static_cast<int>(std::lround(w / old * next)), static_cast<int>(std::lround(h / old * next))};
  SDL_GetWindowPosition(window_, &r.x, &r.y);
  const SDL_Rect fitted = keepInside(usableArea(SDL_GetWindowDisplayIndex(window_)), r);
  SDL_SetWindowSize(window_, fitted.w, fitted.h);
  if (fitted.x != r.x || fitted.y != r.y) SDL_SetWindowPosition(window_, fitted.x, fitted.y);
}

void StandaloneWindow::minimise() { SDL_MinimizeWindow(window_); }

void StandaloneWindow::toggleMaximise() {
  if (fullScreen_) {
    toggleFullScreen();
  } else if (isMaximised()) {
    restore();
  } else {
    maximise();
  }
}

// Window managers may ignore a maximise request for a borderless window, and
// without one (a bare X server) nothing answers it at all. So the window also
// takes the display's usable area itself and keeps its own flag: "Restore"
// shows and the resize borders go at once, whatever arrives later.
void StandaloneWindow::maximise() {
  if (window_ == nullptr) return;
  Placement before;
  SDL_GetWindowPosition(window_, &before.x, &before.y);
  SDL_GetWindowSize(window_, &before.w, &before.h);
  SDL_Rect usable{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_MaximizeWindow(window_);
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
    std::fprintf(stderr, "tavi-ui: the display's usable area is unknown: %s\n", SDL_GetError());
    return;
  }
  beforeMaximise_ = before;
  maximisedByHand_ = true;
  SDL_SetWindowPosition(window_, usable.x, usable.y);
  SDL_SetWindowSize(window_, usable.w, usable.h);
}

void StandaloneWindow::restore() {
  if (window_ == nullptr) return;
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0) SDL_RestoreWindow(window_);
  if (!maximisedByHand_) return;
  maximisedByHand_ = false;
  SDL_SetWindowSize(window_, beforeMaximise_.w, beforeMaximise_.h);
  SDL_SetWindowPosition(window_, beforeMaximise_.x, beforeMaximise_.y);
}

void StandaloneWindow::toggleFullScreen() {
  if (window_ == nullptr) return;
  if (!fullScreen_) {
    Placement saved;
    SDL_GetWindowPosition(window_, &saved.x, &saved.y);
    SDL_GetWindowSize(window_, &saved.w, &saved.h);
    saved.maximised = isMaximised();
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      std::fprintf(stderr, "tavi-ui: full screen is not available: %s\n", SDL_GetError());
      return;
    }
    windowed_ = saved;
    fullScreen_ = true;
    return;
  }
  fullScreen_ = false;
  SDL_SetWindowFullscreen(window_, 0);
  if (windowed_.maximised) {
    // The placement from before the maximise is still kept for Restore.
    if (maximisedByHand_) {
      maximisedByHand_ = false;
      const Placement before = beforeMaximise_;
      maximise();
      beforeMaximise_ = before;
    } else {
      SDL_MaximizeWindow(window_);
    }
  } else {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
}

void StandaloneWindow::close() {
  if (view_ == nullptr || view_->closeRequested()) running_ = false;
}

bool StandaloneWindow::isMaximised() {
  return window_ != nullptr && (maximisedByHand_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0);
}

bool StandaloneWindow::isFullScreen() { return fullScreen_; }

void StandaloneWindow::requestScale(float factor) {
  if (factor > 0.0f && std::isfinite(factor)) pendingScale_ = factor;
}

int runStandalone(View* app, const StandaloneOptions& options) {
  StandaloneWindow window(app, options);
  return window.run();
}

}  // namespace tavi::ui
