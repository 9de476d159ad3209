// Clicks and drops where the X server's pointer is, when it was moved by
// XWarpPointer (as remote desktops and scripting tools move it) and pressed
// through XTest: the page rail, a hits cell and the samples grid each take
// the click or the files under the pointer, never at the previous click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/pages/samples_view.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/anatomy/drum_layouts.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/library_test_support.h"
#include "tests/editor/x_gestures.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;
using testing::scrollPageTo;
using testing::sendEdit;
using testing::showTrack;
using testing::xButton;
using testing::xClick;
using testing::xMoveTo;

// The page rail's two tabs, where the header drew their labels.
struct Rail {
  std::optional<ui::Rect> bench, samples;
};

// Watches the drawn text for the rail's labels (the highest of each name).
void watchRail(Rail& rail) {
  ui::setTextProbe([&rail](const ui::Rect& box, std::string_view shown) {
    auto keep = [&box](std::optional<ui::Rect>& at) {
      if (!at || box.y < at->y) at = box;
    };
    if (shown == "BENCH") keep(rail.bench);
    if (shown == "SAMPLES") keep(rail.samples);
  });
}

EditorHarness::Where centre(const std::optional<ui::Rect>& label) {
  return [&label](EditorHarness&) { return testing::centreOf(label.value_or(ui::Rect{})); };
}

struct ProbeOff {
  ~ProbeOff() { ui::setTextProbe({}); }
};

TEST(PointerWindow, WarpedClicksSwitchThePagesEveryTime) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  Rail rail;
  ProbeOff off;
  watchRail(rail);
  EditorHarness h({});
  std::vector<int> pages;
  h.wait(3).then([&](EditorHarness&) {
    ASSERT_TRUE(rail.bench && rail.samples) << "the page rail's labels were not drawn";
  });
  const auto record = [&pages](EditorHarness& e) { pages.push_back(e.view().page()); };
  for (int round = 0; round < 5; ++round) {
    xClick(h, pointer, centre(rail.samples)).wait(1).then(record);
    xClick(h, pointer, centre(rail.bench)).wait(1).then(record);
  }
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_EQ(pages, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
}

TEST(PointerWindow, AWarpedClickTogglesTheHitUnderThePointerAndNoOther) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  EditorHarness h({});
  std::vector<int> empty;  // cells without a hit, found once the page is drawn
  std::vector<std::uint32_t> toggled;
  h.wait(3).then([&](EditorHarness& e) {
    for (int i = 0; i < 16; ++i)
      if (!page(e).groove.cells[static_cast<std::size_t>(i)].set()) empty.push_back(i);
    ASSERT_GE(empty.size(), 2u) << "the demo's first track has no two empty steps";
    e.takeCommands();
  });
  const auto cell = [&empty](std::size_t n) {
    return [&empty, n](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(empty.at(n))); };
  };
  const auto takeToggles = [&toggled](EditorHarness& e) {
    for (const tm::EditCommand& c : e.takeCommands())
      if (c.kind == tm::EditKind::ToggleStep) toggled.push_back(c.step);
  };
  // A click elsewhere first, so that the one before each cell's is somewhere else.
  xClick(h, pointer, cell(0)).wait(2).then(takeToggles).pause(0.5);
  xClick(h, pointer, cell(1)).wait(2).then(takeToggles);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  ASSERT_GE(empty.size(), 2u);
  EXPECT_EQ(toggled, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(empty[0]),
                                                 static_cast<std::uint32_t>(empty[1])}));
}

TEST(PointerWindow, FilesDroppedAfterAWarpLandOnTheSlotUnderThePointer) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  testing::ScratchFolder scratch;
  const std::string wav = testing::writeToneWav(scratch.path() / "warped.wav");
  Rail rail;
  ProbeOff off;
  watchRail(rail);
  EditorHarness h({});
  const int slot = h.host().project.slotCount;  // the first free slot, where an import goes
  // The page is opened with the harness's own click, which SDL makes itself
  // and so knows where it was; only the move to the slot is another client's.
  h.wait(3).click(centre(rail.samples)).until([](EditorHarness& e) { return e.view().page() == 1; });
  xMoveTo(h, pointer, [slot](EditorHarness& e) { return testing::centreOf(e.view().samplesView().cellRect(slot)); });
  h.drop({wav}).wait(2);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_EQ(static_cast<int>(h.host().project.slotCount), slot + 1) << "the drop was not taken";
  EXPECT_EQ(h.view().samplesView().selectedSlot(), slot);
}

TEST(PointerWindow, APointerWarpedOutOfTheWindowLeavesNothingHovered) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  EditorHarness h({});
  bool hoveredInside = false, hoveredOutside = true;
  ImVec2 outside(0, 0);
  h.then([](EditorHarness& e) { SDL_SetWindowPosition(e.window(), 300, 200); }).wait(3);
  const auto cell = [](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(3)); };
  xClick(h, pointer, cell).then([&](EditorHarness& e) { hoveredInside = page(e).groove.hoveredCell == 3; });
  h.then([&pointer](EditorHarness& e) { pointer.warpTo(e.window(), -150, -100); }).wait(6);
  h.then([&](EditorHarness&) {
    outside = ImGui::GetIO().MousePos;
    hoveredOutside = ImGui::GetHoveredID() != 0;
  });
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_TRUE(hoveredInside);
  EXPECT_FALSE(hoveredOutside) << "the pointer is at " << outside.x << ", " << outside.y;
}

TEST(PointerWindow, ADragThatLeavesTheWindowFollowsThePointer) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  EditorHarness h({});
  ImVec2 held(0, 0), start(0, 0);
  h.then([](EditorHarness& e) { SDL_SetWindowPosition(e.window(), 300, 200); }).wait(3);
  xMoveTo(h, pointer, [&start](EditorHarness& e) {
    start = testing::centreOf(page(e).groove.cellRect(0));
    return start;
  });
  h.then([&pointer](EditorHarness&) { pointer.button(1, true); }).wait(3);
  h.then([&](EditorHarness& e) { pointer.warpTo(e.window(), static_cast<int>(start.x) + 8, static_cast<int>(start.y)); });
  h.wait(3).then([&](EditorHarness& e) { pointer.warpTo(e.window(), -120, static_cast<int>(start.y)); });
  h.wait(4).then([&](EditorHarness&) { held = ImGui::GetIO().MousePos; });
  h.then([&pointer](EditorHarness&) { pointer.button(1, false); }).wait(3);
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  EXPECT_FLOAT_EQ(held.x, -120.0f) << "held, the pointer is followed outside the window";
  EXPECT_FLOAT_EQ(held.y, start.y);
}

// [SECTION] Clicks that change nothing, a second button during a drag

constexpr int kSampleTrack = 5;  // the demo's bell, made a sample sound here
// The first destination row of the macros strip in the 960 x 940 window, at
// the middle of its target bar.
constexpr float kTargetX = 630, kTargetY = 842;

const SlotFader* hitLevel(EditorHarness& e) { return testing::drawerFader(e, "hit level"); }

// The hit level fader's value with the pointer at x: its bar runs from 6 px
// past the 78 px label column to 12 px short of the 62 px value column.
float hitLevelAt(const SlotFader& f, float x) {
  const float barX = f.rect.x + 78 + 6, barW = f.rect.w - 78 - 62 - 12;
  return f.min + (f.max - f.min) * std::clamp((x - barX) / barW, 0.0f, 1.0f);
}

// The middle of the hit level fader's thumb, where it is drawn.
ImVec2 thumbOf(const SlotFader& f) {
  const float barX = f.rect.x + 78 + 6, barW = f.rect.w - 78 - 62 - 12;
  return ImVec2(barX + barW * (f.value - f.min) / (f.max - f.min), f.rect.y + f.rect.h / 2);
}

// The thumb's middle, or `right` px right of it (the thumb grabs 4 px either side).
EditorHarness::Where hitLevelThumb(float right = 0) {
  return [right](EditorHarness& e) {
    const SlotFader* f = hitLevel(e);
    return f != nullptr ? testing::pixel(ImVec2(thumbOf(*f).x + right, thumbOf(*f).y)) : ImVec2(-1, -1);
  };
}

const SampleView& samplePanel(EditorHarness& e) { return page(e).sampler.samplePanel; }

// A point of the sample panel's content, a fraction across and a share down.
EditorHarness::Where onWave(float fraction, float height) {
  return [fraction, height](EditorHarness& e) {
    const ui::Rect c = samplePanel(e).contentRect();
    return testing::pixel(ImVec2(c.x + c.w * fraction, c.y + c.h * height));
  };
}

bool anyPopupOpen() { return ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }

// What a left drag with a right press and release in its middle left.
struct SecondButton {
  std::size_t stepsBefore = 0, stepsAfter = 0;
  bool boxOrMenu = false;  // a type-a-value box or a menu was open at any point
  float mid = 0, end = 0;  // what the drag moves, at the right press and after the release
  int count = -1;          // how many of what it drags there are afterwards
};

// The left button down at the point, 20 px right, the right button pressed
// and let go, 20 px further, then the left button up.
void dragWithRightPress(EditorHarness& h, ui::testing::XPointer& pointer, EditorHarness::Where where,
                        SecondButton& out, std::function<float(EditorHarness&)> read,
                        std::function<bool(EditorHarness&)> boxOpen) {
  auto start = std::make_shared<ImVec2>();
  xMoveTo(h, pointer, [where, start](EditorHarness& e) { return *start = where(e); });
  h.then([&out](EditorHarness& e) { out.stepsBefore = e.view().undoHistory().size(); });
  xButton(h, pointer, 1, true);
  const auto moveBy = [&h, &pointer, start](int dx) {
    h.then([&pointer, start, dx](EditorHarness& e) {
      pointer.warpTo(e.window(), static_cast<int>(start->x) + dx, static_cast<int>(start->y));
    }).wait(4);
  };
  const auto watch = [&out, boxOpen](EditorHarness& e) { out.boxOrMenu |= anyPopupOpen() || boxOpen(e); };
  moveBy(20);
  h.then([&out, read](EditorHarness& e) { out.mid = read(e); });
  xButton(h, pointer, 3, true).then(watch);
  xButton(h, pointer, 3, false).then(watch);
  moveBy(40);
  h.then(watch);
  xButton(h, pointer, 1, false).wait(2).then([&out, read, watch](EditorHarness& e) {
    watch(e);
    out.end = read(e);
    out.stepsAfter = e.view().undoHistory().size();
  });
  h.pause(0.4);
}

TEST(PointerWindow, AClickOnAHandleIsNoStepAndARightPressLeavesALeftDragAlone) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  ui::testing::XPointer pointer;
  ASSERT_TRUE(pointer.usable()) << "no XTest on the test's X server";
  EditorHarness h({});
  const auto noBox = [](EditorHarness&) { return false; };

  // Clicks on the sample view's body and start edge, the hit level fader's
  // thumb and the hit graph's length handle, after a tempo change of its own.
  float bpmBefore = 0, bpmUndone = 0;
  std::size_t stepsBeforeClicks = 0, stepsAfterClicks = 0;
  h.wait(3).then([](EditorHarness& e) {
    sendEdit(e, tm::EditKind::SoundMachine, kSampleTrack, static_cast<std::uint32_t>(tm::MachineKind::Sample), 0);
    showTrack(e, kSampleTrack);
  });
  h.wait(3).then([](EditorHarness& e) { scrollPageTo(e, samplePanel(e).frame); }).wait(3).pause(0.6);
  h.then([&](EditorHarness& e) {
    bpmBefore = e.host().project.part.bpm;
    sendEdit(e, tm::EditKind::Tempo, 0, 0, 130.0f);
  });
  h.pause(0.6).then([&](EditorHarness& e) { stepsBeforeClicks = e.view().undoHistory().size(); });
  xClick(h, pointer, onWave(0.5f, 0.6f)).pause(0.4);
  xClick(h, pointer, [](EditorHarness& e) {
    const ui::Rect c = samplePanel(e).contentRect();
    return testing::pixel(ImVec2(c.x + c.w * samplePanel(e).params[0].value + 2, c.y + c.h * 0.5f));
  }).pause(0.4);
  h.then([](EditorHarness& e) { showTrack(e, 0); }).wait(3);
  h.then([](EditorHarness& e) {
    if (const SlotFader* f = hitLevel(e)) scrollPageTo(e, f->rect);
  }).wait(3);
  xClick(h, pointer, hitLevelThumb()).pause(0.4);
  h.then([](EditorHarness& e) { scrollPageTo(e, page(e).anatomy.graphs[0].rect); }).wait(3);
  xClick(h, pointer, [](EditorHarness& e) {
    const NodeGraph& g = page(e).anatomy.graphs[0];
    const int i = testing::handleOfKind(g.handles, NodeGraph::HandleKind::Length);
    return testing::pixel(g.handlePoint(i).value_or(ImVec2(-1, -1)));
  }).pause(0.4);
  h.then([&](EditorHarness& e) { stepsAfterClicks = e.view().undoHistory().size(); });
  h.chord(SDL_SCANCODE_Z, KMOD_CTRL).wait(2).then([&](EditorHarness& e) { bpmUndone = e.host().project.part.bpm; });
  h.pause(0.6);

  // A right press in the middle of a left drag of the hit level fader, a
  // micro-timing hit, a macro target and a slice marker.
  SecondButton fader, micro, target, marker;
  float faderExpected = -1;
  ImVec2 grabbedAt(-1, -1);  // the thumb's middle when it was pressed
  int hitCell = -1;
  h.then([](EditorHarness& e) {
    if (const SlotFader* f = hitLevel(e)) scrollPageTo(e, f->rect);
  }).wait(3).then([&grabbedAt](EditorHarness& e) {
    if (const SlotFader* f = hitLevel(e)) grabbedAt = thumbOf(*f);
  });
  // Grabbed 3 px right of its middle, the thumb moves as far as the pointer
  // does from the press, not to the pointer.
  dragWithRightPress(
      h, pointer, hitLevelThumb(3), fader,
      [&](EditorHarness& e) {
        const SlotFader* f = hitLevel(e);
        const float travel = std::floor(ImGui::GetIO().MousePos.x) - std::floor(grabbedAt.x + 3);
        faderExpected = f != nullptr ? hitLevelAt(*f, grabbedAt.x + travel) : -2;
        return f != nullptr ? f->value : -1.0f;
      },
      [](EditorHarness& e) { return hitLevel(e) != nullptr && hitLevel(e)->entry.isOpen(); });
  h.then([&](EditorHarness& e) {
    for (int i = 0; i < 16 && hitCell < 0; ++i)
      if (page(e).groove.cells[static_cast<std::size_t>(i)].set()) hitCell = i;
    scrollPageTo(e, page(e).groove.cellRect(std::max(hitCell, 0)));
  }).wait(3);
  const auto stepOf = [&hitCell](EditorHarness& e) -> const tm::Step& {
    return e.host().project.part.tracks[0].steps[static_cast<std::size_t>(std::max(hitCell, 0))];
  };
  dragWithRightPress(
      h, pointer, [&](EditorHarness& e) { return testing::centreOf(page(e).groove.cellRect(std::max(hitCell, 0))); },
      micro, [&](EditorHarness& e) { return static_cast<float>(stepOf(e).micro); }, noBox);
  h.then([&](EditorHarness& e) { micro.count = stepOf(e).on; });
  h.then([](EditorHarness& e) {
    e.view().pageScroll().offset = 0;
    e.view().macrosView().selectedMacro = 0;
  }).wait(3);
  dragWithRightPress(
      h, pointer, [](EditorHarness&) { return ImVec2(kTargetX, kTargetY); }, target,
      [](EditorHarness& e) { return e.host().project.part.macros[0].dests[0].target; }, noBox);
  h.then([&](EditorHarness& e) { target.count = e.host().project.part.macros[0].destCount; });
  // The sample sound in slice mode, its slot cut at 0, 0.3 and 0.7.
  const int windowMode = tm::paramIndexById(tm::MachineKind::Sample, "window_mode");
  const int slotParam = tm::paramIndexById(tm::MachineKind::Sample, "slot");
  const auto slotOf = [slotParam](EditorHarness& e) -> tm::SampleSlot& {
    const tm::Part& part = e.host().project.part;
    const tm::Sound& sound = part.sounds[static_cast<std::size_t>(part.tracks[kSampleTrack].soundIndex)];
    const int slot = std::clamp(static_cast<int>(sound.params[static_cast<std::size_t>(slotParam)] + 0.5f), 0, 63);
    return e.host().project.slots[static_cast<std::size_t>(slot)];
  };
  h.then([&](EditorHarness& e) {
    sendEdit(e, tm::EditKind::SoundParam, kSampleTrack, static_cast<std::uint32_t>(windowMode), 1.0f);
    e.view().pushUndo();
    tm::SampleSlot& slot = slotOf(e);
    slot.sliceCount = 3;
    slot.slices[0] = 0.0f;
    slot.slices[1] = 0.3f;
    slot.slices[2] = 0.7f;
    e.view().commitProject(true);
    showTrack(e, kSampleTrack);
  }).wait(3);
  h.then([](EditorHarness& e) { scrollPageTo(e, samplePanel(e).frame); }).wait(3).pause(0.6);
  dragWithRightPress(h, pointer, onWave(0.3f, 0.5f), marker,
                     [&](EditorHarness& e) { return slotOf(e).slices[1]; }, noBox);
  h.then([&](EditorHarness& e) { marker.count = slotOf(e).sliceCount; });
  h.shoot("right_press_mid_drag");
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());

  EXPECT_EQ(stepsAfterClicks, stepsBeforeClicks) << "four clicks that change nothing are no step";
  EXPECT_EQ(bpmUndone, bpmBefore) << "one Ctrl+Z after them gives the tempo back";

  struct Row {
    const char* name;
    const SecondButton& drag;
    int count;  // what must be left of what was dragged
  };
  for (const Row& r : {Row{"hit level fader", fader, -1}, Row{"micro-timing hit", micro, 1},
                       Row{"macro target", target, 2}, Row{"slice marker", marker, 3}}) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(r.drag.boxOrMenu) << "no box or menu opened";
    EXPECT_GT(r.drag.end, r.drag.mid) << "the drag went on after the right press";
    EXPECT_EQ(r.drag.stepsAfter, r.drag.stepsBefore + 1) << "one undo step";
    EXPECT_EQ(r.drag.count, r.count) << "nothing removed";
  }
  EXPECT_NEAR(fader.end, faderExpected, 1e-5f) << "the fader ends as far from where it was grabbed as the pointer went";
}

}  // namespace
}  // namespace tavi
