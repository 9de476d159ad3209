#include "ui/linux/window_host.h"

#include <SDL_syswm.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl2.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#include "ui/context/ui_context.h"
#include "ui/draw/root_window.h"

namespace tavi::ui::sdl {

namespace {

// No flash of the toolkit lasts longer; frames go on while a younger one fades.
constexpr double kLongestFlashSeconds = 2.0;

std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Input that would act on the view; held back while a file dialog is open,
// as the window is inactive behind a modal dialog. Releases pass, so no key
// or button stays down.
bool isPress(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return true;
    default:
      return false;
  }
}

// Where SDL's pointer motion events last put the pointer in the window, while
// the window has the pointer; nothing when it has not. The global position
// the SDL back end reads every frame is a cache that X11 refreshes only on
// raw device motion: a pointer warped by another client (a remote desktop, a
// scripting tool) leaves it at the previous click, so the motion events are
// the position to trust.
std::optional<ImVec2> pointerFromMotion(SDL_Window* window) {
  if (window == nullptr || SDL_GetMouseFocus() != window) return std::nullopt;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return ImVec2(static_cast<float>(x), static_cast<float>(y));
}

// Where the X server has the pointer, in the window's pixels, whether or not
// the window has it. SDL refreshes its cache of it (see pointerFromMotion)
// on the device's raw events, a button's among them, so it is current when
// a button has just come up.
ImVec2 pointerFromServer(SDL_Window* window) {
  int mouseX = 0, mouseY = 0, windowX = 0, windowY = 0;
  SDL_GetGlobalMouseState(&mouseX, &mouseY);
  SDL_GetWindowPosition(window, &windowX, &windowY);
  return ImVec2(static_cast<float>(mouseX - windowX), static_cast<float>(mouseY - windowY));
}

std::uint32_t buttonBit(Uint8 button) { return button >= 1 && button <= 32 ? 1u << (button - 1) : 0u; }
std::uint32_t buttonBit(const SDL_Event& event) { return buttonBit(event.button.button); }

// Events after which the window hears nothing more of a held button: the
// keyboard focus went elsewhere, or the window can no longer be seen, which
// ends the X server's hold of the pointer for it.
bool losesHeldButtons(const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return false;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_HIDDEN:
    case SDL_WINDOWEVENT_MINIMIZED:
      return true;
    default:
      return false;
  }
}

// Window events after which the window shows its next frame whatever it
// holds: what the window showed may be gone, or have another size.
bool showsAfresh(Uint8 windowEvent) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      return true;
    default:
      return false;
  }
}

// Marks a frame as under way until the scope ends, however it ends.
struct FrameFlag {
  bool& flag;
  explicit FrameFlag(bool& f) : flag(f) { flag = true; }
  ~FrameFlag() { flag = false; }
};

unsigned long x11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace

WindowHost::WindowHost() : dialogs_(std::make_unique<HelperFileDialogs>()) {}

WindowHost::~WindowHost() { shutdown(); }

bool WindowHost::init(SDL_Window* window) {
  window_ = window;
  device_ = GlDevice::create(window);
  if (!device_) {
    shutdown();
    return false;
  }
  UiContext::destroy(context_);
  context_ = nullptr;
  try {
    context_ = UiContext::create();
  } catch (...) {
    shutdown();
    throw;
  }
  {
    ContextScope scope(context_);
    bool started =
        ImGui_ImplSDL2_InitForOpenGL(window, device_.glContext()) && ImGui_ImplOpenGL3_Init(device_.glslVersion());
    if (!started) {
      shutdown();
      return false;
    }
  }
  context_->additiveCallback = additiveBlendCallback;
  renderer_.create();
  // Files dropped from other programs arrive as drop events only when asked for.
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  return true;
}

void WindowHost::shutdown() {
  if (dialogs_ != nullptr) dialogs_->cancel();
  dialogKey_.reset();
  if (device_) {
    device_.makeCurrent();
    renderer_.release();
  }
  if (context_ != nullptr) {
    ContextScope scope(context_);
    if (ImGui::GetIO().BackendRendererUserData != nullptr) ImGui_ImplOpenGL3_Shutdown();
    if (ImGui::GetIO().BackendPlatformUserData != nullptr) ImGui_ImplSDL2_Shutdown();
  }
  UiContext::destroy(context_);
  context_ = nullptr;
  device_.release();
  dropBatch_.clear();
  buttonsDown_ = 0;
  window_ = nullptr;
}

void WindowHost::processEvent(const SDL_Event& event) {
  if (context_ == nullptr) return;
  switch (event.type) {
    case SDL_DROPBEGIN:
      dropBatch_.clear();
      return;
    case SDL_DROPFILE:
      if (event.drop.file != nullptr) {
        dropBatch_.emplace_back(event.drop.file);
        SDL_free(event.drop.file);
      }
      return;
    case SDL_DROPTEXT:
      // Dragged text is not a file; the window takes none.
      SDL_free(event.drop.file);
      return;
    case SDL_DROPCOMPLETE:
      deliverDrop();
      return;
    default:
      break;
  }
  if (event.type == SDL_WINDOWEVENT && showsAfresh(event.window.event)) renderer_.showNext();
  if (dialogOpen() && isPress(event)) return;
  ContextScope scope(context_);
  const Uint32 id = SDL_GetWindowID(window_);
  if (event.type == SDL_MOUSEBUTTONUP && event.button.windowID != id && (buttonsDown_ & buttonBit(event)) != 0) {
    // A button pressed on the window came up off it. Once the pointer has
    // left, SDL tells such a release for no window and the back end drops
    // it, so the gesture would go on as if the button were still down: the
    // next move into the window would drag, the next click land on the held
    // item. It is the window's release, where the pointer is now.
    releaseButton(event.button.button, event.button.which, pointerFromServer(window_));
    return;
  }
  if (losesHeldButtons(event) && buttonsDown_ != 0) {
    // No release will come: every held button comes up where the pointer
    // was last seen, before the back end hears of the loss.
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    for (Uint8 button = 1; button <= 32; ++button)
      if ((buttonsDown_ & buttonBit(button)) != 0)
        releaseButton(button, 0, ImVec2(static_cast<float>(x), static_cast<float>(y)));
  }
  // The buttons as the back end counts them, from the events it is given.
  if (event.type == SDL_MOUSEBUTTONDOWN && event.button.windowID == id) buttonsDown_ |= buttonBit(event);
  if (event.type == SDL_MOUSEBUTTONUP) buttonsDown_ &= ~buttonBit(event);
  ImGui_ImplSDL2_ProcessEvent(&event);
}

void WindowHost::releaseButton(Uint8 button, Uint32 which, ImVec2 at) {
  // Through the back end, as the window's own events, so that its count of
  // held buttons stays true: the pointer there first, then the release.
  const Uint32 id = SDL_GetWindowID(window_);
  SDL_Event moved{};
  moved.type = SDL_MOUSEMOTION;
  moved.motion.windowID = id;
  moved.motion.which = which;
  moved.motion.state = buttonsDown_;
  moved.motion.x = static_cast<Sint32>(std::lround(at.x));
  moved.motion.y = static_cast<Sint32>(std::lround(at.y));
  ImGui_ImplSDL2_ProcessEvent(&moved);
  SDL_Event up{};
  up.type = SDL_MOUSEBUTTONUP;
  up.button.windowID = id;
  up.button.which = which;
  up.button.button = button;
  up.button.state = SDL_RELEASED;
  up.button.clicks = 1;
  up.button.x = moved.motion.x;
  up.button.y = moved.motion.y;
  ImGui_ImplSDL2_ProcessEvent(&up);
  buttonsDown_ &= ~buttonBit(button);
}

void WindowHost::deliverDrop() {
  if (dropBatch_.empty()) return;
  // Drop events carry no position, and the pointer still rests where the
  // files were let go. A drag from another program holds the pointer, so
  // the window sees no motion of it; the global position, which that drag's
  // device motion keeps fresh, is then the one to take.
  std::optional<ImVec2> at = pointerFromMotion(window_);
  if (!at) at = pointerFromServer(window_);
  DroppedFiles& files = context_->droppedFiles;
  files.setHover(std::move(dropBatch_), *at);
  files.setDropped(*at);
  dropBatch_.clear();
}

bool WindowHost::canBuildFrame() const { return context_ != nullptr && device_ && !inFrame_; }

void WindowHost::buildFrame(View* view, WindowControls* window, bool framed) {
  dialogAnswered_ = false;  // this frame takes the answer

  const std::int64_t now = steadyNs();
  if (haveLast_) {
    dt_ = static_cast<float>(static_cast<double>(now - lastNs_) / 1e9);
    time_ += dt_;
  }
  haveLast_ = true;
  lastNs_ = now;

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // With no button held the back end has just queued the global pointer
  // position, which may be stale (see pointerFromMotion): the motion events'
  // position, queued after it, is the one the frame keeps, and off the
  // window no position at all, so that leaving it clears the hover. While a
  // button is held the back end queues nothing and a drag that leaves the
  // window follows the captured motion.
  if (buttonsDown_ == 0) {
    const std::optional<ImVec2> at = pointerFromMotion(window_);
    ImGui::GetIO().AddMousePosEvent(at ? at->x : -FLT_MAX, at ? at->y : -FLT_MAX);
  }
  ImGui::NewFrame();

  const ImVec2 display = ImGui::GetIO().DisplaySize;
  FrameInfo frame;
  frame.time = time_;
  frame.dt = dt_;
  frame.viewport = Rect{0.0f, 0.0f, std::max(display.x, 0.0f), std::max(display.y, 0.0f)};
  frame.scale = context_->displayScale;
  frame.window = window;
  context_->stillLayer = renderer_.stillLayer();
  drawRoot(view, frame, framed);
}

bool WindowHost::renderFrame(View* view, WindowControls* window, bool framed, std::uint32_t syncInterval) {
  if (!canBuildFrame()) return false;
  FrameFlag guard(inFrame_);
  ContextScope scope(context_);
  buildFrame(view, window, framed);
  ImGui::Render();
  renderer_.render(ImGui::GetDrawData(), framed, device_, syncInterval);
  return true;
}

bool WindowHost::inputFrame(View* view, WindowControls* window, bool framed) {
  if (!canBuildFrame()) return false;
  FrameFlag guard(inFrame_);
  ContextScope scope(context_);
  buildFrame(view, window, framed);
  // Textures the frame asked for stay queued in the atlas for the next
  // rendered frame.
  ImGui::EndFrame();
  return true;
}

bool WindowHost::inputQueued() const {
  if (context_ == nullptr) return false;
  ContextScope scope(context_);
  return !ImGui::GetCurrentContext()->InputEventsQueue.empty();
}

bool WindowHost::drawFrame(View* view, WindowControls* window, bool framed, std::uint32_t syncInterval) {
  bool drawn = renderFrame(view, window, framed, syncInterval);
  pumpFileDialog();
  return drawn;
}

void WindowHost::pumpFileDialog() {
  if (context_ == nullptr || dialogs_ == nullptr) return;
  FileDialogState& state = context_->fileDialogs;
  if (!dialogKey_) {
    auto pending = state.takePending();
    if (!pending) return;
    dialogKey_ = pending->first;
    dialogs_->start(pending->second, x11Window(window_));
  }
  if (std::optional<FileDialogResult> result = dialogs_->poll()) {
    state.storeResult(*dialogKey_, std::move(*result));
    dialogKey_.reset();
    dialogAnswered_ = true;
  }
}

bool WindowHost::wantsFrame() const {
  if (context_ == nullptr) return false;
  if (dialogOpen() || dialogAnswered_) return true;
  const FileDialogState& dialogs = context_->fileDialogs;
  if (dialogs.pending || dialogs.running) return true;
  ContextScope scope(context_);
  // A flash nobody draws any more is never erased; its age still ends it.
  const double now = ImGui::GetTime();
  for (const auto& [id, startedAt] : context_->flashTimes)
    if (now - startedAt < kLongestFlashSeconds) return true;
  return ImGui::IsAnyItemActive() || ImGui::GetIO().WantTextInput || inputQueued();
}

double WindowHost::clock() const {
  if (!haveLast_) return 0.0;
  return time_ + static_cast<double>(steadyNs() - lastNs_) / 1e9;
}

void WindowHost::useFileDialogs(std::unique_ptr<FileDialogRunner> runner) {
  if (dialogs_ != nullptr) dialogs_->cancel();
  dialogs_ = std::move(runner);
  if (dialogKey_ && context_ != nullptr) context_->fileDialogs.storeResult(*dialogKey_, FileDialogResult{});
  dialogKey_.reset();
}

}  // namespace tavi::ui::sdl
