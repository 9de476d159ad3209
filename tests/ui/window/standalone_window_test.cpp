#include "ui/window/standalone_window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "tests/ui/window_grab.h"
#include "ui/context/file_dialog.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/widgets/drop_zone.h"
#include "ui/widgets/interaction.h"

// Last: Xlib's macros (None, Bool) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tavi::ui {
namespace {

constexpr Rect kButton{100, 100, 120, 60};
// A second button, far enough from the first that clicks alternating between
// the two are never double-clicks.
constexpr Rect kFarButton{60, 300, 160, 60};
// Clicks of a burst pushed all at once: one change of each button per frame
// would take twice as many frames.
constexpr int kBurstClicks = 40;
// How far the drags on the near button go, staying on it.
constexpr float kDragMove = 40.0f;
constexpr Rect kDropZone{300, 200, 200, 150};
// An item on the window's left edge, where the pointer leaves it.
constexpr Rect kEdge{0, 180, 40, 60};
constexpr Rect kMarker{560, 60, 40, 40};
constexpr std::string_view kWavTypes[] = {".wav"};
// Left edge of the test window, in the screen's top-right corner.
constexpr int kClearOfOthersX = 1280;
// Frames to wait for the pointer before moving it again.
constexpr int kNudgeFrames = 10;
// Frames a step waits for what a fault would lose before the script goes on.
constexpr int kGiveUpFrames = 30;
// Frames after which a script that is stuck gives up and closes the window.
constexpr int kFrameLimit = 600;
// Frames watched after the pointer has left the window, and after an idle
// window woke.
constexpr int kWatchFrames = 8;

std::vector<unsigned char> iconPng() {
  std::vector<unsigned char> rgba(16 * 16 * 4, 200);
  std::vector<unsigned char> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* v = static_cast<std::vector<unsigned char>*>(context);
        v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      },
      &out, 16, 16, 4, rgba.data(), 16 * 4);
  return out;
}

// The X11 connection and window behind an SDL window.
struct X11Window {
  Display* display = nullptr;
  ::Window window = 0;
  explicit operator bool() const { return display != nullptr; }
};

X11Window x11Of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

// The X11 class the desktop sees for the window.
std::string x11Class(SDL_Window* window) {
  X11Window x = x11Of(window);
  XClassHint hint{};
  if (!x || XGetClassHint(x.display, x.window, &hint) == 0) return {};
  std::string name = hint.res_class != nullptr ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  return name;
}

// Where the X server has the pointer, in the window's pixels.
ImVec2 x11Pointer(SDL_Window* window) {
  X11Window x = x11Of(window);
  ::Window root = 0, child = 0;
  int rootX = 0, rootY = 0, winX = 0, winY = 0;
  unsigned int mask = 0;
  if (!x || !XQueryPointer(x.display, x.window, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) return {-1, -1};
  return ImVec2(static_cast<float>(winX), static_cast<float>(winY));
}

// Two left-button presses on the caption band, delivered by the X server as
// a desktop's pointer would: they pass through the window's hit test.
void doubleClickCaption(SDL_Window* window) {
  X11Window x = x11Of(window);
  if (!x) return;
  Display* display = x.display;
  for (int i = 0; i < 2; ++i)
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent event{};
      event.xbutton.type = type;
      event.xbutton.display = display;
      event.xbutton.window = x.window;
      event.xbutton.root = DefaultRootWindow(display);
      event.xbutton.x = 400;
      event.xbutton.y = 15;
      event.xbutton.button = Button1;
      event.xbutton.same_screen = True;
      XSendEvent(display, x.window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                 &event);
    }
  XFlush(display);
}

// Answers each dialog after a number of frames with one chosen file, and
// remembers what it was asked.
class ScriptedDialogs : public sdl::FileDialogRunner {
 public:
  ScriptedDialogs(int answerAfter, const int* frame) : answerAfter_(answerAfter), frame_(frame) {}
  void start(const FileDialogRequest& request, unsigned long) override {
    requests.push_back(request);
    polls_ = 0;
  }
  std::optional<FileDialogResult> poll() override {
    if (polls_++ < answerAfter_) return std::nullopt;
    answeredAfterFrame = *frame_;
    return FileDialogResult{FileDialogStatus::Chosen, {"/picked/kick.wav"}};
  }
  void cancel() override {}

  std::vector<FileDialogRequest> requests;
  int answeredAfterFrame = -1;

 private:
  int answerAfter_;
  const int* frame_;
  int polls_ = 0;
};

// Drives the real window through a script: the pointer is warped first,
// then events are pushed into SDL as a desktop would send them, and every
// frame records what the view saw.
class ScriptedView : public View {
 public:
  enum class Step { Start, PointOnButton, Release, AwaitClick, Burst, AwaitBurst, QuickDrag, AwaitQuickDrag,
                    HeldDrag, LateRelease, AwaitLateRelease, DragOffWindow, ReleaseOffWindow, AwaitReleaseOffWindow,
                    AwaitClickAfterIt, FocusDrag, FocusLoss, AwaitFocusRelease, LeaveWindow, AwaitLeft, PointBack, Sleep,
                    AwaitWake, Chord, ChordUp, AwaitChord,
                    PointOnZone, AwaitDrop,
                    Request, AwaitAnswer, CaptionDoubleClick, AwaitFullScreen, AwaitWindowed, Mark, Screenshot,
                    Rescale, AwaitScale };


  void draw(const FrameInfo& frame) override {
    ++frameNumber;
    if (frameNumber == 0) first = frame;
    last = frame;
    if (frameNumber >= kFrameLimit) frame.window->close();

    InteractSpec spec;
    spec.rect = kButton;
    const Interaction near = interact("test.button", spec);
    spec.rect = kEdge;
    edge_ = interact("test.edge", spec);
    if (near.released && step >= Step::QuickDrag && step <= Step::AwaitFocusRelease)
      releases.push_back(Release{ImGui::GetIO().MousePos, ImGui::GetIO().MouseDelta, near.totalDelta, near.pointer});
    clicks += near.clicked ? 1 : 0;
    doubleClicks += near.doubleClicked ? 1 : 0;
    spec.rect = kFarButton;
    farClicks += interact("test.far", spec).clicked ? 1 : 0;
    // Whether the previous frame was shown is known only now.
    const std::uint64_t shown = window_ != nullptr ? window_->host().renderer().shownFrames() : 0;
    if (step == Step::AwaitBurst && shown != shownBefore_) ++framesShownForBurst;
    shownBefore_ = shown;
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_S)) ++chords;
    DropResult drop = dropZone(kDropZone, kWavTypes);
    if (drop.dropped) dropped = drop.paths;
    if (std::optional<FileDialogResult> result = takeFileDialogResult("test.open")) {
      answer = result;
      answerFrame = frameNumber;
    }
    if (step == Step::AwaitAnswer && frameNumber == requestFrame + 1) {
      busyWhileOpen = fileDialogBusy();
      secondRequestRefused = !requestFileDialog("test.other", FileDialogRequest{});
      // The window is behind a modal dialog: this chord must not reach the view.
      key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
      key(true, SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL);
      key(false, SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL);
      key(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE);
    }
    if (step == Step::AwaitWake) afterWake.push_back(AfterWake{ImGui::GetFrameCount(), farClicks,
                                                              ImGui::GetCurrentContext()->FrameCountRendered});
    advance(frame);
  }

  // The window rests once the script sleeps, and the click that wakes it is
  // pushed from the rest.
  bool wantsFrame() override { return step != Step::Sleep; }
  void idle(double) override {
    if (step != Step::Sleep || ++idleTicks < 3) return;
    farClicksBeforeWake = farClicks;
    quickClick(kFarButton);
    step = Step::AwaitWake;
  }

  // What the release frame of a drag on the near button saw.
  struct Release {
    ImVec2 mouse, mouseDelta, totalDelta, pointer;
  };
  std::vector<Release> releases;
  // Once the focus was lost mid-drag and the pointer then left the window.
  bool leftWindow = false;
  bool hoveredAfterLeaving = false;  // the edge item, or any item, in a watched frame
  // The frames that followed a click on the far button made while the
  // window rested: each one's number, the clicks it had seen and the last
  // frame rendered before it.
  struct AfterWake {
    int frame = 0, farClicks = 0, lastRendered = 0;
  };
  std::vector<AfterWake> afterWake;
  int idleTicks = 0;
  int farClicksBeforeWake = -1;
  int frameNumber = -1;
  FrameInfo first, last;
  bool reentrantFrameRefused = false;
  int clicks = 0, farClicks = 0, doubleClicks = 0;
  int clicksBeforeOffWindow = 0, farClicksBeforeOffWindow = 0;
  ImVec2 serverPointer{-1, -1};  // the X server's pointer when the button came up off the window
  int framesShownForBurst = 0;  // shown while the burst was being taken
  int chords = 0;
  std::vector<std::string> dropped;
  int requestFrame = -1, answerFrame = -1;
  std::optional<FileDialogResult> answer;
  bool busyWhileOpen = false, secondRequestRefused = false;
  bool enteredFullScreen = false;
  std::string windowClass;
  int minW = 0, minH = 0;
  testing::Screenshot screenshot;
  void attach(StandaloneWindow* window) { window_ = window; }

 private:
  void push(SDL_Event event) {
    Uint32 id = SDL_GetWindowID(window_->window());
    switch (event.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        event.key.windowID = id;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        event.button.windowID = id;
        break;
      case SDL_MOUSEMOTION:
        event.motion.windowID = id;
        break;
      default:
        event.drop.windowID = id;
    }
    SDL_PushEvent(&event);
  }
  void key(bool down, SDL_Scancode code, SDL_Keycode sym, Uint16 mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    push(e);
  }
  void button(bool down, const Rect& r) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(r.x + r.w / 2);
    e.button.y = static_cast<Sint32>(r.y + r.h / 2);
    push(e);
  }
  void motion(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(x);
    e.motion.y = static_cast<Sint32>(y);
    push(e);
  }
  // A move onto r's centre, then a press and release there, all queued at once.
  void quickClick(const Rect& r) {
    motion(r.x + r.w / 2, r.y + r.h / 2);
    button(true, r);
    button(false, r);
  }
  // A press on the near button and half a drag's move, to be held.
  void heldDrag() {
    motion(kButton.x + kButton.w / 2, kButton.y + kButton.h / 2);
    button(true, kButton);
    motion(kButton.x + kButton.w / 2 + kDragMove / 2, kButton.y + kButton.h / 2);
  }
  bool heldAtHalfDrag() const {
    return ImGui::IsMouseDown(ImGuiMouseButton_Left) && ImGui::GetIO().MousePos.x == kButton.x + kButton.w / 2 + kDragMove / 2;
  }
  void windowEvent(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(what);
    e.window.windowID = SDL_GetWindowID(window_->window());
    SDL_PushEvent(&e);
  }
  // Whether the step has waited long enough for what may never come (a
  // release or a click lost to a held button); the script then goes on.
  bool gaveUp() const { return frameNumber - stepFrame_ > kGiveUpFrames; }
  void warpTo(const Rect& r) {
    SDL_WarpMouseInWindow(window_->window(), static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
  }
  // Whether Dear ImGui sees the pointer on r's centre. Windows of other
  // tests come and go on the same server, and a crossing can leave the
  // pointer unknown to the view until it moves again; so it is nudged there
  // anew every few frames, as a hand on a mouse would.
  bool pointerOn(const Rect& r) {
    ImVec2 p = ImGui::GetIO().MousePos;
    if (std::fabs(p.x - (r.x + r.w / 2)) < 1.5f && std::fabs(p.y - (r.y + r.h / 2)) < 1.5f) return true;
    if (++waited_ % kNudgeFrames == 0) {
      SDL_WarpMouseInWindow(window_->window(), static_cast<int>(r.x + r.w / 2) + 1, static_cast<int>(r.y + r.h / 2));
      warpTo(r);
    }
    return false;
  }

  void advance(const FrameInfo& frame) {
    if (window_ == nullptr) return;
    if (step != stepSeen_) {
      stepSeen_ = step;
      stepFrame_ = frameNumber;
    }
    switch (step) {
      case Step::Start:
        // Window tests run side by side on one X server, their windows in
        // the middle of the screen; this one keeps its corner clear of them.
        SDL_SetWindowPosition(window_->window(), kClearOfOthersX, 0);
        SDL_RaiseWindow(window_->window());
        windowClass = x11Class(window_->window());
        reentrantFrameRefused = !window_->host().renderFrame(this, frame.window, true, 0);
        warpTo(kButton);
        step = Step::PointOnButton;
        break;
      case Step::PointOnButton:
        if (!pointerOn(kButton)) break;
        button(true, kButton);
        step = Step::Release;
        break;
      case Step::Release:
        button(false, kButton);
        step = Step::AwaitClick;
        break;
      case Step::AwaitClick:
        if (clicks > 0) step = Step::Burst;
        break;
      case Step::Burst:
        // Clicks made far faster than frames come, alternating between the
        // buttons, then a second click on the same spot: a double-click.
        for (int i = 0; i < kBurstClicks; ++i) quickClick(i % 2 == 0 ? kFarButton : kButton);
        quickClick(kButton);
        step = Step::AwaitBurst;
        break;
      case Step::AwaitBurst:
        if (doubleClicks > 0) step = Step::QuickDrag;
        break;
      case Step::QuickDrag:
        // A drag quicker than a frame: press, two moves and the release at
        // once, the release at the second move's point.
        motion(kButton.x + kButton.w / 2, kButton.y + kButton.h / 2);
        button(true, kButton);
        motion(kButton.x + kButton.w / 2 + kDragMove / 2, kButton.y + kButton.h / 2);
        motion(kButton.x + kButton.w / 2 + kDragMove, kButton.y + kButton.h / 2);
        button(false, Rect{kButton.x + kDragMove, kButton.y, kButton.w, kButton.h});
        step = Step::AwaitQuickDrag;
        break;
      case Step::AwaitQuickDrag:
        if (!releases.empty()) step = Step::HeldDrag;
        break;
      case Step::HeldDrag:
        motion(kButton.x + kButton.w / 2, kButton.y + kButton.h / 2);
        button(true, kButton);
        motion(kButton.x + kButton.w / 2 + kDragMove / 2, kButton.y + kButton.h / 2);
        step = Step::LateRelease;
        break;
      case Step::LateRelease:
        // The last move and the release in one batch, after frames of holding.
        if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) break;
        motion(kButton.x + kButton.w / 2 + kDragMove, kButton.y + kButton.h / 2);
        button(false, Rect{kButton.x + kDragMove, kButton.y, kButton.w, kButton.h});
        step = Step::AwaitLateRelease;
        break;
      case Step::AwaitLateRelease:
        if (releases.size() > 1) step = Step::DragOffWindow;
        break;
      case Step::DragOffWindow:
        clicksBeforeOffWindow = clicks;
        farClicksBeforeOffWindow = farClicks;
        heldDrag();
        step = Step::ReleaseOffWindow;
        break;
      case Step::ReleaseOffWindow: {
        // Let go off the window: SDL tells the release for no window, and the
        // pointer is where the X server has it.
        if (!heldAtHalfDrag()) break;
        serverPointer = x11Pointer(window_->window());
        SDL_Event up{};
        up.type = SDL_MOUSEBUTTONUP;
        up.button.button = SDL_BUTTON_LEFT;
        up.button.state = SDL_RELEASED;
        up.button.clicks = 1;
        SDL_PushEvent(&up);
        step = Step::AwaitReleaseOffWindow;
        break;
      }
      case Step::AwaitReleaseOffWindow:
        if (releases.size() < 3 && !gaveUp()) break;
        // Back over the button, then a click on the other one.
        motion(kButton.x + kButton.w / 2 - kDragMove, kButton.y + kButton.h / 2);
        quickClick(kFarButton);
        step = Step::AwaitClickAfterIt;
        break;
      case Step::AwaitClickAfterIt:
        if (farClicks > farClicksBeforeOffWindow || gaveUp()) step = Step::FocusDrag;
        break;
      case Step::FocusDrag:
        heldDrag();
        step = Step::FocusLoss;
        break;
      case Step::FocusLoss:
        // Held and moved; then the focus goes elsewhere, and no release comes.
        if (!heldAtHalfDrag()) break;
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        step = Step::AwaitFocusRelease;
        break;
      case Step::AwaitFocusRelease:
        if (releases.size() < 4 && !gaveUp()) break;
        step = Step::LeaveWindow;
        break;
      case Step::LeaveWindow: {
        // Still without the focus, the pointer leaves the window across the
        // edge item, once the window no longer captures it: SDL then tells
        // the crossing as a last move onto the window's edge.
        if ((SDL_GetWindowFlags(window_->window()) & SDL_WINDOW_MOUSE_CAPTURE) != 0 && !gaveUp()) break;
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_->window(), &x, &y);
        SDL_WarpMouseGlobal(x - 300, y + static_cast<int>(kEdge.y + kEdge.h / 2));
        step = Step::AwaitLeft;
        break;
      }
      case Step::AwaitLeft: {
        // Nothing stays hovered, as if the button were still down somewhere.
        if (SDL_GetMouseFocus() == window_->window() && !gaveUp()) break;
        const int watched = leftFrames_++;
        leftWindow = SDL_GetMouseFocus() != window_->window();
        if (watched >= 2) hoveredAfterLeaving |= edge_.hovered || ImGui::GetCurrentContext()->HoveredId != 0;
        if (watched < kWatchFrames) break;
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        warpTo(kMarker);
        step = Step::PointBack;
        break;
      }
      case Step::PointBack:
        if (pointerOn(kMarker)) step = Step::Sleep;
        break;
      case Step::Sleep:
        break;
      case Step::AwaitWake:
        if (static_cast<int>(afterWake.size()) > kWatchFrames) step = Step::Chord;
        break;
      case Step::Chord:
        key(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
        key(true, SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL);
        step = Step::ChordUp;
        break;
      case Step::ChordUp:
        key(false, SDL_SCANCODE_S, SDLK_s, KMOD_LCTRL);
        key(false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE);
        step = Step::AwaitChord;
        break;
      case Step::AwaitChord:
        if (chords == 0) break;
        warpTo(kDropZone);
        step = Step::PointOnZone;
        break;
      case Step::PointOnZone: {
        if (!pointerOn(kDropZone)) break;
        SDL_Event e{};
        e.type = SDL_DROPBEGIN;
        push(e);
        e.type = SDL_DROPFILE;
        e.drop.file = SDL_strdup("/samples/KICK.WAV");
        push(e);
        e.type = SDL_DROPCOMPLETE;
        e.drop.file = nullptr;
        push(e);
        step = Step::AwaitDrop;
        break;
      }
      case Step::AwaitDrop:
        if (!dropped.empty()) step = Step::Request;
        break;
      case Step::Request: {
        FileDialogRequest request;
        request.mode = FileDialogMode::Save;
        request.title = "Save project";
        request.filters = {{"Project", {"tavi"}}};
        request.folder = "/home/me";
        request.defaultName = "groove";
        if (requestFileDialog("test.open", request)) {
          requestFrame = frameNumber;
          step = Step::AwaitAnswer;
        }
        break;
      }
      case Step::AwaitAnswer:
        if (answer) step = Step::CaptionDoubleClick;
        break;
      case Step::CaptionDoubleClick:
        doubleClickCaption(window_->window());
        step = Step::AwaitFullScreen;
        break;
      case Step::AwaitFullScreen:
        if (!window_->isFullScreen()) break;
        enteredFullScreen = true;
        doubleClickCaption(window_->window());
        step = Step::AwaitWindowed;
        break;
      case Step::AwaitWindowed:
        if (!window_->isFullScreen()) step = Step::Mark;
        break;
      case Step::Mark:
        fillRect(ImGui::GetWindowDrawList(), kMarker, 0xFFFF00FF, 0.0f);
        step = Step::Screenshot;
        break;
      case Step::Screenshot:
        // The marked frame is on screen now; take it from the X server.
        screenshot = testing::grabWindow(window_->window());
        step = Step::Rescale;
        break;
      case Step::Rescale:
        frame.window->requestScale(0.0f);
        frame.window->requestScale(-1.0f);
        frame.window->requestScale(1.5f);
        step = Step::AwaitScale;
        break;
      case Step::AwaitScale:
        SDL_GetWindowMinimumSize(window_->window(), &minW, &minH);
        frame.window->close();
        break;
    }
  }

  StandaloneWindow* window_ = nullptr;
  std::uint64_t shownBefore_ = 0;
  Interaction edge_;
  int leftFrames_ = 0;
  int waited_ = 0;
  Step stepSeen_ = Step::Start;
  int stepFrame_ = 0;

 public:
  Step step = Step::Start;
};

bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

TEST(StandaloneWindow, EventsReachTheViewInTheRealLoop) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  setenv("TAVI_UI_SCALE", "1", 1);
  std::vector<unsigned char> icon = iconPng();
  StandaloneOptions options;
  options.title = "tavi-ui window test";
  options.width = 640;
  options.height = 480;
  options.icon = icon;

  ScriptedView view;
  StandaloneWindow window(&view, options);
  view.attach(&window);
  auto dialogs = std::make_unique<ScriptedDialogs>(2, &view.frameNumber);
  ScriptedDialogs& asked = *dialogs;
  window.host().useFileDialogs(std::move(dialogs));

  EXPECT_EQ(window.run(), 0);
  ASSERT_LT(view.frameNumber, kFrameLimit) << "the script got stuck at step " << static_cast<int>(view.step);

  EXPECT_EQ(view.first.dt, 0.0f);
  EXPECT_EQ(view.first.time, 0.0);
  EXPECT_FLOAT_EQ(view.first.viewport.w, 640.0f);
  EXPECT_FLOAT_EQ(view.first.viewport.h, 480.0f);
  EXPECT_FLOAT_EQ(view.first.content.x, 25.0f);
  EXPECT_EQ(view.first.window, &window);
  EXPECT_EQ(view.windowClass, "TaviUiStandalone");
  EXPECT_GT(view.last.time, 0.0);
  EXPECT_TRUE(view.reentrantFrameRefused);

  // One click, then the burst: every click taken, the double-click kept one,
  // and all in a frame or two of drawing rather than one frame per change.
  EXPECT_EQ(view.clicksBeforeOffWindow, 1 + kBurstClicks / 2);
  EXPECT_EQ(view.farClicksBeforeOffWindow, kBurstClicks / 2);
  EXPECT_EQ(view.doubleClicks, 1);
  EXPECT_LE(view.framesShownForBurst, 4) << "the burst was taken one button change per shown frame";
  // Both drags end where the pointer was let go, with the last move in the
  // release frame's movement: a drag quicker than a frame, and a last move
  // that comes with the release after frames of holding.
  ASSERT_EQ(view.releases.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(view.releases[i].mouse.x, kButton.x + kButton.w / 2 + kDragMove);
    EXPECT_FLOAT_EQ(view.releases[i].totalDelta.x, kDragMove);
  }
  EXPECT_FLOAT_EQ(view.releases[1].mouseDelta.x, kDragMove / 2) << "the last move is the release frame's";
  // A release off the window ends the drag where the pointer is: the move
  // back over the button drags nothing, and the next click is the other
  // button's alone.
  EXPECT_FLOAT_EQ(view.releases[2].pointer.x, view.serverPointer.x);
  EXPECT_FLOAT_EQ(view.releases[2].pointer.y, view.serverPointer.y);
  EXPECT_EQ(view.farClicksBeforeWake, view.farClicksBeforeOffWindow + 1) << "the click after a release off the window";
  EXPECT_EQ(view.clicks, view.clicksBeforeOffWindow);
  // A focus lost while held ends the drag where the pointer was last seen.
  EXPECT_FLOAT_EQ(view.releases[3].totalDelta.x, kDragMove / 2) << "released on the loss of focus";
  EXPECT_FLOAT_EQ(view.releases[3].pointer.x, kButton.x + kButton.w / 2 + kDragMove / 2);
  // And the pointer leaving the window afterwards leaves nothing hovered.
  EXPECT_TRUE(view.leftWindow);
  EXPECT_FALSE(view.hoveredAfterLeaving) << "an item stayed hovered after a lost focus and the pointer leaving";
  // A click that wakes the resting window is in the first frame drawn after it.
  EXPECT_GE(view.idleTicks, 3) << "the window rested";
  std::optional<ScriptedView::AfterWake> firstDrawn;
  for (const ScriptedView::AfterWake& f : view.afterWake)
    for (const ScriptedView::AfterWake& later : view.afterWake)
      if (!firstDrawn && later.lastRendered == f.frame) firstDrawn = f;
  ASSERT_TRUE(firstDrawn.has_value()) << "a frame drawn after the wake";
  EXPECT_EQ(firstDrawn->farClicks, view.farClicksBeforeWake + 1)
      << "the click showed only in a later frame than the first drawn (frame " << firstDrawn->frame << ")";
  EXPECT_EQ(view.chords, 1) << "one chord before the dialog, none while it was open";
  EXPECT_EQ(view.dropped, std::vector<std::string>{"/samples/KICK.WAV"});

  ASSERT_EQ(asked.requests.size(), 1u);
  const FileDialogRequest& request = asked.requests[0];
  EXPECT_EQ(request.mode, FileDialogMode::Save);
  EXPECT_EQ(request.title, "Save project");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].extensions, std::vector<std::string>{"tavi"});
  EXPECT_EQ(request.folder, "/home/me");
  EXPECT_EQ(request.defaultName, "groove");
  EXPECT_TRUE(view.busyWhileOpen);
  EXPECT_TRUE(view.secondRequestRefused);
  EXPECT_EQ(asked.answeredAfterFrame, view.requestFrame + 2);
  EXPECT_EQ(view.answerFrame, asked.answeredAfterFrame + 1) << "the answer is taken in the frame after it came";
  ASSERT_TRUE(view.answer.has_value());
  EXPECT_EQ(view.answer->paths, std::vector<std::string>{"/picked/kick.wav"});

  EXPECT_TRUE(view.enteredFullScreen) << "a double-click on the caption enters full screen";
  EXPECT_FALSE(window.isFullScreen());

  // Only the positive factor was applied: scale 1.5 and the minimum size with it.
  EXPECT_FLOAT_EQ(view.last.scale, 1.5f);
  EXPECT_EQ(view.minW, 720);
  EXPECT_EQ(view.minH, 540);

  // The screenshot is kept for review whatever the outcome.
  ASSERT_FALSE(view.screenshot.rgba.empty());
  EXPECT_TRUE(testing::saveScreenshot(view.screenshot, "standalone_window"));
  const unsigned char* marker =
      view.screenshot.at(static_cast<int>(kMarker.x) + 20, static_cast<int>(kMarker.y) + 20);
  EXPECT_EQ(marker[0], 255);
  EXPECT_EQ(marker[1], 0);
  EXPECT_EQ(marker[2], 255);
}

// Maximises through the caption controls, then restores, recording where the
// window stood at each point.
class MaximiseView : public View {
 public:
  struct Seen {
    bool maximised = false;
    SDL_Rect rect{};
  };

  void attach(StandaloneWindow* window) { window_ = window; }

  void draw(const FrameInfo& frame) override {
    ++frames_;
    if (frames_ >= kFrameLimit) frame.window->close();
    // A few frames between the steps let any window manager answer first.
    if (frames_ % 5 != 0) return;
    switch (frames_ / 5) {
      case 1:
        before = seen();
        SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_->window()), &usable);
        frame.window->toggleMaximise();
        break;
      case 2:
        maximised = seen();
        frame.window->toggleMaximise();
        break;
      case 3:
        restored = seen();
        frame.window->close();
        break;
      default:
        break;
    }
  }

  Seen before, maximised, restored;
  SDL_Rect usable{};

 private:
  Seen seen() const {
    Seen s;
    s.maximised = window_->isMaximised();
    SDL_GetWindowPosition(window_->window(), &s.rect.x, &s.rect.y);
    SDL_GetWindowSize(window_->window(), &s.rect.w, &s.rect.h);
    return s;
  }

  StandaloneWindow* window_ = nullptr;
  int frames_ = 0;
};

TEST(StandaloneWindow, MaximiseTakesTheUsableAreaEvenWithoutAWindowManager) {
  if (!haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  setenv("TAVI_UI_SCALE", "1", 1);
  StandaloneOptions options;
  options.title = "tavi-ui maximise test";
  options.width = 640;
  options.height = 480;

  MaximiseView view;
  StandaloneWindow window(&view, options);
  view.attach(&window);
  EXPECT_EQ(window.run(), 0);

  const SDL_Rect& usable = view.usable;
  ASSERT_GT(usable.w, 0);
  EXPECT_FALSE(view.before.maximised);
  EXPECT_EQ(view.before.rect.w, 640);
  EXPECT_TRUE(view.maximised.maximised) << "our own flag answers before any window manager does";
  EXPECT_EQ(view.maximised.rect.w, usable.w);
  EXPECT_EQ(view.maximised.rect.h, usable.h);
  EXPECT_FALSE(view.restored.maximised);
  EXPECT_EQ(view.restored.rect.x, view.before.rect.x);
  EXPECT_EQ(view.restored.rect.y, view.before.rect.y);
  EXPECT_EQ(view.restored.rect.w, view.before.rect.w);
  EXPECT_EQ(view.restored.rect.h, view.before.rect.h);
}

TEST(StandaloneWindow, WithoutADisplayRunStandaloneThrows) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "video already started in this process";
  std::optional<std::string> display, wayland;
  if (const char* d = std::getenv("DISPLAY")) display = d;
  if (const char* w = std::getenv("WAYLAND_DISPLAY")) wayland = w;
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");

  ScriptedView view;
  std::string message;
  try {
    runStandalone(&view, StandaloneOptions{});
  } catch (const std::runtime_error& e) {
    message = e.what();
  }
  if (display) setenv("DISPLAY", display->c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", wayland->c_str(), 1);
  // The program's line as it always was, then SDL's reason on a line of its own.
  const std::size_t end = message.find('\n');
  EXPECT_EQ(message.substr(0, end), "tavi-ui: could not create the window");
  ASSERT_NE(end, std::string::npos) << message;
  const std::string reason = message.substr(end + 1);
  EXPECT_EQ(reason.rfind("tavi-ui: ", 0), 0u) << reason;
  EXPECT_GT(reason.size(), 9u) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  EXPECT_EQ(view.frameNumber, -1);
}

}  // namespace
}  // namespace tavi::ui
