#include "tests/editor/editor_harness.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <miniaudio.h>
#include <SDL_opengl.h>

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/factory/factory_sample_source.h"

// Last: Xlib's macros would clash with the headers above.
#include <SDL_syswm.h>

namespace tavi::testing {
namespace {

// Frames to wait for the pointer before moving it there again: windows of
// other tests come and go on the same X server, and a crossing can leave the
// pointer unknown to the window until it moves once more.
constexpr int kNudgeFrames = 5;

}  // namespace

bool failingAudio(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam) {
  // No back end at all: the output fails the way it does without a device.
  return output.open(host, jam, std::span<const ma_backend>());
}

bool nullBackendAudio(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam) {
  static constexpr std::array<ma_backend, 1> kNull = {ma_backend_null};
  return output.open(host, jam, kNull);
}

void ScriptedDialogs::start(const ui::FileDialogRequest& request, unsigned long) {
  requests.push_back(request);
  running_ = true;
  polls_ = 0;
}

std::optional<ui::FileDialogResult> ScriptedDialogs::poll() {
  if (!running_ || ++polls_ < 3) return std::nullopt;
  running_ = false;
  if (answers.empty()) return ui::FileDialogResult{ui::FileDialogStatus::Cancelled, {}};
  ui::FileDialogResult result{ui::FileDialogStatus::Chosen, std::move(answers.front())};
  answers.pop_front();
  return result;
}

EditorHarness::EditorHarness(Options options) : options_(std::move(options)) {
  // The display's own scale would make sizes differ between machines.
  setenv("TAVI_UI_SCALE", "1", 1);
  // As the program's `main` does: the factory samples that projects name come from the program.
  tm::useEmbeddedFactorySamples();
  std::vector<const char*> argv = {"tavimorra"};
  for (const std::string& a : options_.args) argv.push_back(a.c_str());
  startProgram(program, static_cast<int>(argv.size()), argv.data(), options_.audio);
}

EditorHarness::~EditorHarness() = default;

SDL_Window* EditorHarness::window() const { return window_ != nullptr ? window_->window() : nullptr; }

std::uint64_t EditorHarness::shownFrames() const {
  return window_ != nullptr ? window_->host().renderer().shownFrames() : 0;
}

EditorHarness& EditorHarness::then(std::function<void(EditorHarness&)> action) {
  steps_.push_back([action = std::move(action)](EditorHarness& h) {
    action(h);
    return true;
  });
  return *this;
}

EditorHarness& EditorHarness::until(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

EditorHarness& EditorHarness::wait(int frames) {
  steps_.push_back([left = frames](EditorHarness&) mutable { return --left <= 0; });
  return *this;
}

EditorHarness& EditorHarness::pause(double seconds) {
  // On the editor's clock and on the window's, which differ with a steady clock.
  auto until = std::make_shared<std::pair<double, double>>(-1.0, -1.0);
  steps_.push_back([until, seconds](EditorHarness& h) {
    if (until->first < 0.0) *until = {h.lastFrame.time + seconds, h.windowTime_ + seconds};
    return h.lastFrame.time >= until->first && h.windowTime_ >= until->second;
  });
  return *this;
}

bool EditorHarness::pointerAt(float x, float y, float tolerance) {
  const ImVec2 p = ImGui::GetIO().MousePos;
  if (std::fabs(p.x - x) < tolerance && std::fabs(p.y - y) < tolerance) {
    waited_ = 0;
    return true;
  }
  if (waited_++ % kNudgeFrames == 0) {
    SDL_WarpMouseInWindow(window(), static_cast<int>(std::lround(x)) + 1, static_cast<int>(std::lround(y)));
    SDL_WarpMouseInWindow(window(), static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  }
  return false;
}

std::shared_ptr<EditorHarness::Spot> EditorHarness::fixed(float x, float y) {
  return std::make_shared<Spot>(Spot{{}, ImVec2(x, y)});
}

EditorHarness& EditorHarness::pointAt(std::shared_ptr<Spot> spot, float dx, float dy, float tolerance) {
  return until([spot, dx, dy, tolerance](EditorHarness& h) {
    const ImVec2 p = spot->get(h);
    return h.pointerAt(p.x + dx, p.y + dy, tolerance);
  });
}

EditorHarness& EditorHarness::pointAt(float x, float y) { return pointAt(fixed(x, y), 0.0f, 0.0f); }

EditorHarness& EditorHarness::pointAt(Where where) {
  return pointAt(std::make_shared<Spot>(Spot{std::move(where), {}}), 0.0f, 0.0f);
}

EditorHarness& EditorHarness::click(float x, float y, int button) {
  return click([x, y](EditorHarness&) { return ImVec2(x, y); }, button);
}

EditorHarness& EditorHarness::click(Where where, int button) {
  auto spot = std::make_shared<Spot>(Spot{std::move(where), {}});
  pointAt(spot, 0.0f, 0.0f);
  then([=](EditorHarness& h) { h.pushButton(true, spot->get(h).x, spot->get(h).y, button, 1); });
  wait(2);
  then([=](EditorHarness& h) { h.pushButton(false, spot->get(h).x, spot->get(h).y, button, 1); });
  return wait(2);
}

EditorHarness& EditorHarness::doubleClick(float x, float y) {
  return doubleClick([x, y](EditorHarness&) { return ImVec2(x, y); });
}

EditorHarness& EditorHarness::doubleClick(Where where) {
  auto spot = std::make_shared<Spot>(Spot{std::move(where), {}});
  pointAt(spot, 0.0f, 0.0f);
  // On a loaded machine three frames can outlast the double-click time; the
  // user's two clicks are quick, whatever the frame rate. The first press
  // starts a new count (see pushButton), so the longer time never chains
  // them onto an earlier click at the same spot.
  auto usual = std::make_shared<float>(0.0f);
  then([usual](EditorHarness&) {
    *usual = ImGui::GetIO().MouseDoubleClickTime;
    ImGui::GetIO().MouseDoubleClickTime = 2.0f;
  });
  for (int clicks = 1; clicks <= 2; ++clicks) {
    then([=](EditorHarness& h) { h.pushButton(true, spot->get(h).x, spot->get(h).y, SDL_BUTTON_LEFT, clicks); });
    wait(1);
    then([=](EditorHarness& h) { h.pushButton(false, spot->get(h).x, spot->get(h).y, SDL_BUTTON_LEFT, clicks); });
    wait(1);
  }
  wait(1);
  return then([usual](EditorHarness&) { ImGui::GetIO().MouseDoubleClickTime = *usual; });
}

EditorHarness& EditorHarness::drag(float x, float y, float dx, float dy, int frames) {
  return drag([x, y](EditorHarness&) { return ImVec2(x, y); }, dx, dy, frames);
}

EditorHarness& EditorHarness::drag(Where where, float dx, float dy, int frames) {
  auto spot = std::make_shared<Spot>(Spot{std::move(where), {}});
  pointAt(spot, 0.0f, 0.0f);
  then([=](EditorHarness& h) { h.pushButton(true, spot->get(h).x, spot->get(h).y, SDL_BUTTON_LEFT, 1); });
  wait(2);
  for (int i = 1; i <= frames; ++i) pointAt(spot, dx * i / frames, dy * i / frames, kOnPixel);
  then([=](EditorHarness& h) { h.pushButton(false, spot->get(h).x + dx, spot->get(h).y + dy, SDL_BUTTON_LEFT, 1); });
  return wait(2);
}

EditorHarness& EditorHarness::press(Where where) {
  auto spot = std::make_shared<Spot>(Spot{std::move(where), {}});
  pointAt(spot, 0.0f, 0.0f, kOnPixel);
  then([=](EditorHarness& h) { h.pushButton(true, spot->get(h).x, spot->get(h).y, SDL_BUTTON_LEFT, 1); });
  return wait(2);
}

EditorHarness& EditorHarness::moveTo(Where where) {
  return pointAt(std::make_shared<Spot>(Spot{std::move(where), {}}), 0.0f, 0.0f, kOnPixel);
}

EditorHarness& EditorHarness::release() {
  then([](EditorHarness& h) {
    const ImVec2 at = ImGui::GetIO().MousePos;
    h.pushButton(false, at.x, at.y, SDL_BUTTON_LEFT, 1);
  });
  return wait(2);
}

EditorHarness& EditorHarness::holdModifiers(Uint16 modifiers) {
  then([=](EditorHarness& h) { h.pushModifiers(true, modifiers); });
  return wait(2);
}

EditorHarness& EditorHarness::releaseModifiers(Uint16 modifiers) {
  then([=](EditorHarness& h) { h.pushModifiers(false, modifiers); });
  return wait(2);
}

EditorHarness& EditorHarness::chord(SDL_Scancode key, Uint16 modifiers) {
  then([=](EditorHarness& h) { h.pushKey(true, key, modifiers); });
  wait(2);
  then([=](EditorHarness& h) { h.pushKey(false, key, modifiers); });
  return wait(2);
}

EditorHarness& EditorHarness::type(const std::string& text) {
  then([text](EditorHarness& h) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(h.window());
    SDL_strlcpy(e.text.text, text.c_str(), sizeof e.text.text);
    SDL_PushEvent(&e);
  });
  return wait(2);
}

EditorHarness& EditorHarness::drop(std::vector<std::string> paths) {
  then([paths = std::move(paths)](EditorHarness& h) {
    const Uint32 id = SDL_GetWindowID(h.window());
    SDL_Event e{};
    e.drop.windowID = id;
    e.type = SDL_DROPBEGIN;
    SDL_PushEvent(&e);
    for (const std::string& path : paths) {
      e.type = SDL_DROPFILE;
      e.drop.file = SDL_strdup(path.c_str());
      SDL_PushEvent(&e);
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    SDL_PushEvent(&e);
  });
  return wait(3);
}

EditorHarness& EditorHarness::pointAtMenuEntry(const std::string& label) {
  // Walks the pointer down the open popup (column after column when it has
  // several), a few pixels a frame, until the entry is hovered.
  return until([label, y = -1.0f, column = 0](EditorHarness& h) mutable {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // The newest popup that is not a submenu: passing over one opens it.
    ImGuiWindow* popup = nullptr;
    for (int i = g.OpenPopupStack.Size - 1; i >= 0 && popup == nullptr; --i) {
      ImGuiWindow* w = g.OpenPopupStack[i].Window;
      if (w != nullptr && (w->Flags & ImGuiWindowFlags_ChildMenu) == 0) popup = w;
    }
    if (popup == nullptr) return false;
    // A menu in columns lays them out in a table, whose id its entries' ids
    // hang from; one too narrow for the window stands them one under another.
    ImGuiTable* table = nullptr;
    for (int n = 0; n < g.Tables.GetMapSize() && table == nullptr; ++n)
      if (ImGuiTable* t = g.Tables.TryGetMapData(n);
          t != nullptr && t->OuterWindow == popup && t->ColumnsCount > 1 && t->LastFrameActive >= g.FrameCount - 1)
        table = t;
    const ImGuiID seed = table != nullptr ? table->ID : popup->ID;
    if (g.HoveredId != 0 && g.HoveredId == ImHashStr(label.c_str(), 0, seed)) return true;
    y = y < popup->Pos.y ? popup->Pos.y + 2.0f : y + 5.0f;
    if (y > popup->Pos.y + popup->Size.y) {
      y = popup->Pos.y + 2.0f;
      if (table != nullptr) column = (column + 1) % table->ColumnsCount;
    }
    float x = popup->Pos.x + popup->Size.x * 0.3f;
    if (table != nullptr) {
      const ImGuiTableColumn& c = table->Columns[column];
      x = c.MinX + (c.MaxX - c.MinX) * 0.3f;
    }
    SDL_WarpMouseInWindow(h.window(), static_cast<int>(x), static_cast<int>(y));
    return false;
  });
}

EditorHarness& EditorHarness::chooseMenuEntry(const std::string& label) {
  pointAtMenuEntry(label);
  auto at = std::make_shared<ImVec2>(-1.0f, -1.0f);
  then([at](EditorHarness& h) {
    *at = ImGui::GetIO().MousePos;
    h.pushButton(true, at->x, at->y, SDL_BUTTON_LEFT, 1);
  });
  wait(2);
  then([at](EditorHarness& h) { h.pushButton(false, at->x, at->y, SDL_BUTTON_LEFT, 1); });
  return wait(2);
}

EditorHarness& EditorHarness::shoot(const std::string& name) {
  look();
  return then([name](EditorHarness& h) { ui::testing::saveScreenshot(h.lastShot, name); });
}

EditorHarness& EditorHarness::look() {
  // Two frames filled in, so what the last step changed is on screen.
  then([](EditorHarness& h) { h.fillPixels_ = true; });
  wait(2);
  return then([](EditorHarness& h) {
    h.lastShot = ui::testing::grabWindow(h.window());
    h.fillPixels_ = false;
  });
}

EditorHarness& EditorHarness::idleFor(double seconds) {
  auto end = std::make_shared<double>(-1.0);
  // Runs in the frames the editor still draws and in the idle ticks between.
  return until([end, seconds](EditorHarness& h) {
    if (*end < 0.0) {
      *end = h.windowTime_ + seconds;
      h.idling_ = true;
    }
    if (h.windowTime_ < *end) return false;
    h.idling_ = false;
    return true;
  });
}

EditorHarness& EditorHarness::windowManagerClose() {
  return then([](EditorHarness& h) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(h.window(), &info) || info.subsystem != SDL_SYSWM_X11) return;
    ::Display* display = info.info.x11.display;
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = info.info.x11.window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, info.info.x11.window, False, NoEventMask, &e);
    XFlush(display);
  });
}

EditorHarness& EditorHarness::terminate() {
  return then([](EditorHarness&) { kill(getpid(), SIGTERM); });
}

std::string EditorHarness::openModal() {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  for (int i = g.OpenPopupStack.Size - 1; i >= 0; --i) {
    const ImGuiWindow* w = g.OpenPopupStack[i].Window;
    if (w != nullptr && (w->Flags & ImGuiWindowFlags_Modal) != 0) return w->Name;
  }
  return {};
}

void EditorHarness::pushButton(bool down, float x, float y, int button, int clicks) {
  // A first click starts a new count, however soon it follows one at the
  // same spot: two clicks of a test are a double-click only when it says so.
  if (down && clicks == 1) {
    const int imguiButton = button == SDL_BUTTON_LEFT ? ImGuiMouseButton_Left
                            : button == SDL_BUTTON_RIGHT ? ImGuiMouseButton_Right
                                                         : ImGuiMouseButton_Middle;
    ImGui::GetIO().MouseClickedTime[imguiButton] = -FLT_MAX;
  }
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window());
  e.button.button = static_cast<Uint8>(button);
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<Uint8>(clicks);
  e.button.x = static_cast<Sint32>(std::lround(x));
  e.button.y = static_cast<Sint32>(std::lround(y));
  SDL_PushEvent(&e);
}

namespace {

void pushKeyEvent(Uint32 windowId, bool press, SDL_Scancode code, Uint16 mod) {
  SDL_Event e{};
  e.type = press ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = windowId;
  e.key.state = press ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

}  // namespace

Uint16 EditorHarness::pushModifiers(bool down, Uint16 modifiers) {
  struct Modifier {
    Uint16 mod;
    SDL_Scancode code;
  };
  static constexpr Modifier kModifiers[] = {
      {KMOD_CTRL, SDL_SCANCODE_LCTRL}, {KMOD_SHIFT, SDL_SCANCODE_LSHIFT}, {KMOD_ALT, SDL_SCANCODE_LALT}};
  const Uint32 id = SDL_GetWindowID(window());
  const Uint16 held = modifiers & (KMOD_CTRL | KMOD_SHIFT | KMOD_ALT);
  Uint16 mod = down ? 0 : held & (KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT);
  for (const Modifier& m : kModifiers)
    if (held & m.mod) {
      if (down) mod |= m.mod & (KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT);
      else mod &= static_cast<Uint16>(~m.mod);
      pushKeyEvent(id, down, m.code, mod);
    }
  return mod;
}

void EditorHarness::pushKey(bool down, SDL_Scancode key, Uint16 modifiers) {
  const Uint32 id = SDL_GetWindowID(window());
  if (down) {
    const Uint16 mod = pushModifiers(true, modifiers);
    pushKeyEvent(id, true, key, mod);
  } else {
    pushKeyEvent(id, false, key, modifiers & (KMOD_LCTRL | KMOD_LSHIFT | KMOD_LALT));
    pushModifiers(false, modifiers);
  }
}

int EditorHarness::run(int frameLimit) {
  ui::StandaloneOptions options = programWindowOptions();
  options.width = options_.width;
  options.height = options_.height;
  options.uiScale = options_.scale;
  ui::StandaloneWindow window(this, options);
  window_ = &window;
  auto scripted = std::make_unique<ScriptedDialogs>();
  scripted->answers = std::move(dialogAnswers);
  dialogs = scripted.get();
  window.host().useFileDialogs(std::move(scripted));
  frameLimit_ = frameLimit;
  const int code = window.run();
  dialogRequests = dialogs->requests;
  window_ = nullptr;
  dialogs = nullptr;
  return code;
}

void EditorHarness::draw(const ui::FrameInfo& frame) {
  ++frameNumber;
  lastFrame = frame;
  windowTime_ = frame.time;
  if (options_.frameSeconds > 0.0) {
    lastFrame.time = (frameNumber - 1) * options_.frameSeconds;
    lastFrame.dt = frameNumber > 1 ? static_cast<float>(options_.frameSeconds) : 0.0f;
  }
  program.view->draw(lastFrame);
  if (eachFrame) eachFrame(*this);
  if (!steps_.empty() && steps_.front()(*this)) steps_.pop_front();
  if (steps_.empty() || frameNumber >= frameLimit_) {
    closing_ = true;
    frame.window->close();
  }
  // The frame's draw lists go to OpenGL after this; the software renderer
  // under the test's X server spends most of a frame filling its pixels.
  // Without a screenshot coming nobody reads them, so the primitives are
  // dropped before rasterisation (the clear with them); everything before,
  // the editor, its draw lists, the upload and the draw calls, still runs.
  // The window's renderer shows the first frame after each switch whatever
  // it holds, so the frame a screenshot reads is filled in.
  if (fillPixels_) glDisable(GL_RASTERIZER_DISCARD);
  else glEnable(GL_RASTERIZER_DISCARD);
}

bool EditorHarness::wantsFrame() { return !idling_ || program.view->wantsFrame(); }

bool EditorHarness::calmFramesSuffice() { return idling_ && program.view->calmFramesSuffice(); }

void EditorHarness::idle(double time) {
  ++idleTicks;
  windowTime_ = time;
  program.view->idle(options_.frameSeconds > 0.0 ? lastFrame.time : time);
  if (idling_ && !steps_.empty() && steps_.front()(*this)) steps_.pop_front();
}

bool EditorHarness::closeRequested() { return closing_ || program.view->closeRequested(); }

std::vector<tm::EditCommand> EditorHarness::queuedCommands() const {
  const tm::Engine& engine = program.host->engine;
  std::vector<tm::EditCommand> out;
  const std::uint32_t write = engine.commandWrite.load(std::memory_order_acquire);
  for (std::uint32_t i = engine.commandRead.load(std::memory_order_acquire); i != write;
       i = (i + 1) % tm::Engine::commandCapacity)
    out.push_back(engine.commands[i]);
  return out;
}

std::vector<tm::EditCommand> EditorHarness::takeCommands() {
  std::vector<tm::EditCommand> out = queuedCommands();
  tm::Engine& engine = program.host->engine;
  engine.commandRead.store(engine.commandWrite.load(std::memory_order_acquire), std::memory_order_release);
  return out;
}

}  // namespace tavi::testing
