/*
 * Drives a node graph with scripted mouse and key input and checks what it reports through its
 * callbacks. A rig builds a drum sound, turns it into a layout and installs that in the graph;
 * pointer positions come mostly from the graph's own geometry, so the tests follow the handles
 * wherever a layout puts them. An edit reaches the rig only as a callback, and the layout stays as
 * it was unless a test installs a new one. Several tests do so from inside a callback, as a host
 * that refreshes after each edit would.
 */
#include "editor/bench/anatomy/node_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/editor/bench/anatomy/drum_layouts.h"
#include "tests/ui/widget_script.h"
#include "ui/context/ui_context.h"

namespace tavi {
namespace {

using Kind = NodeGraph::HandleKind;
using testing::drumLayout;
using testing::drumParam;
using testing::drumSound;
using testing::drumValue;
using testing::handleOfKind;
using ui::testing::WidgetScript;

constexpr ui::Rect kGraphRect{20, 20, 300, 160};

// A graph with every callback recording what it was given.
struct GraphRig {
  // The callbacks capture the rig itself, so it must not be copied or moved once built. Tests that
  // need more than a log replace single callbacks afterwards.
  GraphRig() {
    graph.onParamChanged = [this](int param, float value) { changes.emplace_back(param, value); };
    graph.onGestureEnd = [this] { ++gestureEnds; };
    graph.onLfoReach = [this](int param, float depth) { reaches.emplace_back(param, depth); };
    graph.onBreathe = [this](int param, float depth) { breathes.emplace_back(param, depth); };
    graph.onLfoShape = [this](int lfo) { chips.push_back("shape " + std::to_string(lfo)); };
    graph.onLfoRate = [this](int lfo) { chips.push_back("rate " + std::to_string(lfo)); };
    graph.onLfoTrig = [this](int lfo) { chips.push_back("trig " + std::to_string(lfo)); };
  }
  // The hit graph (or the body graph) of a sound whose half has the given type.
  void show(std::uint32_t type, bool body = false, const testing::LayoutExtras& extras = {}) {
    tm::Sound sound = drumSound();
    drumValue(sound, body ? "res_type" : "exc1_type") = static_cast<float>(type);
    this->sound = sound;
    graph.setLayout(drumLayout(sound, body, false, extras));
  }
  // Gives the place of the handle of this kind. The handle must exist and have a place in the
  // plot, since the optional point is dereferenced.
  ImVec2 at(Kind kind) const {
    const int i = handleOfKind(graph.handles, kind);
    EXPECT_GE(i, 0);
    return *graph.handlePoint(i);
  }
  void draw() { graph.draw(kGraphRect); }

  NodeGraph graph;
  tm::Sound sound;
  std::vector<std::pair<int, float>> changes, reaches, breathes;
  std::vector<std::string> chips;
  int gestureEnds = 0;
};

// Steps a frame after the key event, so that the graph already sees the modifier when the next
// press or move arrives.
void withModifier(WidgetScript& s, ImGuiKey mod, bool down) {
  s.h.key(mod, down);
  s.step();
}

TEST(NodeGraph, EachTypeShowsOnlyTheHandlesOfItsFeatures) {
  struct Case {
    bool body;
    std::uint32_t type;
    // A multiset, so that a handle placed twice would show up as a difference.
    std::multiset<Kind> placed;
  };
  const Case cases[] = {
      {false, NodeGraph::Silent, {}},
      {false, NodeGraph::BeaterClick, {Kind::Colour, Kind::Length, Kind::Width}},
      {false, NodeGraph::Knock, {Kind::Frequency, Kind::Length, Kind::Drop, Kind::DropSpeed}},
      {false, NodeGraph::NoiseBurst, {Kind::Frequency, Kind::Length, Kind::Resonance, Kind::Snap, Kind::Width}},
      {false, NodeGraph::RecordedHit, {Kind::Colour, Kind::Length, Kind::Rate}},
      {false, NodeGraph::Clap, {Kind::Frequency, Kind::Length, Kind::Spread, Kind::Width}},
      {false, NodeGraph::Hiss, {Kind::Frequency, Kind::Length, Kind::Resonance, Kind::Width}},
      {true, NodeGraph::NoBody, {}},
      {true, NodeGraph::SineBody, {Kind::Hold, Kind::Length, Kind::Drop, Kind::DropTime, Kind::Frequency}},
      {true, NodeGraph::Shell, {Kind::Brightness, Kind::Length, Kind::Blip, Kind::BlipTime, Kind::Frequency}},
      {true, NodeGraph::Modal, {Kind::Brightness, Kind::Length, Kind::Inharmonic}},
      {true, NodeGraph::RecordedBody, {Kind::Brightness, Kind::Length, Kind::Rate}},
      {true, NodeGraph::Metal, {Kind::Frequency, Kind::Length, Kind::Shimmer}},
      {true, NodeGraph::String, {Kind::Brightness, Kind::Length}},
      {true, NodeGraph::Fm, {Kind::Brightness, Kind::Length, Kind::Ratio, Kind::BrightTime}},
      {true, NodeGraph::Wavetable, {Kind::Position, Kind::Length, Kind::Detune}},
  };
  for (const Case& c : cases) {
    GraphRig rig;
    WidgetScript s([&] { rig.draw(); });
    // The recorded types need a sample length, or their rate handle would get no place and be
    // missing from the set.
    rig.show(c.type, c.body, {.sampleSeconds = 0.3f});
    std::multiset<Kind> placed;
    for (int i = 0; i < static_cast<int>(rig.graph.handles.size()); ++i)
      if (rig.graph.handlePoint(i)) placed.insert(rig.graph.handles[static_cast<std::size_t>(i)].kind);
    EXPECT_EQ(placed, c.placed) << (c.body ? "body " : "hit ") << c.type;
  }
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  rig.show(NodeGraph::RecordedHit);
  // The handle is still in the layout here; only its point is absent. So a handle's index alone
  // does not mean that it can be drawn or hit.
  ASSERT_GE(handleOfKind(rig.graph.handles, Kind::Rate), 0);
  EXPECT_FALSE(rig.graph.handlePoint(handleOfKind(rig.graph.handles, Kind::Rate))) << "no sample, no rate handle";
}

TEST(NodeGraph, TypeZeroHasNothingToHitAndItsEnvelopeLiesOnTheBottomEdge) {
  for (bool body : {false, true}) {
    GraphRig rig;
    WidgetScript s([&] { rig.draw(); });
    rig.show(0, body);
    // Covers the width in steps of 20 pixels: a left click just above the bottom edge, where the
    // flat envelope lies, and a right click at half height, which would open the number entry on a
    // handle.
    for (float x = kGraphRect.x; x < kGraphRect.x + kGraphRect.w; x += 20) {
      s.click(x, kGraphRect.y + kGraphRect.h - 4);
      s.click(x, kGraphRect.y + kGraphRect.h / 2, 1);
    }
    EXPECT_TRUE(rig.changes.empty());
    EXPECT_EQ(rig.gestureEnds, 0);
    EXPECT_FALSE(rig.graph.entry.isOpen());
  }
  // Bodies without a drawn envelope keep it flat as well.
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  const ui::Rect p = rig.graph.plot();
  for (std::uint32_t type : {0u, 4u, 5u, 6u, 7u, 8u}) {
    rig.show(type, true);
    // y grows downwards, so p.y + p.h is the bottom edge and stands for silence at each of the
    // three times.
    for (float t : {0.0f, 0.01f, 0.2f}) EXPECT_FLOAT_EQ(rig.graph.envelopeY(rig.graph.model, t), p.y + p.h) << type;
  }
}

TEST(NodeGraph, ALengthDraggedToTheRightEdgeGivesTheAxisLengthWithinItsRange) {
  struct Case {
    float seconds;
    float length;
  };
  // Without a sample length the axis is 0.4 s long, and a length of 0.3 s is taken as it is. With
  // 2 s the axis reaches beyond the parameter's range, so the value stops at its top, 0.5.
  for (const Case& c : {Case{0.0f, 0.4f}, Case{0.3f, 0.3f}, Case{2.0f, 0.5f}}) {
    GraphRig rig;
    WidgetScript s([&] { rig.draw(); });
    rig.graph.setSample(nullptr, 0, c.seconds);
    rig.show(NodeGraph::BeaterClick);
    const ImVec2 from = rig.at(Kind::Length);
    // Ends 40 pixels beyond the graph, so the pointer is held at the right edge and the result
    // does not hang on the exact pixel.
    s.drag(from.x, from.y, kGraphRect.x + kGraphRect.w + 40 - from.x, 0, 4);
    ASSERT_FALSE(rig.changes.empty());
    EXPECT_EQ(rig.changes.back().first, drumParam("exc1_decay"));
    EXPECT_NEAR(rig.changes.back().second, c.length, 1e-5f) << c.seconds;
    EXPECT_EQ(rig.gestureEnds, 1) << "one gesture end per drag";
  }
}

// The render behind the time axis follows the sound, and a body's decay sets
// its length: a drag of the decay handle brings a new render, and so a new
// axis, every few frames. The drag maps the pointer through the axis and the
// handle's place of the press, so the same path sets the same value however
// many renders come in its course; a reach measures from the handle as it sat.
TEST(NodeGraph, ADragMapsThePointerThroughTheAxisAndPlaceItWasPressedIn) {
  constexpr float kPressSeconds = 1.5f;
  constexpr float kDx = -30.0f;
  struct Drag {
    float value;
    float reach;
  };
  // Does a plain drag and then an alt-drag along the same path and returns the last value and the
  // last reach. With rerender set, each callback changes the axis in the middle of the drag.
  const auto drag = [&](bool rerender) {
    GraphRig rig;
    WidgetScript s([&] { rig.draw(); });
    rig.graph.setSample(nullptr, 0, kPressSeconds);
    rig.show(NodeGraph::SineBody, true);
    // Makes the axis depend on the value just set: 0.1 gives 0.6 s and 0.5 gives 1.4 s, both
    // unlike the 1.5 s of the press. A drag that read the current axis would drift with each move.
    const auto newRender = [&](float v) { rig.graph.setSample(nullptr, 0, 0.4f + 2.0f * v); };
    rig.graph.onParamChanged = [&](int param, float value) {
      rig.changes.emplace_back(param, value);
      if (rerender) newRender(value);
    };
    rig.graph.onLfoReach = [&](int param, float depth) {
      rig.reaches.emplace_back(param, depth);
      if (rerender) newRender(depth);
    };
    const ImVec2 from = rig.at(Kind::Length);
    s.drag(from.x, from.y, kDx, 0, 4);
    // Puts the layout and the axis back as they were, so that the handle sits at `from` again and
    // the alt-drag starts under the same conditions.
    rig.show(NodeGraph::SineBody, true);
    rig.graph.setSample(nullptr, 0, kPressSeconds);
    withModifier(s, ImGuiMod_Alt, true);
    s.drag(from.x, from.y, kDx, 0, 4);
    withModifier(s, ImGuiMod_Alt, false);
    EXPECT_FALSE(rig.changes.empty());
    EXPECT_FALSE(rig.reaches.empty());
    // A lambda that returns a value cannot use ASSERT, so an empty log is reported above and read
    // as 0 here instead of calling back() on it.
    return Drag{rig.changes.empty() ? 0.0f : rig.changes.back().second,
                rig.reaches.empty() ? 0.0f : rig.reaches.back().second};
  };

  // What the path's end sets on the axis of the press.
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  rig.graph.setSample(nullptr, 0, kPressSeconds);
  rig.show(NodeGraph::SineBody, true);
  const NodeGraph::Handle& h = rig.graph.handles[static_cast<std::size_t>(handleOfKind(rig.graph.handles, Kind::Length))];
  const ui::Rect p = rig.graph.plot();
  // The pointer sits on whole pixels; the handle need not.
  const float fromX = rig.at(Kind::Length).x, endX = std::floor(fromX + kDx);
  // The pointer's share of the plot's width times the 1.5 s of the press. The plot is 298 pixels
  // wide, so 30 pixels to the left are about 0.15 s less.
  const float seconds = std::clamp((endX - p.x) / p.w, 0.0f, 1.0f) * kPressSeconds;
  // Seconds become a share of the handle's displayed range, and the next line carries that share
  // over to the parameter's range.
  const float shown = std::clamp((seconds - h.displayLo) / (h.displayHi - h.displayLo), 0.0f, 1.0f);
  const float value = h.paramMin + (h.paramMax - h.paramMin) * shown;
  // A reach is full at a quarter of the plot's width: 30 pixels give 60 / 149, about 0.4. It
  // counts the distance, so a move to the left is positive too.
  const float reach = std::min(2.0f * (fromX - endX) / (p.w * 0.5f), 1.0f);

  const Drag steady = drag(false), rendered = drag(true);
  EXPECT_NEAR(steady.value, value, 1e-5f);
  EXPECT_NEAR(rendered.value, value, 1e-5f);
  EXPECT_NEAR(steady.reach, reach, 1e-5f);
  EXPECT_NEAR(rendered.reach, reach, 1e-5f);
}

// The second press of a double click takes the handle as a press does; its
// hold drags it to where the button came up, though the release comes with
// the last move.
TEST(NodeGraph, ADoubleClicksHoldDragsTheHandleToWhereTheButtonCameUp) {
  struct End {
    float value;
    float beforeLastMove;
    int gestures;
  };
  const auto drag = [](bool afterAClick) {
    GraphRig rig;
    WidgetScript s([&] { rig.draw(); });
    rig.show(NodeGraph::BeaterClick);
    const ImVec2 from = rig.at(Kind::Length);
    // The click leaves the pointer on the handle, so the press that follows at the same place is
    // the second of a double click.
    if (afterAClick) s.click(from.x, from.y);
    s.moveTo(from.x, from.y);
    s.press();
    s.moveTo(from.x + 20, from.y);
    const float before = rig.changes.back().second;
    // The move and the release are queued without a frame between them, so the graph meets both at
    // once. The last 20 pixels count only if it takes the pointer's place before it ends the drag.
    s.h.mouseTo(from.x + 40, from.y);
    s.h.mouseButton(false);
    s.step();
    return End{rig.changes.back().second, before, rig.gestureEnds};
  };
  const End plain = drag(false), doubled = drag(true);
  // Shows that the last move did count; otherwise two drags that both lost it would still agree
  // below.
  EXPECT_NE(plain.value, plain.beforeLastMove);
  EXPECT_FLOAT_EQ(plain.value, doubled.value);
  EXPECT_EQ(plain.gestures, 1);
  EXPECT_EQ(doubled.gestures, 2) << "the click and the double click's hold";
}

// The hit's 2 kHz axis once pinned a noise centre above it to the top and a
// drag set at most 2 kHz; the axis now stretches to the handle's range, so a
// drag reaches as far as typing does.
TEST(NodeGraph, ACentreDragReachesTheTopOfItsRangeNowThatTheAxisCoversIt) {
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  rig.show(NodeGraph::NoiseBurst);
  EXPECT_FLOAT_EQ(rig.graph.highHz(), 12000.0f);
  const ImVec2 centre = rig.at(Kind::Frequency);
  // 400 pixels up is far above the plot, so the pointer is held at its top edge.
  s.drag(centre.x, centre.y, 0, -400, 4);
  const int tone = drumParam("exc1_tone");
  ASSERT_FALSE(rig.changes.empty());
  EXPECT_EQ(rig.changes.back().first, tone);
  EXPECT_NEAR(rig.changes.back().second, 1.0f, 1e-4f) << "the top of the plot is 12000 Hz";

  rig.changes.clear();
  // The right button opens the number entry. The rig installed no new layout after the drag, so
  // the entry starts from the old centre: 6100 Hz is half way from 200 to 12000.
  s.click(centre.x, centre.y, 1);
  ASSERT_TRUE(rig.graph.entry.isOpen());
  EXPECT_STREQ(ui::context()->numberEntry.text, "6100 Hz") << "the entry shows display units";
  s.steps(2);
  // Selects and deletes the old text, so that 8000 replaces it and is not added to it.
  s.h.key(ImGuiMod_Ctrl, true);
  s.tap(ImGuiKey_A);
  s.h.key(ImGuiMod_Ctrl, false);
  s.tap(ImGuiKey_Delete);
  s.type("8000");
  // The gestures before this one have already been counted, so only the difference shows that
  // Enter ends exactly one.
  const int endsBefore = rig.gestureEnds;
  s.tap(ImGuiKey_Enter);
  ASSERT_EQ(rig.changes.size(), 1u);
  // Typed display units go back to the parameter's 0 to 1 range: 7800 / 11800 is about 0.661.
  EXPECT_NEAR(rig.changes[0].second, (8000.0f - 200.0f) / 11800.0f, 1e-5f);
  EXPECT_EQ(rig.gestureEnds, endsBefore + 1);
}

TEST(NodeGraph, AltDragReachesAnLfoAndTinyReachesCountAsNone) {
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  rig.show(NodeGraph::NoiseBurst);
  const ImVec2 snap = rig.at(Kind::Snap);
  // A vertical handle: a quarter of the plot's height away is full depth.
  const float half = rig.graph.plot().h * 0.5f;
  // The pointer sits on whole pixels; the handle need not.
  const float near = std::round(snap.y);
  // 20 to 21 pixels up. Half the plot's height is 79 pixels, so the reach is a little over 40 /
  // 79, about 0.51.
  const float away = std::floor(snap.y - 20);
  s.moveTo(snap.x, snap.y);
  withModifier(s, ImGuiMod_Alt, true);
  s.press();
  s.moveTo(snap.x, near);         // under 3 % of the way
  s.moveTo(snap.x, away);         // about half way
  s.moveTo(snap.x, snap.y + 60);  // past a quarter
  s.release();
  withModifier(s, ImGuiMod_Alt, false);
  // The press reaches nothing: the moves do.
  ASSERT_EQ(rig.reaches.size(), 3u);
  const int param = drumParam("exc1_aux2");
  // Rounding moves the pointer at most half a pixel from the handle, which gives 1 / 79, about
  // 0.013. A reach below 0.03 is still reported, but as 0.
  EXPECT_EQ(rig.reaches[0], std::make_pair(param, 0.0f)) << 2.0f * (near - snap.y) / half << " is below 0.03";
  EXPECT_NEAR(rig.reaches[1].second, 2.0f * (snap.y - away) / half, 1e-5f);
  // 60 pixels would give 120 / 79, about 1.5, which is capped at 1. This move went down and the
  // one before it up, and both reaches are positive.
  EXPECT_FLOAT_EQ(rig.reaches[2].second, 1.0f);
  EXPECT_TRUE(rig.changes.empty()) << "an alt-drag leaves the value alone";
  EXPECT_EQ(rig.gestureEnds, 1);
}

TEST(NodeGraph, ShiftDragBreathesOnlyWhereBreatheIsEnabled) {
  for (bool enabled : {false, true}) {
    GraphRig rig;
    rig.graph.breatheEnabled = enabled;
    WidgetScript s([&] { rig.draw(); });
    rig.show(NodeGraph::Knock);
    const ImVec2 pitch = rig.at(Kind::Frequency);
    s.moveTo(pitch.x, pitch.y);
    withModifier(s, ImGuiMod_Shift, true);
    s.press();
    s.moveTo(pitch.x, pitch.y + 40);
    s.release();
    withModifier(s, ImGuiMod_Shift, false);
    // The drag is either a breathe or an edit of the value, never both: exactly one of the two
    // logs is filled in each pass.
    EXPECT_EQ(rig.breathes.empty(), !enabled);
    EXPECT_EQ(rig.changes.empty(), enabled) << "without breathe a shift-drag sets the value";
    if (enabled) {
      EXPECT_GT(rig.breathes.back().second, 0.4f);
    }
  }
}

TEST(NodeGraph, TheSampleChooserCyclesThroughThePoolsSlots) {
  const char* const names[] = {"kick hit", "snare hit", "slot 2"};
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  const testing::LayoutExtras three{names, 3, 0.2f};
  rig.show(NodeGraph::RecordedHit, false, three);
  // The bench installs each edit as a new layout.
  rig.graph.onParamChanged = [&](int param, float value) {
    rig.changes.emplace_back(param, value);
    // Keeps the edit in the sound before the new layout is built from it. Without this each click
    // would start from the first slot again and set slot 1.
    rig.sound.params[static_cast<std::size_t>(param)] = value;
    rig.graph.setLayout(drumLayout(rig.sound, false, false, three));
  };
  const ui::Rect box = *rig.graph.chooserBox();
  std::vector<int> shown;
  for (int i = 0; i < 4; ++i) {
    s.click(box.x + box.w / 2, box.y + box.h / 2);
    const NodeGraph::Handle& slot = rig.graph.handles[static_cast<std::size_t>(rig.graph.chooserHandle())];
    shown.push_back(static_cast<int>(std::lround(NodeGraph::displayOf(slot))));
  }
  // Three names make three slots, so the click after slot 2 wraps to 0 and does not go on through
  // the parameter's whole range.
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
  // The parameter holds the slot as a share of 63, so slot 1 is 1 / 63, about 0.016.
  EXPECT_EQ(rig.changes[0], std::make_pair(drumParam("exc1_aux1"), 1.0f / 63.0f));
  EXPECT_EQ(rig.gestureEnds, 4);

  GraphRig empty;
  WidgetScript e([&] { empty.draw(); });
  empty.show(NodeGraph::RecordedHit);
  // The box is there even without samples, so this click does land on the chooser; it is the empty
  // pool that makes it do nothing.
  const ui::Rect none = *empty.graph.chooserBox();
  e.click(none.x + none.w / 2, none.y + none.h / 2);
  EXPECT_TRUE(empty.changes.empty());
  EXPECT_EQ(empty.gestureEnds, 0) << "a pool without samples offers nothing to click";
}

TEST(NodeGraph, ChipAreasCallShapeTriggerAndRateWithEitherButton) {
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  rig.show(NodeGraph::Knock);
  NodeGraph::Layout layout = drumLayout(rig.sound, false);
  // Only the length handle gets an LFO, and its index is 1 so that the callbacks can be seen to
  // pass the LFO's index.
  layout.handles[static_cast<std::size_t>(handleOfKind(layout.handles, Kind::Length))].lfoIndex = 1;
  rig.graph.setLayout(std::move(layout));
  const ui::Rect chip = *rig.graph.chipRect(handleOfKind(rig.graph.handles, Kind::Length));
  const float y = chip.y + chip.h / 2;
  // From left to right the chip holds shape, trigger and rate; 8, 30 and 60 pixels from its left
  // edge each fall into one of them.
  s.click(chip.x + 8, y);
  s.click(chip.x + 30, y);
  s.click(chip.x + 60, y);
  s.click(chip.x + 60, y, 1);
  EXPECT_EQ(rig.chips, (std::vector<std::string>{"shape 1", "trig 1", "rate 1", "rate 1"}));
  EXPECT_TRUE(rig.changes.empty());
}

TEST(NodeGraph, ChipsAndTheChooserNeedRoom) {
  struct Case {
    float w, h;
    bool chip, chooser;
  };
  // The plot is the graph less a pixel all round.
  const Case cases[] = {{84, 21, true, true},   {83, 21, false, true}, {84, 20, true, false},
                        {84, 18, false, false}, {64, 60, false, true}, {63, 60, false, false}};
  for (const Case& c : cases) {
    GraphRig rig;
    WidgetScript s([&] { rig.graph.draw(ui::Rect{10, 10, c.w, c.h}); });
    rig.show(NodeGraph::Hiss);
    NodeGraph::Layout layout = drumLayout(rig.sound, false);
    // Gives each handle an LFO, so a missing chip can only be due to the room.
    for (NodeGraph::Handle& h : layout.handles) h.lfoIndex = 0;
    rig.graph.setLayout(std::move(layout));
    EXPECT_EQ(rig.graph.chipRect(handleOfKind(rig.graph.handles, Kind::Length)).has_value(), c.chip) << c.w;
    EXPECT_EQ(rig.graph.chooserBox().has_value(), c.chooser) << c.w << "x" << c.h;
  }
}

TEST(NodeGraph, ClickingTheReverseBandFlipsTheRecordedPart) {
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  rig.show(NodeGraph::RecordedBody, true, {.sampleSeconds = 0.25f});
  const ui::Rect p = rig.graph.plot();
  const ImVec2 empty(p.x + p.w * 0.8f, p.y + p.h * 0.3f);
  ASSERT_TRUE(rig.graph.inReverseBand(empty));
  // With a handle in reach the click would take that handle, and the test would say nothing about
  // the band.
  ASSERT_LT(rig.graph.handleNear(empty), 0);
  withModifier(s, ImGuiMod_Alt, true);
  s.click(empty.x, empty.y);
  withModifier(s, ImGuiMod_Alt, false);
  EXPECT_TRUE(rig.changes.empty()) << "not with alt";
  s.click(empty.x, empty.y);
  EXPECT_EQ(rig.changes, (std::vector<std::pair<int, float>>{{drumParam("res_rev"), 1.0f}}));
  // A single end for both clicks: the one with alt did not start a gesture either.
  EXPECT_EQ(rig.gestureEnds, 1);
}

TEST(NodeGraph, TheEntryClosesWhenItsHandleIsGone) {
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  rig.show(NodeGraph::Knock);
  const ImVec2 drop = rig.at(Kind::Drop);
  s.click(drop.x, drop.y, 1);
  ASSERT_TRUE(rig.graph.entry.isOpen());
  // The entry is known by the parameter it edits, not by the handle's place in the list, so it can
  // outlive a new layout that still has the handle.
  EXPECT_EQ(rig.graph.entry.openId(), drumParam("exc1_aux1"));
  rig.show(NodeGraph::Knock);
  EXPECT_TRUE(rig.graph.entry.isOpen()) << "the same handle is still there";
  rig.show(NodeGraph::BeaterClick);
  EXPECT_FALSE(rig.graph.entry.isOpen()) << "a beater click has no drop";
  // Draws a few frames more, to show that the graph can go on without the handle that its entry
  // belonged to.
  s.steps(3);
}

TEST(NodeGraph, SyncLiveMovesLiveDotsAndNeedsASourceOnlyForLiveHandles) {
  GraphRig rig;
  rig.show(NodeGraph::Knock);
  const std::function<float(int)> none;
  // Calling an empty std::function throws, so this shows that the source is not asked at all while
  // no handle is live.
  EXPECT_NO_THROW(rig.graph.syncLive(none)) << "no handle is live";
  NodeGraph::Handle& length =
      rig.graph.handles[static_cast<std::size_t>(handleOfKind(rig.graph.handles, Kind::Length))];
  // Marks the handle in place, through a reference into the graph's own list. That reference holds
  // only as long as no new layout is installed.
  length.live = 1;
  EXPECT_THROW(rig.graph.syncLive(none), std::bad_function_call);
  // exc1_decay spans 0.0005..0.5.
  auto at = [](float t) { return [t](int) { return 0.0005f + (0.5f - 0.0005f) * t; }; };
  rig.graph.syncLive(at(0.5f));
  EXPECT_NEAR(length.livePosition, 0.5f, 1e-5f);
  // The source now stands 0.0015 away from the dot, too little to move it. The next reading, 0.51,
  // is 0.01 away and does.
  rig.graph.syncLive(at(0.5015f));
  EXPECT_NEAR(length.livePosition, 0.5f, 1e-5f) << "steps of 0.002 or less are not shown";
  rig.graph.syncLive(at(0.51f));
  EXPECT_NEAR(length.livePosition, 0.51f, 1e-5f);
}

TEST(NodeGraph, ARefreshMidDragThatRemovesTheHandleBreaksNothing) {
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  rig.show(NodeGraph::Knock);
  int calls = 0;
  rig.graph.onParamChanged = [&](int, float) {
    ++calls;
    // Replaces the handles while the graph is still dealing with the press on one of them, so
    // after a callback it must look the handle up anew.
    rig.show(NodeGraph::Silent);  // the edit turned the hit off
  };
  const ImVec2 pitch = rig.at(Kind::Frequency);
  s.drag(pitch.x, pitch.y, 30, -30, 5);
  EXPECT_EQ(calls, 1) << "the press set the value, then the handle was gone";
  // The drag still ends properly although its handle is gone, so a host that waits for the end of
  // the gesture is not left hanging.
  EXPECT_EQ(rig.gestureEnds, 1);
}

TEST(NodeGraph, TheSpecksOfTheShimmerStandStill) {
  GraphRig rig;
  WidgetScript s([&] { rig.draw(); });
  tm::Sound sound = drumSound();
  drumValue(sound, "res_type") = NodeGraph::Metal;
  drumValue(sound, "res_aux1") = 0.8f;
  // Installed directly, since show() would start from a fresh sound and lose the shimmer set
  // above.
  rig.graph.setLayout(drumLayout(sound, true));
  auto frame = [&] {
    s.step();
    const ImDrawList* dl = ImGui::GetDrawData()->CmdLists[0];
    // Copies the vertices, because ImGui reuses its draw data for the next frame.
    return std::vector<ImDrawVert>(dl->VtxBuffer.begin(), dl->VtxBuffer.end());
  };
  const std::vector<ImDrawVert> first = frame(), second = frame();
  // The sizes must agree first: memcmp reads as many bytes from the second buffer as the first one
  // holds.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(ImDrawVert)), 0);
}

}  // namespace
}  // namespace tavi
