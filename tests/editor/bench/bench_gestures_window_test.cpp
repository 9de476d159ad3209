// Gestures on the bench page in the program's window, through the page's
// own wiring: what each one leaves in the project and in the engine's ring.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/anatomy/drum_layouts.h"
#include "tests/editor/bench/bench_window.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;
using K = tm::EditKind;

// A tenth of a second a frame on the editor's clock, whatever the renderer's pace.
EditorHarness::Options steadyClock() {
  EditorHarness::Options o;
  o.frameSeconds = 0.1;
  return o;
}

// What one gesture sent: the commands and whether it asked for a preview.
struct Sent {
  std::vector<tm::EditCommand> commands;
  std::uint32_t previews = 0;

  std::vector<int> kinds() const {
    std::vector<int> out;
    for (const tm::EditCommand& c : commands) out.push_back(c.kind);
    return out;
  }
  // Every command of this kind on this parameter (and step, when one is given).
  bool all(int kind, int index, int step = -1) const {
    for (const tm::EditCommand& c : commands)
      if (c.kind != kind || static_cast<int>(c.index) != index || (step >= 0 && static_cast<int>(c.step) != step))
        return false;
    return !commands.empty();
  }
};

// Runs `gesture` into the script between two readings of the ring and of the
// preview requests; the result fills `out` once the gesture is done.
template <class Gesture>
void record(EditorHarness& h, Sent& out, Gesture gesture) {
  auto before = std::make_shared<std::uint32_t>(0);
  h.then([before](EditorHarness& e) {
    e.takeCommands();
    *before = e.host().preview.requestCount();
  });
  gesture(h);
  h.then([before, &out](EditorHarness& e) {
    out.commands = e.takeCommands();
    out.previews = e.host().preview.requestCount() - *before;
  });
}

int drumParam(const char* id) { return testing::drumParam(id); }

EditorHarness::Where hitLength() {
  return [](EditorHarness& e) {
    const NodeGraph& g = page(e).anatomy.graphs[0];
    return testing::pixel(*g.handlePoint(testing::handleOfKind(g.handles, NodeGraph::HandleKind::Length)));
  };
}

EditorHarness::Where cell(int i) {
  return [i](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(i)); };
}

// The middle of the first route handle of the velocity tile, found by its hit test.
ImVec2 routeHandle(EditorHarness& e) {
  const VelocityTile& v = page(e).velocity;
  const ui::Rect b = v.bodyRect();
  float sx = 0, sy = 0;
  int n = 0;
  for (float y = b.y; y < b.y + b.h; y += 1.0f)
    for (float x = b.x; x < b.x + b.w; x += 1.0f)
      if (const VelocityTile::Hit hit = v.hitTest(ImVec2(x, y)); hit.kind == VelocityTile::RouteHandle && hit.index == 0) {
        sx += x;
        sy += y;
        ++n;
      }
  return n == 0 ? ImVec2(-100, -100) : testing::pixel(ImVec2(sx / n, sy / n));
}

TEST(BenchGesturesWindow, DrumPageGesturesReachTheEngine) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h(steadyClock());
  h.host().running.store(0);
  tm::Part& part = h.host().project.part;
  const int decay = drumParam("exc1_decay");
  h.wait(3);

  // Without a hit selected a handle drag edits the sound, and its release is heard.
  Sent base, amp, attack, route, loop, drum, onHit, pressed, offHit;
  record(h, base, [&](EditorHarness& e) { e.drag(hitLength(), 30, 0, 6); });
  // A stage added from the chain's add tile, then one of its handles dragged.
  record(h, amp, [](EditorHarness& e) {
    e.click([](EditorHarness& x) {
      // The add tile is the row's last 26 pixels.
      const ui::Rect r = page(x).chain.rect;
      return testing::pixel(ImVec2(r.x + r.w - 13, r.y + r.h / 2));
    });
    e.chooseMenuEntry("AMP");
  });
  record(h, attack, [](EditorHarness& e) {
    e.drag([](EditorHarness& x) { return testing::pixel(page(x).chain.amp.handleAt(0)); }, 20, 0, 5);
  });
  // A velocity route of the body's decay, then its handle dragged.
  h.then([&](EditorHarness& e) {
    tm::EditCommand cmd;
    cmd.kind = K::VelocityRoute;
    cmd.index = static_cast<std::uint32_t>(drumParam("res_decay"));
    cmd.value = 0.5f;
    e.view().applyEdit(cmd);
    e.view().benchController().refresh();
  });
  record(h, route, [](EditorHarness& e) { e.drag(routeHandle, 0, -12, 4); });
  record(h, loop, [](EditorHarness& e) {
    e.drag([](EditorHarness& x) {
      const GrooveView& g = page(x).groove;
      return testing::pixel(ImVec2(g.boundaryX(g.loopLength), g.rect.y + g.rect.h / 2));
    }, -120, 0, 8);
  });
  record(h, drum, [](EditorHarness& e) {
    e.click([](EditorHarness& x) { return testing::centreOf(page(x).anatomy.drumBox()); });
  });
  // A hit that is on: the drag locks it.
  h.click(cell(0));
  record(h, onHit, [](EditorHarness& e) { e.drag(hitLength(), 25, 0, 5); });
  // A press on an empty cell adds a hit and selects it; a right-click takes
  // it away and the bench goes back to the sound, which the next drag edits.
  record(h, pressed, [](EditorHarness& e) { e.pause(0.6).click(cell(2)).pause(0.6).click(cell(2), SDL_BUTTON_RIGHT); });
  record(h, offHit, [](EditorHarness& e) { e.drag(hitLength(), -15, 0, 5); });
  int selectedStep = -1;
  h.then([&](EditorHarness& e) { selectedStep = e.view().currentStep(); });
  // A kit of four: a double-click on a name solos it, a second one unmutes all.
  Sent solo, unsolo;
  h.then([&](EditorHarness& e) {
    part.numTracks = 4;
    e.view().benchController().refresh();
  });
  const auto row2 = [](float dx) {
    return [dx](EditorHarness& e) {
      const ImVec2 c = testing::centreOf(page(e).trackRowRect(2));
      return ImVec2(c.x + dx, c.y);
    };
  };
  record(h, solo, [&](EditorHarness& e) { e.pause(0.6).doubleClick(row2(0)); });
  std::uint32_t soloed = 0;
  h.then([&](EditorHarness&) { soloed = part.muteMask; });
  // Further along the row than a double-click may stray, so that these are not a third and fourth click.
  record(h, unsolo, [&](EditorHarness& e) { e.doubleClick(row2(40)); });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  EXPECT_TRUE(base.all(K::SoundParam, decay)) << ::testing::PrintToString(base.kinds());
  EXPECT_GT(part.sounds[0].params[static_cast<std::size_t>(decay)], 0.003f) << "dragged right: a longer hit";
  EXPECT_EQ(base.previews, 1u) << "the release is heard, once";

  ASSERT_EQ(amp.commands.size(), 2u);
  EXPECT_EQ(static_cast<int>(amp.commands[0].index), drumParam("amp_hold")) << "hold before decay";
  EXPECT_EQ(static_cast<int>(amp.commands[1].index), drumParam("amp_decay"));
  EXPECT_EQ(amp.kinds(), (std::vector<int>{K::SoundParam, K::SoundParam}));
  EXPECT_EQ(amp.previews, 1u);
  EXPECT_TRUE(attack.all(K::SoundParam, drumParam("amp_attack"))) << ::testing::PrintToString(attack.kinds());

  EXPECT_TRUE(route.all(K::VelocityRoute, drumParam("res_decay"))) << ::testing::PrintToString(route.kinds());
  EXPECT_GT(route.commands.back().value, 0.5f) << "dragged up: more opening with force";
  EXPECT_EQ(part.sounds[0].velDests[0].depth, route.commands.back().value);

  ASSERT_FALSE(loop.commands.empty());
  EXPECT_TRUE(loop.all(K::TrackLength, 0)) << ::testing::PrintToString(loop.kinds());
  EXPECT_LT(loop.commands.back().value, 16.0f);
  EXPECT_EQ(part.tracks[0].length, static_cast<int>(loop.commands.back().value));

  EXPECT_TRUE(drum.commands.empty());
  EXPECT_EQ(drum.previews, 1u) << "THE DRUM is heard";

  EXPECT_TRUE(onHit.all(K::SetStepLock, decay, 0)) << ::testing::PrintToString(onHit.kinds());
  EXPECT_GT(part.tracks[0].steps[0].lockCount, 0);

  ASSERT_EQ(pressed.commands.size(), 2u);
  EXPECT_TRUE(pressed.all(K::ToggleStep, 0, 2)) << ::testing::PrintToString(pressed.kinds());
  EXPECT_EQ(part.tracks[0].steps[2].on, 0);
  EXPECT_EQ(selectedStep, -1) << "the removed hit is no longer named";
  EXPECT_TRUE(offHit.all(K::SoundParam, decay)) << ::testing::PrintToString(offHit.kinds());

  EXPECT_EQ(soloed, 0b1011u);
  ASSERT_EQ(solo.commands.size(), 1u);
  EXPECT_EQ(solo.commands[0].kind, K::MuteMask);
  EXPECT_EQ(solo.commands[0].value, 11.0f);
  ASSERT_EQ(unsolo.commands.size(), 1u);
  EXPECT_EQ(unsolo.commands[0].value, 0.0f);
  EXPECT_EQ(part.muteMask, 0u);
  EXPECT_EQ(h.view().currentTrack(), 2) << "the double-click selects too";
}

SampleView& samplePanel(EditorHarness& e) { return page(e).sampler.samplePanel; }

int sampleParam(const char* id) { return tm::paramIndexById(tm::MachineKind::Sample, id); }

// The published table's view of a slot's markers.
std::vector<float> publishedSlices(EditorHarness& e, int slot) {
  const tm::SampleTableEntry& entry = e.host().engine.sampleTable.load()->entries[static_cast<std::size_t>(slot)];
  if (entry.slices == nullptr) return {};
  return std::vector<float>(entry.slices, entry.slices + entry.sliceCount);
}

std::vector<float> projectSlices(EditorHarness& e, int slot) {
  const tm::SampleSlot& s = e.host().project.slots[static_cast<std::size_t>(slot)];
  return std::vector<float>(s.slices.begin(), s.slices.begin() + s.sliceCount);
}

TEST(BenchGesturesWindow, SampleEdgesAndSliceMarkersReachTheEngineAndUndo) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness::Options o = steadyClock();
  o.height = 1160;
  EditorHarness h(o);
  h.host().running.store(0);
  const tm::Part& part = h.host().project.part;
  int slot = -1;
  // The first track becomes a sample sound, as the samples page's assign does.
  h.then([&](EditorHarness& e) {
    tm::EditCommand machine;
    machine.kind = K::SoundMachine;
    machine.index = static_cast<std::uint32_t>(tm::MachineKind::Sample);
    e.view().applyEdit(machine);
    e.view().benchController().refresh();
    slot = static_cast<int>(part.sounds[0].params[static_cast<std::size_t>(sampleParam("slot"))] + 0.5f);
  });
  h.wait(3);
  Sent start, mode;
  record(h, start, [](EditorHarness& e) {
    e.drag([](EditorHarness& x) {
      const SampleView& p = samplePanel(x);
      const ui::Rect c = p.contentRect();
      return testing::pixel(ImVec2(c.x + c.w * p.params[0].value + 1, c.y + c.h * 0.6f));
    }, 60, 0, 6);
  });
  record(h, mode, [](EditorHarness& e) {
    e.click([](EditorHarness& x) { return testing::centreOf(samplePanel(x).windowPill); });
  });
  // Markers added by double-clicks on the wave; one dragged for a second,
  // the other removed by a right-click; then two undos.
  const auto onWave = [](float fraction) {
    return [fraction](EditorHarness& e) {
      const ui::Rect c = samplePanel(e).contentRect();
      return testing::pixel(ImVec2(c.x + c.w * fraction, c.y + c.h * 0.6f));
    };
  };
  struct Tables {
    std::vector<float> project, published;
    std::uint32_t shown = 0;  // the count the sample panel draws
    std::size_t undoSteps = 0;
  };
  Tables added, dragged, removed, undone, undoneTwice;
  const auto read = [&](Tables& t) {
    return [&t, &slot](EditorHarness& e) {
      t = {projectSlices(e, slot), publishedSlices(e, slot), samplePanel(e).sliceCount, e.view().undoHistory().size()};
    };
  };
  h.pause(0.6).doubleClick(onWave(0.5f)).pause(0.6).doubleClick(onWave(0.25f)).then(read(added));
  h.pause(0.6).drag(onWave(0.5f), 80, 0, 10).then(read(dragged));
  h.click(onWave(0.25f), SDL_BUTTON_RIGHT).then(read(removed));
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL).then(read(undone));
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL).then(read(undoneTwice));
  h.shoot("bench_sample_slices");
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());

  ASSERT_EQ(part.sounds[0].machine, tm::MachineKind::Sample);
  EXPECT_TRUE(start.all(K::SoundParam, sampleParam("start"))) << ::testing::PrintToString(start.kinds());
  ASSERT_FALSE(start.commands.empty());
  EXPECT_GT(start.commands.back().value, 0.0f);
  ASSERT_EQ(mode.commands.size(), 1u);
  EXPECT_EQ(static_cast<int>(mode.commands[0].index), sampleParam("window_mode"));
  EXPECT_EQ(mode.commands[0].value, 1.0f);

  const std::vector<float> three = {0.0f, 0.25f, 0.5f};
  EXPECT_EQ(added.project, three);
  EXPECT_EQ(added.published, three);
  EXPECT_EQ(added.shown, 3u) << "the panel shows the added markers";
  ASSERT_EQ(dragged.project.size(), 3u);
  EXPECT_GT(dragged.project[2], 0.55f);
  EXPECT_EQ(dragged.published, dragged.project);
  EXPECT_EQ(dragged.undoSteps, added.undoSteps + 1) << "a second of dragging is one undo step";
  EXPECT_EQ(removed.project, (std::vector<float>{0.0f, dragged.project[2]}));
  EXPECT_EQ(removed.published, removed.project);
  EXPECT_EQ(removed.shown, 2u) << "the panel drops the removed marker";
  EXPECT_EQ(undone.project, dragged.project);
  EXPECT_EQ(undone.published, dragged.project) << "the undo republishes: the count follows";
  EXPECT_EQ(undone.shown, 3u);
  EXPECT_EQ(undoneTwice.project, three) << "the whole drag undone at once";
  EXPECT_EQ(undoneTwice.published, three);
}

}  // namespace
}  // namespace tavi
