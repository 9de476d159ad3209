#pragma once

// The real program in its real window for editor tests: the program's own
// start-up with a chosen audio opener, its window under the test's X server,
// a script of pushed SDL input run frame by frame, the commands the editor
// queued for the engine, and screenshots under the test output folder.
#include <SDL.h>

#include <imgui.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "engine/model/edit_command.h"
#include "tests/ui/window_grab.h"
#include "ui/linux/file_dialog_runner.h"
#include "ui/window/standalone_window.h"

namespace tavi::testing {

/// An opener that finds no device, as on a machine without sound.
bool failingAudio(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam);
/// An opener on miniaudio's null back end: the engine runs on its own clock, silently.
bool nullBackendAudio(tm::AudioOutput& output, EngineHost& host, tm::FridayJam& jam);

// File dialogs answered by the test: each request takes the next answer
// (cancelled when none is left) a few frames later.
class ScriptedDialogs final : public ui::sdl::FileDialogRunner {
 public:
  void start(const ui::FileDialogRequest& request, unsigned long) override;
  std::optional<ui::FileDialogResult> poll() override;
  void cancel() override { running_ = false; }

  std::deque<std::vector<std::string>> answers;  // paths chosen, one list per dialog
  std::vector<ui::FileDialogRequest> requests;   // what was asked, in order

 private:
  bool running_ = false;
  int polls_ = 0;
};

/// Whether there is an X server to open windows on.
inline bool haveDisplay() { return std::getenv("DISPLAY") != nullptr; }

class EditorHarness : public ui::View {
 public:
  struct Options {
    AudioOpener audio = failingAudio;
    std::vector<std::string> args;  // after the program name
    float scale = 1.0f;             // the interface size factor
    int width = 960;                // at 100 %
    int height = 940;
    // Seconds the editor's clock advances per frame; 0 keeps the window's own
    // clock. A steady clock keeps what the editor times (edits joined into
    // one undo step, housekeeping) independent of how slowly frames come.
    double frameSeconds = 0.0;
  };
  // A script step runs once per frame, after the editor drew, until it
  // answers true; input it pushes reaches the next frame.
  using Step = std::function<bool(EditorHarness&)>;
  // A point found when the script gets there, from what the editor drew by
  // then (a region of a page, a handle of a tile).
  using Where = std::function<ImVec2(EditorHarness&)>;

  explicit EditorHarness(Options options);
  ~EditorHarness() override;
  EditorHarness(const EditorHarness&) = delete;
  EditorHarness& operator=(const EditorHarness&) = delete;

  // --- Script ---
  EditorHarness& then(std::function<void(EditorHarness&)> action);
  EditorHarness& until(Step step);
  EditorHarness& wait(int frames);
  /// Waits until `seconds` of frame time have passed, so that the next click
  /// is not taken for the second half of a double-click (and, with a steady
  /// clock, until as much has passed on the editor's clock too).
  EditorHarness& pause(double seconds);
  /// Moves the pointer until the editor sees it at (x, y).
  EditorHarness& pointAt(float x, float y);
  /// Press and release of a mouse button at (x, y) (SDL_BUTTON_LEFT or SDL_BUTTON_RIGHT).
  EditorHarness& click(float x, float y, int button = SDL_BUTTON_LEFT);
  EditorHarness& doubleClick(float x, float y);
  /// Presses at (x, y), moves by (dx, dy) over `frames` frames, releases.
  EditorHarness& drag(float x, float y, float dx, float dy, int frames);
  /// The same gestures at a point found when they start.
  EditorHarness& pointAt(Where where);
  EditorHarness& click(Where where, int button = SDL_BUTTON_LEFT);
  EditorHarness& doubleClick(Where where);
  EditorHarness& drag(Where where, float dx, float dy, int frames);
  /// A drag taken apart, for a look between its steps: the left button
  /// pressed at a point and held, the pointer moved onto another pixel, the
  /// button released where the pointer is.
  EditorHarness& press(Where where);
  EditorHarness& moveTo(Where where);
  EditorHarness& release();
  /// Presses modifier keys (KMOD_CTRL, KMOD_SHIFT, KMOD_ALT) and keeps them
  /// down over the following steps, until releaseModifiers.
  EditorHarness& holdModifiers(Uint16 modifiers);
  EditorHarness& releaseModifiers(Uint16 modifiers);
  /// A key with modifiers held (KMOD_CTRL, KMOD_SHIFT, KMOD_ALT), pressed and released.
  EditorHarness& chord(SDL_Scancode key, Uint16 modifiers);
  /// Text typed into the focused field.
  EditorHarness& type(const std::string& text);
  /// Files dropped on the window at the pointer.
  EditorHarness& drop(std::vector<std::string> paths);
  /// Points at the entry with this label in the open popup menu (in any of its columns) and leaves the pointer there.
  EditorHarness& pointAtMenuEntry(const std::string& label);
  /// Points at the entry with this label in the open popup menu (in any of its columns) and clicks it.
  EditorHarness& chooseMenuEntry(const std::string& label);
  /// Saves a screenshot of the window as <name>.png under the test output.
  /// Only the frames just before one are rasterised; the others still run
  /// the editor and hand OpenGL their draw lists.
  EditorHarness& shoot(const std::string& name);
  /// The same picture into lastShot alone, for a test that reads its pixels.
  EditorHarness& look();
  /// Lets the window idle for `seconds` on its own clock: the script asks
  /// for no frames meanwhile (the editor still may), as when nobody touches
  /// the program.
  EditorHarness& idleFor(double seconds);
  /// Closes the window the way the window manager does (its close message).
  EditorHarness& windowManagerClose();
  /// Sends the test process SIGTERM, as a session ending would.
  EditorHarness& terminate();

  /// Opens the window and runs the script; the window closes after the last
  /// step or after `frameLimit` frames. Returns the window's exit code.
  int run(int frameLimit = 1200);
  /// Whether the script ran to its end.
  bool finished() const { return steps_.empty(); }

  // --- What the test reads ---
  Program program;
  EditorView& view() { return *program.view; }
  EngineHost& host() { return *program.host; }
  /// Commands still in the engine's ring, oldest first (nothing takes them without sound).
  std::vector<tm::EditCommand> queuedCommands() const;
  /// The queued commands, taken off the ring as the engine would take them,
  /// so that the next call sees only what came after.
  std::vector<tm::EditCommand> takeCommands();
  ScriptedDialogs* dialogs = nullptr;  // answers the window's file dialogs while it runs
  std::deque<std::vector<std::string>> dialogAnswers;  // handed to `dialogs` when the window opens
  std::vector<ui::FileDialogRequest> dialogRequests;   // what the dialogs were asked, once the window closed
  ui::testing::Screenshot lastShot;
  ui::FrameInfo lastFrame;
  int frameNumber = 0;
  /// Runs in every frame after the editor drew it, whatever step the script is at.
  std::function<void(EditorHarness&)> eachFrame;
  /// Frames shown on the window so far (a frame that shows nothing new is built, not shown).
  std::uint64_t shownFrames() const;
  SDL_Window* window() const;
  /// The name of the newest open modal popup ("" without one); inside a frame.
  static std::string openModal();
  int idleTicks = 0;  // calls of idle, while the window waited for input

  void draw(const ui::FrameInfo& frame) override;
  // Frames while the script runs, so window tests go as fast as frames come.
  bool wantsFrame() override;
  // Only while the script idles: its own steps go as fast as frames come.
  bool calmFramesSuffice() override;
  void idle(double time) override;
  bool closeRequested() override;

 private:
  void pushButton(bool down, float x, float y, int button, int clicks);
  // The point of a gesture, found by the first of its steps that runs.
  struct Spot {
    Where where;
    std::optional<ImVec2> at;
    ImVec2 get(EditorHarness& h) {
      if (!at) at = where(h);
      return *at;
    }
  };
  static std::shared_ptr<Spot> fixed(float x, float y);
  EditorHarness& pointAt(std::shared_ptr<Spot> spot, float dx, float dy, float tolerance = kNear);

  void pushKey(bool down, SDL_Scancode key, Uint16 modifiers);
  // Modifier keys alone, pressed in table order or released in it; returns
  // the modifier state they leave.
  Uint16 pushModifiers(bool down, Uint16 modifiers);
  // How far from a point the pointer may be to count as there: near enough
  // for a click, and on the pixel for each move of a drag, whose length counts.
  static constexpr float kNear = 1.5f;
  static constexpr float kOnPixel = 0.51f;
  bool pointerAt(float x, float y, float tolerance = kNear);

  Options options_;
  ui::StandaloneWindow* window_ = nullptr;
  std::deque<Step> steps_;
  int waited_ = 0;
  int frameLimit_ = 1200;
  double windowTime_ = 0.0;  // the window's own clock, whatever the editor sees
  bool idling_ = false;      // an idle step runs: the script wants no frames
  bool closing_ = false;     // the script is over: the window closes whatever the editor holds
  bool fillPixels_ = false;  // a screenshot is coming: frames are rasterised
};

}  // namespace tavi::testing
