// Clicks made faster than a slow window draws, delivered by the X server as a
// mouse's are: the program on one core under the software renderer, at a
// laptop's screen size, with the groove stopped. Every click is acted on
// while the user is still there, and none waits for the next touch of the
// mouse. In the same start, quick drags of five kinds of control: each ends
// where the hand let go, however soon after its last move; a drag let go
// past the window's edge, which ends there too; and one undo of a drag.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sched.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor/bench/chain/chain_stage.h"
#include "engine/factory/factory_sample_source.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/anatomy/drum_layouts.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/editor_harness.h"
#include "tests/ui/chrome_script.h"
#include "tests/ui/window_grab.h"
#include "tests/ui/x_pointer.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The clicks, and the time they are made in: a quick hand, far faster than
// the window draws on one core. The clicks must all be made within half a
// second; the schedule leaves the clicking thread some slack for that.
constexpr int kClicks = 40;
constexpr auto kClickSpan = 400ms;
constexpr auto kMostClickSpan = 500ms;
// Every click must be in the project by the time the window comes to rest
// with no more input: how long the clicks take is the machine's, the
// sanitizer's and the load's, but none may wait for the next touch of the
// mouse. The window rests at the earliest a second after the last input it
// took; an idle pass this long after the last click comes after the clicks'
// events were all handed to the window.
constexpr auto kEventsDelivered = 500ms;
// A program that neither takes the clicks nor rests is stuck.
constexpr auto kMostWaitForClicks = 120s;
// When the bare move comes that must change nothing, after the clicks are in
// or the window rested.
constexpr auto kMoveAfter = 3s;
// A laptop's screen, where the software renderer draws about 20 frames a second.
constexpr int kWindowWidth = 1366;
constexpr int kWindowHeight = 768;
// The frame whose layout the clicks aim at: the page has settled by then.
constexpr int kPlanFrame = 3;

// The steps that are on, a bit each, per track.
using Groove = std::array<std::uint16_t, tm::kTracksPerPart>;

Groove grooveOf(const tm::Project& project) {
  Groove g{};
  for (std::size_t t = 0; t < g.size(); ++t)
    for (std::size_t s = 0; s < tm::kStepsPerTrack; ++s)
      if (project.part.tracks[t].steps[s].on != 0) g[t] |= static_cast<std::uint16_t>(1u << s);
  return g;
}

// One track a word, a step a letter: x on, . off.
std::string describe(const Groove& g) {
  std::string out;
  for (std::size_t t = 0; t < g.size(); ++t) {
    if (t > 0) out += ' ';
    for (std::size_t s = 0; s < tm::kStepsPerTrack; ++s) out += (g[t] >> s & 1u) != 0 ? 'x' : '.';
  }
  return out;
}

// What the interface thread and the clicking thread share.
struct Shared {
  std::mutex lock;
  std::condition_variable changed;
  // The plan, made once the page is drawn: where to click, in the window's
  // pixels, and the groove the clicks make.
  bool planned = false;
  std::string planProblem;
  unsigned long xWindow = 0;
  std::vector<ImVec2> clicks;
  Groove expected{};
  // The editor's project as of the last frame or idle tick.
  Groove groove{};
  std::optional<Clock::time_point> complete;  // when the groove first was the expected one
  std::optional<Clock::time_point> idleAt;    // when the window last rested, taking no frame
  int frames = 0, shownFrames = 0;  // frames built; frames shown on the window
  int inputFrames = 0;           // frames built for their input alone
  Clock::duration inputBuild{};  // the editor's time in them
  bool shoot = false, shot = false;
  bool stop = false;
  // Work the clicking thread hands to the interface thread, run in its next
  // frame; the frames after it are drawn too, so what it changed is laid out.
  std::function<void(Program&, SDL_Window*)> task;
  bool taskDone = false;
};

// Whether the window has taken all the input sent to it: none waits on its X
// connection, in SDL's queue or in Dear ImGui's, and no button is held.
bool inputTaken(SDL_Window* window);

// The program's editor in its window with nothing of a test's in the loop:
// every call goes on to the editor, and the interface thread publishes what
// the clicking thread reads.
class Passthrough final : public ui::View {
 public:
  Passthrough(Program& program, Shared& shared) : program_(program), shared_(shared) {}
  void attach(ui::StandaloneWindow* window) { window_ = window; }

  void draw(const ui::FrameInfo& frame) override {
    const Clock::time_point start = Clock::now();
    program_.view->draw(frame);
    // Whether the previous frame was drawn or built for its input alone is known only now.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.FrameCountRendered != g.FrameCount - 1 && frames_ > 0) {
      ++inputFrames_;
      inputBuild_ += lastBuild_;
    }
    lastBuild_ = Clock::now() - start;
    if (++frames_ == kPlanFrame) plan(frame);
    publish();
    runTask();
  }
  // A slow start could leave the window resting before the page has settled:
  // until the plan is made the test keeps it drawing, then the editor alone
  // decides, but for a task of the test's and the frames that show it.
  bool wantsFrame() override {
    if (frames_ < kPlanFrame || framesForTask_ > 0 || program_.view->wantsFrame()) return true;
    std::lock_guard hold(shared_.lock);
    return shared_.task != nullptr && !shared_.taskDone;
  }
  void idle(double time) override {
    program_.view->idle(time);
    publish(true);
  }
  bool closeRequested() override { return closing_ || program_.view->closeRequested(); }

 private:
  // Each track's row, then empty cells of its hits: a row changes the track
  // the cells show, so a row click that is lost puts the track's hits on
  // another track. Cells far enough apart that no two clicks make a double-click.
  void plan(const ui::FrameInfo& frame) {
    BenchPage& page = program_.view->benchPage();
    const tm::Part& part = program_.host->project.part;
    std::vector<ImVec2> clicks;
    Groove expected = grooveOf(program_.host->project);
    const int tracks = part.numTracks;
    // What the rows leave of the clicks, shared among the tracks, rounded up.
    const int cellsPerTrack = tracks > 0 ? (kClicks - tracks + tracks - 1) / tracks : 0;
    for (int t = 0; t < tracks && static_cast<int>(clicks.size()) < kClicks; ++t) {
      clicks.push_back(testing::centreOf(page.trackRowRect(t)));
      int taken = 0;
      for (int s = 0; s < part.length && taken < cellsPerTrack && static_cast<int>(clicks.size()) < kClicks; ++s)
        if (part.tracks[t].steps[s].on == 0) {
          clicks.push_back(testing::centreOf(page.groove.cellRect(s)));
          expected[t] |= static_cast<std::uint16_t>(1u << s);
          ++taken;
        }
    }
    std::string problem;
    if (static_cast<int>(clicks.size()) != kClicks) problem = "the demo has room for " + std::to_string(clicks.size()) + " clicks";
    for (const ImVec2& at : clicks)
      if (at.x < 0 || at.y < 0 || at.x >= frame.viewport.w || at.y >= frame.viewport.h)
        problem = "a click target lies outside the window at " + std::to_string(at.x) + ", " + std::to_string(at.y);
    std::lock_guard hold(shared_.lock);
    shared_.planned = true;
    shared_.planProblem = problem;
    shared_.xWindow = ui::testing::xWindowOf(window_->window());
    shared_.clicks = clicks;
    shared_.expected = expected;
    shared_.changed.notify_all();
  }

  void publish(bool idle = false) {
    const Groove groove = grooveOf(program_.host->project);
    bool shoot = false;
    {
      std::lock_guard hold(shared_.lock);
      if (idle) shared_.idleAt = Clock::now();
      if (idle || (shared_.planned && !shared_.complete && groove == shared_.expected)) shared_.changed.notify_all();
      shared_.groove = groove;
      shared_.frames = frames_;
      shared_.shownFrames = window_ != nullptr ? static_cast<int>(window_->host().renderer().shownFrames()) : 0;
      shared_.inputFrames = inputFrames_;
      shared_.inputBuild = inputBuild_;
      if (shared_.planned && !shared_.complete && groove == shared_.expected) shared_.complete = Clock::now();
      shoot = shared_.shoot && !shared_.shot;
      closing_ = shared_.stop;
    }
    if (shoot) {
      // What the window shows now, long after the last frame was drawn.
      ui::testing::saveScreenshot(ui::testing::grabWindow(window_->window()), "quick_clicks");
      std::lock_guard hold(shared_.lock);
      shared_.shot = true;
      shared_.changed.notify_all();
    }
    if (closing_) window_->close();
  }

  // A task sees what the input sent before it did: on a busy machine the
  // window may not have taken it yet, and the task waits for a later frame.
  void runTask() {
    if (framesForTask_ > 0) --framesForTask_;
    std::function<void(Program&, SDL_Window*)> task;
    {
      std::lock_guard hold(shared_.lock);
      if (shared_.task == nullptr || shared_.taskDone) return;
      task = shared_.task;
    }
    if (!inputTaken(window_->window())) return;
    task(program_, window_->window());
    framesForTask_ = kFramesAfterTask;
    std::lock_guard hold(shared_.lock);
    shared_.taskDone = true;
    shared_.changed.notify_all();
  }

  static constexpr int kFramesAfterTask = 4;
  Program& program_;
  Shared& shared_;
  ui::StandaloneWindow* window_ = nullptr;
  int framesForTask_ = 0;
  int frames_ = 0;
  int inputFrames_ = 0;
  Clock::duration inputBuild_{}, lastBuild_{};
  bool closing_ = false;
};

// [SECTION] Quick drags

// The moves of a drag: a hand's pace, and how soon it lets go after the last
// one; the slower release of the drag every quick one is held against.
constexpr int kDragMoves = 6;
constexpr auto kMoveEvery = 20ms;
constexpr auto kQuickRelease = 3ms;
constexpr auto kRestingRelease = 250ms;
// Longer than the time in which edits of one kind join one undo step, so
// that an undo takes back one drag alone.
constexpr auto kApartFromEdits = 600ms;

// What the drags can change, read from the project: the tempo, the macros
// and every parameter of the current track's sound.
struct Reading {
  float bpm = 0.0f;
  std::array<float, tm::kMacrosPerPart> macros{};
  std::array<float, tm::kSoundParamCount> sound{};
  bool operator==(const Reading&) const = default;
};

Reading readProject(Program& program) {
  const tm::Part& part = program.host->project.part;
  Reading r;
  r.bpm = part.bpm;
  for (std::size_t i = 0; i < r.macros.size(); ++i) r.macros[i] = part.macros[i].value;
  const int track = program.view->currentTrack();
  r.sound = part.sounds[static_cast<std::size_t>(part.tracks[static_cast<std::size_t>(track)].soundIndex)].params;
  return r;
}

// What differs between two readings, by name, for the failure message.
std::string differences(const Reading& a, const Reading& b) {
  std::string out;
  const auto add = [&out](const std::string& what, float x, float y) {
    if (x != y) out += what + " " + std::to_string(x) + " / " + std::to_string(y) + "; ";
  };
  add("bpm", a.bpm, b.bpm);
  for (std::size_t i = 0; i < a.macros.size(); ++i) add("macro " + std::to_string(i + 1), a.macros[i], b.macros[i]);
  for (std::size_t i = 0; i < a.sound.size(); ++i) add("param " + std::to_string(i), a.sound[i], b.sound[i]);
  return out;
}

// Where a drag presses and how far it goes, in the window's pixels, with
// equal moves; a problem when the control is not to be found.
struct DragPath {
  ImVec2 press{-1, -1};
  ImVec2 travel{};
  std::string problem;
};

// One control to drag: set up and scrolled to, then found, on the interface thread.
struct DragTarget {
  const char* name;
  std::function<void(Program&)> setUp;
  std::function<DragPath(Program&)> path;
};

// Scrolls the bench page so that r (as last drawn) lies near the region's top.
void scrollTo(Program& program, const ui::Rect& r) {
  PageScroll& scroll = program.view->pageScroll();
  scroll.offset = std::clamp(scroll.offset + r.y - scroll.region.y - 8, 0.0f, scroll.range);
}

const SlotFader* faderLabelled(Program& program, std::string_view label) {
  for (const SlotFader& f : program.view->benchPage().drawer.faders)
    if (f.param >= 0 && f.label != nullptr && label == f.label) return &f;
  return nullptr;
}

const NodeGraph& hitGraph(Program& program) { return program.view->benchPage().anatomy.graphs[0]; }

// The controls the drags take: a drawer fader, a macro's fader, the header's
// tempo field, a handle of the hit's graph and a handle of the amp tile.
std::vector<DragTarget> dragTargets(const ui::Rect* tempoLabel) {
  const float s = 1.0f;  // the test runs at 100 %
  std::vector<DragTarget> targets;
  targets.push_back({"hit level fader",
                     [](Program& p) {
                       if (const SlotFader* f = faderLabelled(p, "hit level")) scrollTo(p, f->rect);
                     },
                     [s](Program& p) {
                       DragPath path;
                       const SlotFader* f = faderLabelled(p, "hit level");
                       if (f == nullptr) return DragPath{{}, {}, "no hit level fader in the drawer"};
                       path.press = testing::pixel(ImVec2(f->rect.x + f->rect.w * 0.75f, f->rect.y + f->rect.h * 0.5f));
                       path.travel = ImVec2(std::floor(-f->rect.w * 0.3f / kDragMoves) * kDragMoves, 0);
                       (void)s;
                       return path;
                     }});
  targets.push_back({"macro fader",
                     [](Program& p) { scrollTo(p, p.view->macrosView().cardRects[1]); },
                     [s](Program& p) {
                       const ui::Rect c = p.view->macrosView().cardRects[1];
                       DragPath path;
                       path.press = testing::pixel(ImVec2(c.x + c.w * 0.75f, c.y + 20 * s));
                       path.travel = ImVec2(std::floor(-c.w * 0.4f / kDragMoves) * kDragMoves, 0);
                       return path;
                     }});
  targets.push_back({"tempo field", [](Program&) {},
                     [tempoLabel](Program&) {
                       if (tempoLabel->w <= 0) return DragPath{{}, {}, "no BPM label in the header"};
                       return DragPath{testing::centreOf(*tempoLabel), ImVec2(0, -48), {}};
                     }});
  targets.push_back({"hit graph handle",
                     [](Program& p) { scrollTo(p, hitGraph(p).rect); },
                     [](Program& p) {
                       const NodeGraph& g = hitGraph(p);
                       const int i = testing::handleOfKind(g.handles, NodeGraph::HandleKind::Length);
                       const std::optional<ImVec2> at = i >= 0 ? g.handlePoint(i) : std::nullopt;
                       if (!at) return DragPath{{}, {}, "no length handle on the hit's graph"};
                       return DragPath{testing::pixel(*at), ImVec2(36, 0), {}};
                     }});
  targets.push_back({"amp tile handle",
                     [](Program& p) {
                       BenchPage& page = p.view->benchPage();
                       if (!page.chain.present[tm::chainstage::Amp]) page.chain.onAddStage(tm::chainstage::Amp);
                       scrollTo(p, page.chain.rect);
                     },
                     [](Program& p) {
                       const BenchPage& page = p.view->benchPage();
                       if (!page.chain.present[tm::chainstage::Amp]) return DragPath{{}, {}, "no amp tile"};
                       return DragPath{testing::pixel(page.chain.amp.handleAt(0)), ImVec2(24, 0), {}};
                     }});
  return targets;
}

// Runs work on the interface thread in its next frame and waits for it.
bool onInterface(Shared& shared, std::function<void(Program&, SDL_Window*)> work) {
  std::unique_lock hold(shared.lock);
  shared.task = std::move(work);
  shared.taskDone = false;
  const bool done = shared.changed.wait_for(hold, 20s, [&] { return shared.taskDone || shared.stop; });
  shared.task = nullptr;
  return done && shared.taskDone;
}

// One drag through XTest: the pointer to the press point, the button down,
// the equal moves a hand's pace apart, the release `release` after the last.
void xDrag(ui::testing::XPointer& pointer, unsigned long xWindow, const DragPath& path, Clock::duration release) {
  const auto at = [&](int k) {
    return ImVec2(path.press.x + path.travel.x * static_cast<float>(k) / kDragMoves,
                  path.press.y + path.travel.y * static_cast<float>(k) / kDragMoves);
  };
  pointer.moveTo(xWindow, static_cast<int>(path.press.x), static_cast<int>(path.press.y));
  std::this_thread::sleep_for(150ms);
  pointer.button(1, true);
  for (int k = 1; k <= kDragMoves; ++k) {
    std::this_thread::sleep_for(kMoveEvery);
    const ImVec2 p = at(k);
    pointer.moveTo(xWindow, static_cast<int>(p.x), static_cast<int>(p.y));
  }
  std::this_thread::sleep_for(release);
  pointer.button(1, false);
  // The program takes the release and goes back to rest before it is read.
  std::this_thread::sleep_for(kApartFromEdits);
}

// What one control's drags left in the project.
struct DragOutcome {
  std::string name, problem;
  Reading before, quick, resting;
};

// For each control: a quick drag, undone, then the same drag released after
// a rest, which lands where the hand stopped. The quick one must land there too.
std::vector<DragOutcome> dragThrough(Shared& shared, ui::testing::XPointer& pointer, unsigned long xWindow,
                                     const ui::Rect* tempoLabel) {
  std::vector<DragOutcome> outcomes;
  for (const DragTarget& target : dragTargets(tempoLabel)) {
    DragOutcome out;
    out.name = target.name;
    DragPath path;
    // No step selected, so that the drags edit the sound rather than a step's
    // locks; set up twice, so that what the first made is laid out for the second.
    const auto setUp = [&](Program& p, SDL_Window*) {
      p.view->setCurrentStep(-1);
      target.setUp(p);
    };
    const bool ready = onInterface(shared, setUp) && onInterface(shared, setUp) &&
                       onInterface(shared, [&](Program& p, SDL_Window*) {
                         path = target.path(p);
                         out.before = readProject(p);
                       });
    // Apart from the set-up's edits, so that the undo takes back the drag alone.
    std::this_thread::sleep_for(kApartFromEdits);
    if (!ready) {
      out.problem = "the interface thread did not answer";
    } else if (!path.problem.empty()) {
      out.problem = path.problem;
    } else {
      xDrag(pointer, xWindow, path, kQuickRelease);
      onInterface(shared, [&](Program& p, SDL_Window*) {
        out.quick = readProject(p);
        p.view->undo();
      });
      std::this_thread::sleep_for(kApartFromEdits);
      xDrag(pointer, xWindow, path, kRestingRelease);
      onInterface(shared, [&](Program& p, SDL_Window*) { out.resting = readProject(p); });
    }
    outcomes.push_back(std::move(out));
  }
  onInterface(shared, [](Program&, SDL_Window* window) {
    ui::testing::saveScreenshot(ui::testing::grabWindow(window), "quick_drags");
  });
  return outcomes;
}

// [SECTION] Drags that end outside the window

// Past the window's right edge, on the screen the test's X server gives it.
constexpr int kOutsideX = kWindowWidth + 60;
// How long the hand rests before letting go in the second drag out of the window.
constexpr auto kRestBeforeRelease = 400ms;

// What the hit level fader and the hits row showed through the drags that
// left the window, and the loop tab's drag and its undo.
struct OutsideOutcome {
  std::string problem;
  float top = 0.0f;  // the hit level's largest value
  std::array<float, 2> released{}, returned{}, clicked{};
  std::array<bool, 2> cellOn{};
  std::array<int, 2> cellLocks{};
  int loopBefore = 0, loopDragged = 0, loopUndone = 0;
  // Undone further, two steps at a time: the second click and drag, then the first ones.
  float levelBefore = 0.0f;
  std::array<float, 2> levelUndone{};
  std::array<std::array<bool, 2>, 2> cellsUndone{};
};

float hitLevelOf(Program& program) {
  const SlotFader* f = faderLabelled(program, "hit level");
  if (f == nullptr) return -1.0f;
  const tm::Part& part = program.host->project.part;
  const tm::Track& track = part.tracks[static_cast<std::size_t>(program.view->currentTrack())];
  return part.sounds[static_cast<std::size_t>(track.soundIndex)].params[static_cast<std::size_t>(f->param)];
}

int loopOf(Program& program) {
  return program.host->project.part.tracks[static_cast<std::size_t>(program.view->currentTrack())].length;
}

// A hand's moves from one point to another, a hand's pace apart.
void xMoves(ui::testing::XPointer& pointer, unsigned long xWindow, ImVec2 from, ImVec2 to) {
  for (int k = 1; k <= kDragMoves; ++k) {
    std::this_thread::sleep_for(kMoveEvery);
    const float f = static_cast<float>(k) / kDragMoves;
    pointer.moveTo(xWindow, static_cast<int>(from.x + (to.x - from.x) * f), static_cast<int>(from.y + (to.y - from.y) * f));
  }
}

// Ctrl+Z as the keyboard gives it, pushed to the window.
void pushUndoKeys(SDL_Window* window) {
  ui::testing::pushKey(window, true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
  ui::testing::pushKey(window, true, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL);
  ui::testing::pushKey(window, false, SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL);
  ui::testing::pushKey(window, false, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_NONE);
}

// The hit level fader dragged from three quarters of its bar out past the
// window's right edge and let go there, quickly and after a rest; then the
// pointer comes back in over the fader's left part and clicks an empty cell
// of the hits row, which only adds a hit there. Then the hits row's loop tab
// dragged from 16 to 12 and one Ctrl+Z.
OutsideOutcome dragOutside(Shared& shared, ui::testing::XPointer& pointer, unsigned long xWindow) {
  OutsideOutcome out;
  ImVec2 press, back, tab, tabTo;
  std::array<int, 2> cells{-1, -1};
  const auto setUp = [](Program& p, SDL_Window*) {
    p.view->setCurrentStep(-1);
    p.view->pageScroll().offset = 0.0f;
  };
  const bool ready = onInterface(shared, setUp) && onInterface(shared, setUp) &&
                     onInterface(shared, [&](Program& p, SDL_Window*) {
                       const SlotFader* f = faderLabelled(p, "hit level");
                       if (f == nullptr) return;
                       out.top = f->max;
                       out.levelBefore = hitLevelOf(p);
                       const float y = std::floor(f->rect.y + f->rect.h * 0.5f);
                       press = ImVec2(std::floor(f->rect.x + f->rect.w * 0.75f), y);
                       back = ImVec2(std::floor(f->rect.x + f->rect.w * 0.3f), y);
                       const GrooveView& g = p.view->benchPage().groove;
                       for (int i = 0, n = 0; i < g.loopLength && n < 2; ++i)
                         if (!g.cells[static_cast<std::size_t>(i)].set()) cells[static_cast<std::size_t>(n++)] = i;
                     });
  if (!ready) {
    out.problem = "the interface thread did not answer";
    return out;
  }
  if (out.top <= 0.0f || cells[1] < 0) {
    out.problem = "no hit level fader or no two empty cells in the hits row";
    return out;
  }
  std::this_thread::sleep_for(kApartFromEdits);
  const std::array<Clock::duration, 2> rests{kQuickRelease, kRestBeforeRelease};
  for (std::size_t d = 0; d < rests.size(); ++d) {
    pointer.moveTo(xWindow, static_cast<int>(press.x), static_cast<int>(press.y));
    std::this_thread::sleep_for(150ms);
    pointer.button(1, true);
    xMoves(pointer, xWindow, press, ImVec2(kOutsideX, press.y));
    std::this_thread::sleep_for(rests[d]);
    pointer.button(1, false);
    std::this_thread::sleep_for(kApartFromEdits);
    onInterface(shared, [&](Program& p, SDL_Window*) { out.released[d] = hitLevelOf(p); });
    xMoves(pointer, xWindow, ImVec2(kOutsideX, press.y), back);
    std::this_thread::sleep_for(kApartFromEdits);
    onInterface(shared, [&](Program& p, SDL_Window*) { out.returned[d] = hitLevelOf(p); });
    // Read while the hit is laid out, so that its cell's rectangle is current.
    ImVec2 cell;
    onInterface(shared, [&](Program& p, SDL_Window*) {
      cell = testing::centreOf(p.view->benchPage().groove.cellRect(cells[d]));
    });
    pointer.moveTo(xWindow, static_cast<int>(cell.x), static_cast<int>(cell.y));
    std::this_thread::sleep_for(150ms);
    pointer.button(1, true);
    pointer.button(1, false);
    std::this_thread::sleep_for(kApartFromEdits);
    onInterface(shared, [&](Program& p, SDL_Window*) {
      out.clicked[d] = hitLevelOf(p);
      const tm::Step& step = p.host->project.part.tracks[static_cast<std::size_t>(p.view->currentTrack())]
                                 .steps[static_cast<std::size_t>(cells[d])];
      out.cellOn[d] = step.on != 0;
      out.cellLocks[d] = step.lockCount;
      p.view->setCurrentStep(-1);
    });
    std::this_thread::sleep_for(kApartFromEdits);
  }

  onInterface(shared, [&](Program& p, SDL_Window*) {
    const GrooveView& g = p.view->benchPage().groove;
    const float cellY = testing::centreOf(g.cellRect(0)).y;
    tab = ImVec2(std::floor(g.boundaryX(g.loopLength)), cellY);
    tabTo = ImVec2(std::floor(g.boundaryX(12)), cellY);
    out.loopBefore = loopOf(p);
  });
  pointer.moveTo(xWindow, static_cast<int>(tab.x), static_cast<int>(tab.y));
  std::this_thread::sleep_for(150ms);
  pointer.button(1, true);
  xMoves(pointer, xWindow, tab, tabTo);
  std::this_thread::sleep_for(kQuickRelease);
  pointer.button(1, false);
  std::this_thread::sleep_for(kApartFromEdits);
  SDL_Window* window = nullptr;
  onInterface(shared, [&](Program& p, SDL_Window* w) {
    out.loopDragged = loopOf(p);
    window = w;
  });
  pushUndoKeys(window);
  std::this_thread::sleep_for(kApartFromEdits);
  onInterface(shared, [&](Program& p, SDL_Window* w) {
    out.loopUndone = loopOf(p);
    ui::testing::saveScreenshot(ui::testing::grabWindow(w), "drag_out_of_window");
  });
  // Each drag let go outside the window is one undo step, as its click is another, but the
  // second drag leaves the level at the top the first left it at, so it is no step: one more
  // Ctrl+Z takes back the second click, two more the first click and drag.
  for (std::size_t u = 0; u < 2; ++u) {
    for (std::size_t k = 0; k <= u; ++k) {
      pushUndoKeys(window);
      std::this_thread::sleep_for(kApartFromEdits);
    }
    onInterface(shared, [&](Program& p, SDL_Window*) {
      out.levelUndone[u] = hitLevelOf(p);
      const tm::Track& track = p.host->project.part.tracks[static_cast<std::size_t>(p.view->currentTrack())];
      for (std::size_t d = 0; d < cells.size(); ++d)
        out.cellsUndone[u][d] = track.steps[static_cast<std::size_t>(cells[d])].on != 0;
    });
  }
  return out;
}

// What the clicking thread found.
struct Outcome {
  std::string problem;
  Clock::duration clickSpan{};
  std::optional<Clock::duration> lag;  // from the last click until the groove was complete
  bool rested = false;                  // the window rested before the groove was complete
  Groove afterClicks{}, afterMove{}, expected{};
  int shownBefore = 0, shownAfter = 0;
  int inputFrames = 0;
  Clock::duration inputBuild{};
  std::vector<DragOutcome> drags;
  OutsideOutcome outside;
};

// Waits for the plan, lets the window come to rest, makes the clicks through
// XTest, then reads the groove when the clicks must all be in and again after
// a bare pointer move some seconds later.
void clickThrough(Shared& shared, Outcome& out, const ui::Rect* tempoLabel) {
  std::vector<ImVec2> clicks;
  unsigned long xWindow = 0;
  {
    std::unique_lock hold(shared.lock);
    if (!shared.changed.wait_for(hold, 120s, [&] { return shared.planned || shared.stop; }) || !shared.planned) {
      out.problem = "the page was never drawn: " + std::to_string(shared.frames) + " frames";
      return;
    }
    if (!shared.planProblem.empty()) {
      out.problem = shared.planProblem;
      return;
    }
    clicks = shared.clicks;
    xWindow = shared.xWindow;
    out.expected = shared.expected;
  }
  ui::testing::XPointer pointer;
  if (!pointer.usable() || xWindow == 0) {
    out.problem = "no XTest on the test's X server";
    return;
  }
  // Past the time the window draws on after input: it rests, waiting.
  std::this_thread::sleep_for(1500ms);
  const auto read = [&shared](Groove& into, int& shown) {
    std::lock_guard hold(shared.lock);
    into = shared.groove;
    shown = shared.shownFrames;
  };
  {
    std::lock_guard hold(shared.lock);
    out.shownBefore = shared.shownFrames;
  }
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kClicks; ++i) {
    std::this_thread::sleep_until(start + kClickSpan * i / (kClicks - 1));
    const ImVec2 at = clicks[static_cast<std::size_t>(i)];
    pointer.warpTo(xWindow, static_cast<int>(at.x), static_cast<int>(at.y));
    pointer.button(1, true);
    pointer.button(1, false);
  }
  const Clock::time_point last = Clock::now();
  out.clickSpan = last - start;
  {
    std::unique_lock hold(shared.lock);
    shared.changed.wait_for(hold, kMostWaitForClicks, [&] {
      out.rested = shared.idleAt && *shared.idleAt > last + kEventsDelivered;
      return shared.complete || out.rested || shared.stop;
    });
    out.afterClicks = shared.groove;
    out.shownAfter = shared.shownFrames;
    if (shared.complete) out.lag = *shared.complete - last;
    out.inputFrames = shared.inputFrames;
    out.inputBuild = shared.inputBuild;
  }
  // A bare move, well after the clicks, over the page and off the last target.
  std::this_thread::sleep_for(kMoveAfter);
  pointer.warpTo(xWindow, kWindowWidth / 2, kWindowHeight / 2);
  std::this_thread::sleep_for(50ms);
  pointer.warpTo(xWindow, kWindowWidth / 3, kWindowHeight / 3);
  std::this_thread::sleep_for(1s);
  int ignored = 0;
  read(out.afterMove, ignored);
  {
    std::unique_lock hold(shared.lock);
    shared.shoot = true;
    shared.changed.wait_for(hold, 10s, [&] { return shared.shot; });
  }
  out.drags = dragThrough(shared, pointer, xWindow, tempoLabel);
  out.outside = dragOutside(shared, pointer, xWindow);
}

// Keeps the calling thread, and every thread it starts from now on, on its
// first allowed processor; restores what it had when it ends.
class OnOneCore {
 public:
  OnOneCore() {
    CPU_ZERO(&before_);
    if (sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
        break;
      }
  }
  ~OnOneCore() {
    if (pinned_) sched_setaffinity(0, sizeof before_, &before_);
  }
  bool pinned() const { return pinned_; }

 private:
  cpu_set_t before_;
  bool pinned_ = false;
};

TEST(QuickClicksWindow, FortyClicksAreAllInAtOnceALaterMoveChangesNothingAndQuickDragsEndAtTheRelease) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  Shared shared;
  Outcome out;
  // The tempo field's label, as the header last drew it (interface thread only).
  ui::Rect tempoLabel{};
  ui::setTextProbe([&tempoLabel](const ui::Rect& box, std::string_view shown) {
    if (shown == "BPM" && box.y < 120) tempoLabel = box;
  });
  // Started before the program is held to one core, so the clicks come from
  // outside its share of the machine, as a user's do.
  std::thread clicker([&] {
    clickThrough(shared, out, &tempoLabel);
    std::lock_guard hold(shared.lock);
    shared.stop = true;
  });
  int exitCode = -1;
  {
    OnOneCore core;
    EXPECT_TRUE(core.pinned()) << "the program could not be held to one core";
    setenv("TAVI_UI_SCALE", "1", 1);
    tm::useEmbeddedFactorySamples();
    Program program;
    const char* argv[] = {"tavimorra"};
    startProgram(program, 1, argv, testing::failingAudio);
    program.host->running.store(0);
    ui::StandaloneOptions options = programWindowOptions();
    options.width = kWindowWidth;
    options.height = kWindowHeight;
    Passthrough view(program, shared);
    ui::StandaloneWindow window(&view, options);
    view.attach(&window);
    exitCode = window.run();
  }
  {
    // However the window ended, the clicking thread is not left waiting.
    std::lock_guard hold(shared.lock);
    shared.stop = true;
    shared.changed.notify_all();
  }
  clicker.join();
  ui::setTextProbe({});

  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(out.problem, "");
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("%d clicks in %.0f ms; the groove was complete %.0f ms after the last; %d frames shown meanwhile, "
              "%d built for input alone (%.2f ms each)\n",
              kClicks, ms(out.clickSpan), out.lag ? ms(*out.lag) : -1.0, out.shownAfter - out.shownBefore,
              out.inputFrames, out.inputFrames > 0 ? ms(out.inputBuild) / out.inputFrames : 0.0);
  EXPECT_LE(out.clickSpan, kMostClickSpan) << "the clicks themselves were slow; the test proves less";
  EXPECT_EQ(describe(out.afterClicks), describe(out.expected))
      << (out.rested ? "when the window came to rest after the clicks" : "when the test gave up waiting");
  EXPECT_EQ(describe(out.afterMove), describe(out.afterClicks))
      << "a pointer move " << ms(kMoveAfter) << " ms after the clicks were in changed the groove";

  // Each quick drag lands where the same drag released after a rest does, and moved something.
  ASSERT_EQ(out.drags.size(), 5u);
  for (const DragOutcome& d : out.drags) {
    SCOPED_TRACE(d.name);
    ASSERT_EQ(d.problem, "");
    EXPECT_NE(d.resting, d.before) << "the drag changed nothing";
    EXPECT_EQ(d.quick, d.resting) << "quick / resting release: " << differences(d.quick, d.resting);
  }

  // A drag let go outside the window ends there: the fader keeps its largest
  // value through the pointer's return and a click elsewhere, and the click
  // adds its hit and nothing else. Then one undo takes back one drag.
  const OutsideOutcome& o = out.outside;
  ASSERT_EQ(o.problem, "");
  for (std::size_t d = 0; d < o.released.size(); ++d) {
    SCOPED_TRACE(d == 0 ? "let go at once" : "let go after a rest");
    EXPECT_EQ(o.released[d], o.top) << "where the drag was let go";
    EXPECT_EQ(o.returned[d], o.top) << "after the pointer came back in";
    EXPECT_EQ(o.clicked[d], o.top) << "after a click on the hits row";
    EXPECT_TRUE(o.cellOn[d]) << "the click added no hit";
    EXPECT_EQ(o.cellLocks[d], 0) << "the click wrote a lock";
  }
  EXPECT_EQ(o.loopBefore, 16);
  EXPECT_EQ(o.loopDragged, 12);
  EXPECT_EQ(o.loopUndone, o.loopBefore) << "one Ctrl+Z after one drag of the loop tab";
  EXPECT_NE(o.levelBefore, o.top) << "the first drag must change the hit level";
  EXPECT_EQ(o.levelUndone[0], o.top) << "one more Ctrl+Z: the first drag still stands";
  EXPECT_TRUE(o.cellsUndone[0][0]) << "one more Ctrl+Z: the first click's hit still stands";
  EXPECT_FALSE(o.cellsUndone[0][1]) << "one more Ctrl+Z: the second click is undone";
  EXPECT_EQ(o.levelUndone[1], o.levelBefore) << "three more Ctrl+Z: the first drag is undone";
  EXPECT_FALSE(o.cellsUndone[1][0]) << "three more Ctrl+Z: the first click is undone";
}

}  // namespace
}  // namespace tavi

// Last: Xlib's macros (None, Bool) would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace tavi {
namespace {

bool inputTaken(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && XPending(info.info.x11.display) > 0)
    return false;
  return SDL_GetMouseState(nullptr, nullptr) == 0 && !SDL_HasEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL) &&
         ImGui::GetCurrentContext()->InputEventsQueue.empty() && !ImGui::IsAnyMouseDown();
}

}  // namespace
}  // namespace tavi
