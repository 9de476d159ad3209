// Clicks made faster than a slow window draws, delivered by the X server as a
// mouse's are: the program on one core under the software renderer, at a
// laptop's screen size, with the groove stopped. Every click is acted on
// while the user is still there, and none waits for the next touch of the
// mouse.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sched.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/factory/factory_sample_source.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/editor_harness.h"
#include "tests/ui/window_grab.h"
#include "tests/ui/x_pointer.h"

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
// How soon after the last click every click must be in the project, and
// when the bare move comes that must change nothing. The sanitizer build
// builds the editor's frames about fifteen times slower, the work of the
// clicks with them: it gets more time for that work, which without the
// clicks being taken at once would not come at all until the move.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr auto kTakenWithin = 4s;
#else
constexpr auto kTakenWithin = 2s;
#endif
constexpr auto kMoveAfter = kTakenWithin + 3s;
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
  int frames = 0, renderedFrames = 0;
  int inputFrames = 0;           // frames built for their input alone
  Clock::duration inputBuild{};  // the editor's time in them
  bool shoot = false, shot = false;
  bool stop = false;
};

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
    // Whether the previous frame was rendered is known only now.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.FrameCountRendered == g.FrameCount - 1) {
      ++rendered_;
    } else if (frames_ > 0) {
      ++inputFrames_;
      inputBuild_ += lastBuild_;
    }
    lastBuild_ = Clock::now() - start;
    if (++frames_ == kPlanFrame) plan(frame);
    publish();
  }
  // A slow start could leave the window resting before the page has settled:
  // until the plan is made the test keeps it drawing, then the editor alone decides.
  bool wantsFrame() override { return frames_ < kPlanFrame || program_.view->wantsFrame(); }
  void idle(double time) override {
    program_.view->idle(time);
    publish();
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

  void publish() {
    const Groove groove = grooveOf(program_.host->project);
    bool shoot = false;
    {
      std::lock_guard hold(shared_.lock);
      shared_.groove = groove;
      shared_.frames = frames_;
      shared_.renderedFrames = rendered_;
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

  Program& program_;
  Shared& shared_;
  ui::StandaloneWindow* window_ = nullptr;
  int frames_ = 0;
  int rendered_ = 0;
  int inputFrames_ = 0;
  Clock::duration inputBuild_{}, lastBuild_{};
  bool closing_ = false;
};

// What the clicking thread found.
struct Outcome {
  std::string problem;
  Clock::duration clickSpan{};
  std::optional<Clock::duration> lag;  // from the last click until the groove was complete
  Groove afterClicks{}, afterMove{}, expected{};
  int renderedBefore = 0, renderedAfter = 0;
  int inputFrames = 0;
  Clock::duration inputBuild{};
};

// Waits for the plan, lets the window come to rest, makes the clicks through
// XTest, then reads the groove when the clicks must all be in and again after
// a bare pointer move some seconds later.
void clickThrough(Shared& shared, Outcome& out) {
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
  const auto read = [&shared](Groove& into, int& rendered) {
    std::lock_guard hold(shared.lock);
    into = shared.groove;
    rendered = shared.renderedFrames;
  };
  {
    std::lock_guard hold(shared.lock);
    out.renderedBefore = shared.renderedFrames;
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
  std::this_thread::sleep_until(last + kTakenWithin);
  read(out.afterClicks, out.renderedAfter);
  {
    std::lock_guard hold(shared.lock);
    if (shared.complete) out.lag = *shared.complete - last;
    out.inputFrames = shared.inputFrames;
    out.inputBuild = shared.inputBuild;
  }
  // A bare move, well after the clicks, over the page and off the last target.
  std::this_thread::sleep_until(last + kMoveAfter);
  pointer.warpTo(xWindow, kWindowWidth / 2, kWindowHeight / 2);
  std::this_thread::sleep_for(50ms);
  pointer.warpTo(xWindow, kWindowWidth / 3, kWindowHeight / 3);
  std::this_thread::sleep_for(1s);
  int ignored = 0;
  read(out.afterMove, ignored);
  std::unique_lock hold(shared.lock);
  shared.shoot = true;
  shared.changed.wait_for(hold, 10s, [&] { return shared.shot; });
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

TEST(QuickClicksWindow, FortyClicksInHalfASecondAreAllInTheProjectAtOnceAndALaterMoveChangesNothing) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  Shared shared;
  Outcome out;
  // Started before the program is held to one core, so the clicks come from
  // outside its share of the machine, as a user's do.
  std::thread clicker([&] {
    clickThrough(shared, out);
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

  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(out.problem, "");
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("%d clicks in %.0f ms; the groove was complete %.0f ms after the last; %d frames drawn meanwhile, "
              "%d built for input alone (%.2f ms each)\n",
              kClicks, ms(out.clickSpan), out.lag ? ms(*out.lag) : -1.0, out.renderedAfter - out.renderedBefore,
              out.inputFrames, out.inputFrames > 0 ? ms(out.inputBuild) / out.inputFrames : 0.0);
  EXPECT_LE(out.clickSpan, kMostClickSpan) << "the clicks themselves were slow; the test proves less";
  EXPECT_EQ(describe(out.afterClicks), describe(out.expected)) << ms(kTakenWithin) << " ms after the last click";
  EXPECT_EQ(describe(out.afterMove), describe(out.afterClicks))
      << "a pointer move " << ms(kMoveAfter) << " ms after the last click changed the groove";
}

}  // namespace
}  // namespace tavi
