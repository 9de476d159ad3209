// Every handle, thumb, knob, edge and field that a drag moves, pressed in the
// program's window and let go without a move: at its centre and near the
// edge of where a press still grabs it. A grab only takes hold: it writes no
// value, records no undo step and keeps the redo history. At the editor's
// usual size and at a laptop's screen at 150 %. Then the presses that are
// clicks and act, which stay as they are.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/bench/chain/stage_tile.h"
#include "editor/common/bench_colours.h"
#include "editor/macros/macros_view.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/anatomy/drum_layouts.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/window_screens.h"
#include "ui/draw/text.h"

namespace tavi::grabs {
namespace {

using testing::EditorHarness;
using testing::page;
using testing::scrollPageTo;
using testing::sendEdit;
using testing::showTrack;
using Kind = NodeGraph::HandleKind;

constexpr int kDrumTrack = 0;    // the demo's first track, a drum sound
constexpr int kSampleTrack = 5;  // the demo's rim, made a sample sound here
constexpr int kGrainTrack = 4;   // another of the demo's tracks, made a granular sound here

// What the set-up gives the drum track's chain, so that every tile shows,
// and the values its handles must keep.
constexpr float kStrike = 0.3f;
constexpr float kAmpDecay = 1.0f;
constexpr float kDrive = 4.0f;
constexpr float kCutoff = 2000.0f;
constexpr float kRoomSize = 0.5f;
constexpr float kRoomMix = 0.6f;
constexpr float kRoomDamp = 0.3f;
constexpr float kRouteDepth = 0.25f;
// The sample track's fades, and where its slot is cut.
constexpr float kFadeIn = 0.2f;
constexpr float kFadeOut = 0.2f;
constexpr std::array<float, 3> kSlices{0.0f, 0.3f, 0.7f};

// Texts the test finds by what they say, as last drawn: the header's tempo
// and swing captions, and the label of the first macro's first destination
// with the value drawn after it on its row.
struct Captions {
  std::optional<ui::Rect> tempo, swing, destination, destinationValue;
  std::string destinationLabel;
  bool afterLabel = false;
};

struct ProbeOff {
  ~ProbeOff() { ui::setTextProbe({}); }
};

const tm::Sound& soundOf(EditorHarness& e, int track) {
  const tm::Part& part = e.host().project.part;
  return part.sounds[static_cast<std::size_t>(part.tracks[static_cast<std::size_t>(track)].soundIndex)];
}

int paramOf(EditorHarness& e, int track, const char* id) { return tm::paramIndexById(soundOf(e, track).machine, id); }

void setParam(EditorHarness& e, int track, const char* id, float value) {
  sendEdit(e, tm::EditKind::SoundParam, static_cast<std::uint32_t>(track),
           static_cast<std::uint32_t>(paramOf(e, track, id)), value);
}

// A parameter of a track's sound, by its id, as the project holds it.
std::function<float(EditorHarness&)> param(int track, const char* id) {
  return [track, id](EditorHarness& e) {
    const int i = paramOf(e, track, id);
    return i >= 0 ? soundOf(e, track).params[static_cast<std::size_t>(i)] : -1.0f;
  };
}

// The hit level fader's thumb: its bar runs from 6 px past the 78 px label
// column to 12 px short of the 62 px value column, all at the interface scale.
ImVec2 hitLevelThumb(EditorHarness& e, float s) {
  const SlotFader* f = testing::drawerFader(e, "hit level");
  if (f == nullptr) return ImVec2(-1, -1);
  const float barX = f->rect.x + (78 + 6) * s, barW = f->rect.w - (78 + 62 + 12) * s;
  return ImVec2(barX + barW * (f->value - f->min) / (f->max - f->min), f->rect.y + f->rect.h / 2);
}

// The slot the sample track plays.
tm::SampleSlot& slotOf(EditorHarness& e) {
  const int slot = std::clamp(static_cast<int>(param(kSampleTrack, "slot")(e) + 0.5f), 0, 63);
  return e.host().project.slots[static_cast<std::size_t>(slot)];
}

// The sample panel in its free window (0) or cut into slices (1); an edit only when it differs.
std::function<void(EditorHarness&)> sampleMode(float mode) {
  return [mode](EditorHarness& e) {
    if (param(kSampleTrack, "window_mode")(e) != mode) setParam(e, kSampleTrack, "window_mode", mode);
  };
}

// The drum track's parameter that the hit level fader shows, as the project holds it.
float hitLevel(EditorHarness& e) {
  const SlotFader* f = testing::drawerFader(e, "hit level");
  return f != nullptr ? soundOf(e, kDrumTrack).params[static_cast<std::size_t>(f->param)] : -1.0f;
}

// The hits the drum track's groove holds.
float hitCount(EditorHarness& e) {
  int n = 0;
  for (const tm::Step& step : e.host().project.part.tracks[kDrumTrack].steps) n += step.on != 0 ? 1 : 0;
  return static_cast<float>(n);
}

ImVec2 graphHandle(EditorHarness& e, int graph, Kind kind) {
  const NodeGraph& g = page(e).anatomy.graphs[static_cast<std::size_t>(graph)];
  const int i = testing::handleOfKind(g.handles, kind);
  return i >= 0 ? g.handlePoint(i).value_or(ImVec2(-1, -1)) : ImVec2(-1, -1);
}

// Where a grab is pressed: its centre, and a point near the edge of where a
// press still grabs it, both on whole pixels.
struct Spots {
  ImVec2 centre, edge;
};

// A handle that a press grabs within `reach` px (at 100 %) of its centre:
// the edge press lies 2.5 px inside that reach, to the right (or the left).
Spots around(ImVec2 at, float reach, float s, float side = 1.0f) {
  return Spots{testing::pixel(at), testing::pixel(ImVec2(at.x + side * (reach * s - 2.5f), at.y))};
}

// A box that a press anywhere grabs: the edge press 3 px inside its top right corner.
Spots inside(const ui::Rect& r) {
  return Spots{testing::centreOf(r), testing::pixel(ImVec2(r.x + r.w - 3, r.y + 3))};
}

// The first cell of the drum track's groove with a hit on it.
Spots firstHit(EditorHarness& e, float) {
  const GrooveView& v = page(e).groove;
  for (int i = 0; i < v.loopLength; ++i)
    if (v.cells[static_cast<std::size_t>(i)].set()) return inside(v.cellRect(i));
  return Spots{};
}

struct Grab {
  const char* name;
  int track;
  std::function<void(EditorHarness&)> show;  // brings it into view; no edit
  std::function<Spots(EditorHarness&, float s)> spots;
  std::function<float(EditorHarness&)> value;  // what its drag changes
  std::optional<float> literal;                // that value as the set-up wrote it
  std::function<void(EditorHarness&)> prepare = nullptr;  // the sample panel's mode, set before the redo step is made
  Uint16 modifiers = KMOD_NONE;                           // held through the press: another drag of the same spot
};

std::vector<Grab> grabs(const Captions& captions) {
  const auto nothing = [](EditorHarness&) {};
  // Scrolls to what `rect` finds on the page.
  const auto to = [](auto rect) { return [rect](EditorHarness& e) { scrollPageTo(e, rect(e)); }; };
  const auto chain = [&to] { return to([](EditorHarness& e) { return page(e).chain.room.rect; }); };
  const auto sampler = [&to] { return to([](EditorHarness& e) { return page(e).sampler.samplePanel.frame; }); };
  // Rows on one spot never follow each other, so that no two presses make a double click.
  std::vector<Grab> g;
  // The drum track: drawer, macros, header, groove, anatomy, chain and velocity.
  g.push_back({"hit level fader thumb", kDrumTrack,
               to([](EditorHarness& e) {
                 const SlotFader* f = testing::drawerFader(e, "hit level");
                 return f != nullptr ? f->rect : ui::Rect{};
               }),
               [](EditorHarness& e, float s) { return around(hitLevelThumb(e, s), 4, s); }, hitLevel, {}});
  g.push_back({"groove hit with Alt (its retrig count)", kDrumTrack, to([](EditorHarness& e) { return page(e).groove.cellRect(0); }),
               firstHit,
               nullptr, {}, nullptr, KMOD_ALT});
  g.push_back({"macro 1 fader knob", kDrumTrack, to([](EditorHarness& e) { return e.view().macrosView().cardRects[0]; }),
               [](EditorHarness& e, float s) {
                 const ui::Rect c = e.view().macrosView().cardRects[0];
                 const float value = std::clamp(e.host().project.part.macros[0].value, 0.0f, 1.0f);
                 const float knob = std::clamp(c.x + c.w * value, c.x + 5 * s, c.x + c.w - 5 * s);
                 return around(ImVec2(knob, c.y + 16 * s + 4 * s), 5, s);
               },
               [](EditorHarness& e) { return e.host().project.part.macros[0].value; }, {}});
  g.push_back({"tempo field", kDrumTrack, nothing,
               [&captions](EditorHarness&, float) { return inside(captions.tempo.value_or(ui::Rect{})); },
               [](EditorHarness& e) { return e.host().project.part.bpm; }, {}});
  g.push_back({"swing field", kDrumTrack, nothing,
               [&captions](EditorHarness&, float) { return inside(captions.swing.value_or(ui::Rect{})); },
               [](EditorHarness& e) { return e.host().project.part.swing; }, {}});
  g.push_back({"hit graph length handle", kDrumTrack, to([](EditorHarness& e) { return page(e).anatomy.graphs[0].rect; }),
               [](EditorHarness& e, float s) { return around(graphHandle(e, 0, Kind::Length), 14, s); }, nullptr,
               {}});
  g.push_back({"body graph length handle", kDrumTrack,
               to([](EditorHarness& e) { return page(e).anatomy.graphs[2].rect; }),
               [](EditorHarness& e, float s) { return around(graphHandle(e, 2, Kind::Length), 14, s); }, nullptr,
               {}});
  g.push_back({"hit graph length handle with Alt (its LFO's reach)", kDrumTrack,
               to([](EditorHarness& e) { return page(e).anatomy.graphs[0].rect; }),
               [](EditorHarness& e, float s) { return around(graphHandle(e, 0, Kind::Length), 14, s); }, nullptr, {},
               nullptr, KMOD_ALT});
  g.push_back({"body graph length handle with Shift (breathe)", kDrumTrack,
               to([](EditorHarness& e) { return page(e).anatomy.graphs[2].rect; }),
               [](EditorHarness& e, float s) { return around(graphHandle(e, 2, Kind::Length), 14, s); }, nullptr, {},
               nullptr, KMOD_SHIFT});
  g.push_back({"bleed", kDrumTrack, to([](EditorHarness& e) { return page(e).anatomy.bleedStrip(); }),
               [](EditorHarness& e, float) { return inside(page(e).anatomy.bleedStrip()); }, nullptr, {}});
  g.push_back({"body level, right of the drive block", kDrumTrack,
               to([](EditorHarness& e) { return page(e).anatomy.bodyConnector(); }),
               [](EditorHarness& e, float) {
                 const ui::Rect c = page(e).anatomy.bodyConnector();
                 const float y = std::floor(c.y + c.h / 2);
                 return Spots{ImVec2(std::floor(c.x + c.w - 8), y), ImVec2(std::floor(c.x + c.w - 2), y)};
               },
               nullptr, {}});
  g.push_back({"body drive block", kDrumTrack,
               to([](EditorHarness& e) {
                 const DistBlock& d = page(e).anatomy.drive;
                 return d.tileRect(d.rect);
               }),
               [](EditorHarness& e, float) {
                 const DistBlock& d = page(e).anatomy.drive;
                 return inside(d.tileRect(d.rect));
               },
               nullptr, {}});
  g.push_back({"macro 1's first destination's target knob", kDrumTrack,
               [](EditorHarness& e) {
                 e.view().macrosView().selectedMacro = 0;
                 scrollPageTo(e, e.view().macrosView().cardRects[0]);
               },
               [&captions](EditorHarness& e, float s) {
                 // The label starts the row and the value starts its last 46 px; the
                 // knob travels inside the bar between them.
                 const ui::Rect label = captions.destination.value_or(ui::Rect{});
                 const ui::Rect value = captions.destinationValue.value_or(ui::Rect{});
                 const ui::Rect row{label.x, label.y, value.x + 46 * s - label.x, label.h};
                 const tm::Part& part = e.host().project.part;
                 const tm::MacroDest& dest = part.macros[0].dests[0];
                 const MacrosView::DestinationInfo info = MacrosView::describeDestination(part, dest);
                 const ui::Rect travel = MacrosView::destinationRow(row, s).travel;
                 const float range = info.maximum - info.minimum > 0.0f ? info.maximum - info.minimum : 1.0f;
                 const float x = travel.x + travel.w * std::clamp((dest.target - info.minimum) / range, 0.0f, 1.0f);
                 return around(ImVec2(x, row.y + row.h / 2), MacrosView::kTargetKnob, s);
               },
               [](EditorHarness& e) { return e.host().project.part.macros[0].dests[0].target; }, {}});
  g.push_back({"transient strike handle", kDrumTrack, chain(),
               [](EditorHarness& e, float s) { return around(page(e).chain.transient.handleAt(0), 14, s); },
               param(kDrumTrack, "ts_attack"), kStrike});
  g.push_back({"amp attack handle", kDrumTrack, chain(),
               [](EditorHarness& e, float s) { return around(page(e).chain.amp.handleAt(0), 13, s); },
               param(kDrumTrack, "amp_attack"), {}});
  g.push_back({"amp hold handle", kDrumTrack, chain(),
               [](EditorHarness& e, float s) { return around(page(e).chain.amp.handleAt(1), 13, s); },
               param(kDrumTrack, "amp_hold"), {}});
  g.push_back({"amp decay handle", kDrumTrack, chain(),
               [](EditorHarness& e, float s) { return around(page(e).chain.amp.handleAt(2), 13, s); },
               param(kDrumTrack, "amp_decay"), kAmpDecay});
  g.push_back({"drive curve", kDrumTrack, chain(), [](EditorHarness& e, float) { return inside(page(e).chain.drive.curveBox); },
               param(kDrumTrack, "fx_drive"), kDrive});
  g.push_back({"drive crush", kDrumTrack, chain(), [](EditorHarness& e, float) { return inside(page(e).chain.drive.crushBox); },
               param(kDrumTrack, "fx_crush"), {}});
  g.push_back({"filter corner", kDrumTrack, chain(),
               [](EditorHarness& e, float s) { return around(page(e).chain.filter.handleAt(0), 14, s); },
               param(kDrumTrack, "flt_cutoff"), kCutoff});
  g.push_back({"drive crush with Shift (rate)", kDrumTrack, chain(),
               [](EditorHarness& e, float) { return inside(page(e).chain.drive.crushBox); }, param(kDrumTrack, "fx_srr"), {},
               nullptr, KMOD_SHIFT});
  g.push_back({"room size handle", kDrumTrack, chain(),
               [](EditorHarness& e, float s) { return around(page(e).chain.room.handleAt(0), 13, s); },
               param(kDrumTrack, "space_size"), kRoomSize});
  g.push_back({"room mix handle", kDrumTrack, chain(),
               [](EditorHarness& e, float s) { return around(page(e).chain.room.handleAt(1), 13, s); },
               param(kDrumTrack, "space_mix"), kRoomMix});
  g.push_back({"room damp handle", kDrumTrack, chain(),
               [](EditorHarness& e, float s) { return around(page(e).chain.room.handleAt(2), 13, s); },
               param(kDrumTrack, "space_damp"), kRoomDamp});
  g.push_back({"velocity route end", kDrumTrack, to([](EditorHarness& e) { return page(e).velocity.bodyRect(); }),
               [](EditorHarness& e, float s) {
                 const VelocityTile& v = page(e).velocity;
                 // Its end sits at the tile's right, so the edge press goes left.
                 return v.routes.empty() ? Spots{} : around(v.handlePos(v.routes.front()), 8, s, -1.0f);
               },
               nullptr, {}});
  g.push_back({"groove loop tab", kDrumTrack, to([](EditorHarness& e) { return page(e).groove.cellRect(0); }),
               [](EditorHarness& e, float s) {
                 const GrooveView& v = page(e).groove;
                 const float y = testing::centreOf(v.cellRect(0)).y;
                 return Spots{testing::pixel(ImVec2(v.boundaryX(v.loopLength), y)),
                              testing::pixel(ImVec2(v.boundaryX(v.loopLength) - 5 * s + 1.5f, y))};
               },
               [](EditorHarness& e) { return static_cast<float>(e.host().project.part.length); }, {}});
  g.push_back({"groove hit", kDrumTrack, to([](EditorHarness& e) { return page(e).groove.cellRect(0); }),
               firstHit,
               nullptr, {}});
  // The sample track: the sample panel, its lanes and the velocity zones.
  g.push_back({"sample start edge", kSampleTrack, sampler(),
               [](EditorHarness& e, float s) {
                 const SampleView& v = page(e).sampler.samplePanel;
                 const ui::Rect c = v.contentRect();
                 return around(ImVec2(c.x + c.w * v.params[0].value, c.y + c.h * 0.5f), 8, s);
               },
               param(kSampleTrack, "start"), {}, sampleMode(0)});
  g.push_back({"sample end edge", kSampleTrack, sampler(),
               [](EditorHarness& e, float s) {
                 const SampleView& v = page(e).sampler.samplePanel;
                 const ui::Rect c = v.contentRect();
                 const ImVec2 end(c.x + c.w * v.params[1].value, c.y + c.h * 0.5f);
                 // Inside the panel: its reach to the left of the edge.
                 return Spots{testing::pixel(ImVec2(end.x - 1, end.y)), testing::pixel(ImVec2(end.x - 8 * s + 2.5f, end.y))};
               },
               param(kSampleTrack, "end"), {}, sampleMode(0)});
  g.push_back({"sample fade-in flag", kSampleTrack, sampler(),
               [](EditorHarness& e, float s) {
                 const ui::Rect c = page(e).sampler.samplePanel.contentRect();
                 return around(ImVec2(c.x + c.w * kFadeIn, c.y + 3 * s), 8, s);
               },
               param(kSampleTrack, "fadeIn"), kFadeIn, sampleMode(0)});
  g.push_back({"sample fade-out flag", kSampleTrack, sampler(),
               [](EditorHarness& e, float s) {
                 const ui::Rect c = page(e).sampler.samplePanel.contentRect();
                 return around(ImVec2(c.x + c.w * (1 - kFadeOut), c.y + 3 * s), 8, s, -1.0f);
               },
               param(kSampleTrack, "fadeOut"), kFadeOut, sampleMode(0)});
  g.push_back({"sample body", kSampleTrack, sampler(),
               [](EditorHarness& e, float) {
                 const ui::Rect c = page(e).sampler.samplePanel.contentRect();
                 const ui::Rect body{c.x + c.w * 0.3f, c.y + c.h * 0.2f, c.w * 0.4f, c.h * 0.6f};
                 return inside(body);
               },
               param(kSampleTrack, "gain"), {}, sampleMode(0)});
  g.push_back({"speed lane knob", kSampleTrack, to([](EditorHarness& e) { return page(e).sampler.speed.gestureRect(); }),
               [](EditorHarness& e, float s) {
                 const SpeedLane& v = page(e).sampler.speed;
                 return around(v.handlePos(0, ParamWidget::normalisedValue(v.params.at(0))), 4, s);
               },
               param(kSampleTrack, "tune"), {}});
  g.push_back({"tone lane knob", kSampleTrack, to([](EditorHarness& e) { return page(e).sampler.tone.gestureRect(); }),
               [](EditorHarness& e, float s) {
                 const ToneBlock& v = page(e).sampler.tone;
                 return around(v.handlePos(2, ParamWidget::normalisedValue(v.params.at(2))), 4, s);
               },
               nullptr, {}});
  g.push_back({"tone lane crush", kSampleTrack, to([](EditorHarness& e) { return page(e).sampler.tone.gestureRect(); }),
               [](EditorHarness& e, float) { return inside(page(e).sampler.tone.crushRect()); }, param(kSampleTrack, "crush"),
               {}});
  g.push_back({"amp lane peak", kSampleTrack, to([](EditorHarness& e) { return page(e).sampler.amp.gestureRect(); }),
               [](EditorHarness& e, float s) {
                 const AmpEnvView& v = page(e).sampler.amp;
                 return around(v.handlePos(0, ParamWidget::normalisedValue(v.params.at(0))), 8, s);
               },
               nullptr, {}});
  g.push_back({"amp lane tail knob", kSampleTrack, to([](EditorHarness& e) { return page(e).sampler.amp.gestureRect(); }),
               [](EditorHarness& e, float s) {
                 const AmpEnvView& v = page(e).sampler.amp;
                 const ui::Rect c = v.contentRect();
                 return around(ImVec2(v.tailKnobX(), c.y + c.h / 2), 4, s, -1.0f);
               },
               nullptr, {}});
  g.push_back({"grain lane", kGrainTrack, to([](EditorHarness& e) { return page(e).sampler.grains.gestureRect(); }),
               [](EditorHarness& e, float) { return inside(page(e).sampler.grains.contentRect()); },
               param(kGrainTrack, "size"), {}});
  g.push_back({"velocity zone divider", kSampleTrack, to([](EditorHarness& e) { return page(e).velocity.bodyRect(); }),
               [](EditorHarness& e, float s) {
                 const VelocityTile& v = page(e).velocity;
                 const ui::Rect b = v.bodyRect();
                 if (v.zoneTop.empty()) return Spots{};
                 const ImVec2 at(b.x + b.w * static_cast<float>(v.zoneTop.front()) / 127.0f, b.y + b.h * 0.6f);
                 return around(at, 5, s);
               },
               nullptr, {}});
  g.push_back({"slice marker", kSampleTrack, sampler(),
               [](EditorHarness& e, float s) {
                 const ui::Rect c = page(e).sampler.samplePanel.contentRect();
                 return around(ImVec2(c.x + c.w * kSlices[1], c.y + c.h * 0.5f), 8, s);
               },
               [](EditorHarness& e) { return slotOf(e).slices[1]; }, kSlices[1], sampleMode(1)});
  return g;
}

// Presses that are clicks and act at once, as they always have: each is one
// undo step and leaves the value the click gives, worked out here from what
// the page shows. The others of their kind: the amp's sync pill, the drive's
// shape pill, the sample view's pills, the velocity tile's mode pill, a macro
// fader's bar away from its knob, a press on the speed, tone or amp lane away
// from its knob, a graph's chooser and chips, and a silent room switched on
// by a click (ChainTilesWindow: a silent room is no stage of the sound, so
// the program shows none; that test shows every stage).
struct Click {
  const char* name;
  int track;
  std::function<void(EditorHarness&)> show;
  std::function<ImVec2(EditorHarness&, float s)> at;
  std::function<float(EditorHarness&)> value;
  std::function<float(EditorHarness&, ImVec2 at, float s)> expected;  // from the page before the click
};

std::vector<Click> exemptClicks() {
  const auto chain = [](EditorHarness& e) { scrollPageTo(e, page(e).chain.room.rect); };
  const auto fader = [](EditorHarness& e) {
    if (const SlotFader* f = testing::drawerFader(e, "hit level")) scrollPageTo(e, f->rect);
  };
  const auto grooveCell = [](EditorHarness& e) {
    const GrooveView& v = page(e).groove;
    for (int i = 0; i < v.loopLength; ++i)
      if (!v.cells[static_cast<std::size_t>(i)].set()) return i;
    return 0;
  };
  std::vector<Click> c;
  c.push_back({"the filter's type pill", kDrumTrack, chain,
               [](EditorHarness& e, float) { return testing::centreOf(page(e).chain.filter.typePill(0)); },
               param(kDrumTrack, "flt_type"), [](EditorHarness&, ImVec2, float) { return 1.0f; }});  // low to high
  c.push_back({"the hit level fader's bar, away from its thumb", kDrumTrack, fader,
               [](EditorHarness& e, float s) {
                 const SlotFader* f = testing::drawerFader(e, "hit level");
                 if (f == nullptr) return ImVec2(-1, -1);
                 const float barX = f->rect.x + (78 + 6) * s, barW = f->rect.w - (78 + 62 + 12) * s;
                 const float x = f->value > 0.5f ? barX + barW * 0.2f : barX + barW * 0.8f;
                 return testing::pixel(ImVec2(x, f->rect.y + f->rect.h / 2));
               },
               hitLevel,
               [](EditorHarness& e, ImVec2 at, float s) {
                 const SlotFader* f = testing::drawerFader(e, "hit level");
                 if (f == nullptr) return -1.0f;
                 const float barX = f->rect.x + (78 + 6) * s, barW = f->rect.w - (78 + 62 + 12) * s;
                 return f->min + (f->max - f->min) * (at.x - barX) / barW;
               }});
  c.push_back({"an empty groove cell", kDrumTrack,
               [](EditorHarness& e) { scrollPageTo(e, page(e).groove.cellRect(0)); },
               [grooveCell](EditorHarness& e, float) { return testing::centreOf(page(e).groove.cellRect(grooveCell(e))); },
               hitCount, [](EditorHarness& e, ImVec2, float) { return hitCount(e) + 1; }});
  return c;
}

// What one exempt click left.
struct Acted {
  ImVec2 at;
  std::size_t undoBefore = 0, undoAfter = 0;
  float after = 0, expected = 0;
};

// What one press left.
struct Pressed {
  std::string name;
  ImVec2 at;
  std::size_t undoBefore = 0, undoAfter = 0, redoBefore = 0, redoAfter = 0;
  bool projectKept = false;
  bool overAnItem = false;  // a control of the window was under the pointer before the press
  float before = 0, after = 0;
};

// Makes sure the redo history holds a step: a tempo change of a step of its
// own (an edit would join the row's own preparing edit), undone.
void armRedo(EditorHarness& e) {
  if (!e.view().redoHistory().empty()) return;
  e.view().pushUndo();
  e.host().project.part.bpm += 7.0f;
  e.view().commitProject(true);
  e.view().undo();
}

// The drum track's chain shown whole with the values the table writes out,
// a velocity route, and the sample track in two velocity zones with fades and
// its slot cut in three.
void setUp(EditorHarness& e, Captions& captions) {
  setParam(e, kDrumTrack, "ts_attack", kStrike);
  setParam(e, kDrumTrack, "amp_decay", kAmpDecay);
  setParam(e, kDrumTrack, "fx_drive", kDrive);
  setParam(e, kDrumTrack, "flt_cutoff", kCutoff);
  setParam(e, kDrumTrack, "space_size", kRoomSize);
  setParam(e, kDrumTrack, "space_mix", kRoomMix);
  setParam(e, kDrumTrack, "space_damp", kRoomDamp);
  showTrack(e, kDrumTrack);
  tm::EditCommand route;
  route.kind = tm::EditKind::VelocityRoute;
  route.track = kDrumTrack;
  route.value = kRouteDepth;
  e.view().applyEdit(route);
  sendEdit(e, tm::EditKind::SoundMachine, kSampleTrack, static_cast<std::uint32_t>(tm::MachineKind::Sample), 0);
  showTrack(e, kSampleTrack);
  page(e).velocity.onLayersChanged(2, 0);
  setParam(e, kSampleTrack, "fadeIn", kFadeIn);
  setParam(e, kSampleTrack, "fadeOut", kFadeOut);
  e.view().pushUndo();
  tm::SampleSlot& slot = slotOf(e);
  slot.sliceCount = static_cast<std::uint16_t>(kSlices.size());
  std::copy(kSlices.begin(), kSlices.end(), slot.slices.begin());
  e.view().commitProject(true);
  sendEdit(e, tm::EditKind::SoundMachine, kGrainTrack, static_cast<std::uint32_t>(tm::MachineKind::Granular), 0);
  showTrack(e, kDrumTrack);
  captions.destinationLabel =
      MacrosView::describeDestination(e.host().project.part, e.host().project.part.macros[0].dests[0]).label;
}

struct Screen {
  const char* name;
  float scale;
  int width, height;  // the window's pixels
};

void pressEveryGrab(const Screen& screen) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  Captions captions;
  ProbeOff off;
  ui::setTextProbe([&captions, &screen](const ui::Rect& box, std::string_view shown) {
    if (captions.afterLabel && captions.destination &&
        std::fabs(box.y + box.h / 2 - captions.destination->y - captions.destination->h / 2) < 1.0f)
      captions.destinationValue = box;
    captions.afterLabel = !captions.destinationLabel.empty() && shown == captions.destinationLabel;
    if (captions.afterLabel) captions.destination = box;
    if (box.y > 120 * screen.scale) return;
    if (shown == "BPM") captions.tempo = box;
    if (shown == "SWING") captions.swing = box;
  });
  EditorHarness::Options options = testing::screenOptions(screen.scale, screen.width, screen.height);
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  const std::vector<Grab> table = grabs(captions);
  std::vector<Pressed> out;
  auto last = std::make_shared<tm::Project>();
  h.wait(3).then([&captions](EditorHarness& e) { setUp(e, captions); }).wait(3).pause(0.6);
  // All the centres, then all the edges: two presses in a row are never on
  // one control, so that none is taken for a double click.
  for (const bool edge : {false, true})
    for (const Grab& g : table) {
      h.then([&g](EditorHarness& e) {
        if (e.view().currentTrack() != g.track || e.view().currentStep() != -1) showTrack(e, g.track);
        if (g.prepare) g.prepare(e);
        armRedo(e);
      });
      h.wait(1).then(g.show).wait(2);
      if (g.modifiers != KMOD_NONE) h.holdModifiers(g.modifiers);
      // The spot is found from the page as it is drawn after the scroll.
      auto spot = std::make_shared<ImVec2>();
      h.pointAt([&g, edge, spot, &screen](EditorHarness& e) {
        const Spots s = g.spots(e, screen.scale);
        return *spot = edge ? s.edge : s.centre;
      });
      h.then([&, g, edge, spot, last](EditorHarness& e) {
        Pressed p;
        p.name = std::string(g.name) + (edge ? " near its edge" : " at its centre");
        p.at = *spot;
        p.overAnItem = ImGui::GetHoveredID() != 0;
        p.undoBefore = e.view().undoHistory().size();
        p.redoBefore = e.view().redoHistory().size();
        p.before = g.value ? g.value(e) : 0.0f;
        *last = e.host().project;
        out.push_back(p);
      });
      // For the eye: the pointer where two of the presses land.
      if (std::string_view(g.name) == "room mix handle" || std::string_view(g.name) == "hit level fader thumb")
        h.shoot(std::string("grabs_") + (g.name[0] == 'r' ? "room_mix" : "hit_level") + (edge ? "_edge_" : "_centre_") +
                screen.name);
      h.click([spot](EditorHarness&) { return *spot; });
      if (g.modifiers != KMOD_NONE) h.releaseModifiers(g.modifiers);
      h.then([&, g, last](EditorHarness& e) {
        Pressed& p = out.back();
        p.undoAfter = e.view().undoHistory().size();
        p.redoAfter = e.view().redoHistory().size();
        p.after = g.value ? g.value(e) : 0.0f;
        p.projectKept = testing::sameProject(e.host().project, *last);
      });
    }

  const std::vector<Click> exempt = exemptClicks();
  std::vector<Acted> clicked;
  for (const Click& c : exempt) {
    h.then([&c](EditorHarness& e) { showTrack(e, c.track); });
    h.wait(2).then(c.show).wait(3).pause(0.4);
    auto spot = std::make_shared<ImVec2>();
    h.then([&, spot](EditorHarness& e) {
      *spot = c.at(e, screen.scale);
      Acted a;
      a.at = *spot;
      a.undoBefore = e.view().undoHistory().size();
      a.expected = c.expected(e, *spot, screen.scale);
      clicked.push_back(a);
    });
    h.click([spot](EditorHarness&) { return *spot; }).wait(3).then([&](EditorHarness& e) {
      clicked.back().undoAfter = e.view().undoHistory().size();
      clicked.back().after = c.value(e);
    });
  }
  EXPECT_EQ(h.run(4000), 0);
  ASSERT_TRUE(h.finished());

  ASSERT_EQ(out.size(), 2 * table.size());
  const ImVec2 window(static_cast<float>(screen.width), static_cast<float>(screen.height));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Pressed& p = out[i];
    const Grab& g = table[i % table.size()];
    SCOPED_TRACE(p.name + " at " + std::to_string(p.at.x) + ", " + std::to_string(p.at.y));
    ASSERT_TRUE(p.at.x > 0 && p.at.y > 0 && p.at.x < window.x && p.at.y < window.y) << "not in the window";
    EXPECT_TRUE(p.overAnItem) << "nothing to press there";
    EXPECT_EQ(p.undoAfter, p.undoBefore) << "an undo step";
    EXPECT_GE(p.redoBefore, 1u);
    EXPECT_EQ(p.redoAfter, p.redoBefore) << "the redo history was cleared";
    EXPECT_TRUE(p.projectKept) << "the project changed";
    if (g.value) {
      EXPECT_EQ(p.after, p.before) << "the value it drags";
    }
    if (g.literal) {
      EXPECT_EQ(p.after, *g.literal) << "the value the set-up wrote";
    }
  }
  ASSERT_EQ(clicked.size(), exempt.size());
  for (std::size_t i = 0; i < clicked.size(); ++i) {
    const Acted& a = clicked[i];
    SCOPED_TRACE(std::string(exempt[i].name) + " at " + std::to_string(a.at.x) + ", " + std::to_string(a.at.y));
    EXPECT_EQ(a.undoAfter, a.undoBefore + 1) << "one undo step";
    EXPECT_EQ(a.after, a.expected) << "the value the click gives";
  }
}

// Handles drawn in a plot, pressed at their drawn centre with their values
// near each end and in the middle, then moved 1 px along one axis and 10 px
// along the other. What an axis does for a handle:
enum class Reads {
  Nothing,  // moving along it changes nothing
  Follows,  // the handle stays under the pointer along it
  Travel,   // the value moves by the pointer's travel, at `worth` a pixel
};

struct AxisRule {
  Reads reads = Reads::Nothing;
  std::function<float(EditorHarness&)> value = nullptr;             // the value this axis moves
  std::function<float(EditorHarness&, float s)> worth = nullptr;    // Travel: the value a pixel right or down
};

struct Plotted {
  const char* name;
  int track;
  std::function<void(EditorHarness&)> show;
  std::function<void(EditorHarness&, float u)> put;        // its values at fraction u of their ranges
  std::function<ImVec2(EditorHarness&, float s)> centre;   // where it is drawn
  AxisRule x, y;
  std::vector<std::uint32_t> colours;  // what its centre's pixel may show (0xAARRGGBB); none: not looked at
  ImVec2 rise{1, -1};                  // the way along each axis that raises its value
  int scene = 0;                       // rows of one scene show together and are looked at in one picture
};

float rangeOf(EditorHarness& e, int track, const char* id, float u) {
  const tm::ParamInfo info = tm::paramInfoAt(soundOf(e, track).machine, paramOf(e, track, id));
  return info.minValue + (info.maxValue - info.minValue) * u;
}

// Puts parameters of a track at fraction u of their ranges, squeezed to [lo, hi] of it.
std::function<void(EditorHarness&, float)> atFraction(int track, std::vector<const char*> ids, float lo = 0.0f,
                                                      float hi = 1.0f) {
  return [track, ids, lo, hi](EditorHarness& e, float u) {
    for (const char* id : ids) setParam(e, track, id, rangeOf(e, track, id, lo + (hi - lo) * u));
  };
}

// The graph's first placed handle that reads the given axis, and its parameter.
int graphHandleReading(EditorHarness& e, int graph, bool across) {
  const NodeGraph& g = page(e).anatomy.graphs[static_cast<std::size_t>(graph)];
  for (std::size_t i = 0; i < g.handles.size(); ++i)
    if (g.handles[i].param >= 0 && NodeGraph::horizontal(g.handles[i].kind) == across &&
        g.handlePoint(static_cast<int>(i)).has_value() && g.handles[i].kind != Kind::Inharmonic)
      return static_cast<int>(i);
  return -1;
}

Plotted graphRow(const char* name, int graph, bool across) {
  const auto handle = [graph, across](EditorHarness& e) -> const NodeGraph::Handle* {
    const int i = graphHandleReading(e, graph, across);
    if (i < 0) return nullptr;
    return &page(e).anatomy.graphs[static_cast<std::size_t>(graph)].handles[static_cast<std::size_t>(i)];
  };
  const auto value = [handle](EditorHarness& e) {
    const NodeGraph::Handle* h = handle(e);
    return h != nullptr ? soundOf(e, kDrumTrack).params[static_cast<std::size_t>(h->param)] : -1.0f;
  };
  AxisRule follows{Reads::Follows, value, nullptr};
  return Plotted{name, kDrumTrack,
                 [graph](EditorHarness& e) {
                   scrollPageTo(e, page(e).anatomy.graphs[static_cast<std::size_t>(graph)].rect);
                 },
                 [handle](EditorHarness& e, float u) {
                   const NodeGraph::Handle* h = handle(e);
                   if (h == nullptr) return;
                   // Inside what the graph shows: its display range, a tenth in from each end.
                   const float t = 0.1f + 0.8f * u;
                   const float lo = std::min(h->paramMin, h->paramMax), hi = std::max(h->paramMin, h->paramMax);
                   sendEdit(e, tm::EditKind::SoundParam, kDrumTrack, static_cast<std::uint32_t>(h->param),
                            lo + (hi - lo) * (0.02f + 0.2f * t));
                 },
                 [graph, across](EditorHarness& e, float) {
                   const int i = graphHandleReading(e, graph, across);
                   const NodeGraph& g = page(e).anatomy.graphs[static_cast<std::size_t>(graph)];
                   return i >= 0 ? g.handlePoint(i).value_or(ImVec2(-1, -1)) : ImVec2(-1, -1);
                 },
                 across ? follows : AxisRule{}, across ? AxisRule{} : follows,
                 {bench::kDarkFill}};
}

std::vector<Plotted> plotted() {
  const auto chain = [](EditorHarness& e) { scrollPageTo(e, page(e).chain.room.rect); };
  const auto sampler = [](EditorHarness& e) {
    scrollPageTo(e, page(e).sampler.samplePanel.frame);
    sampleMode(0)(e);
  };
  const auto filter = [](EditorHarness& e) -> const FilterTile& { return page(e).chain.filter; };
  const auto amp = [](EditorHarness& e) -> const AmpTile& { return page(e).chain.amp; };
  const auto transient = [](EditorHarness& e) -> const TransientTile& { return page(e).chain.transient; };
  const auto room = [](EditorHarness& e) -> const RoomTile& { return page(e).chain.room; };
  const std::vector<std::uint32_t> disc{bench::kAccent, bench::kLightGreen, bench::kBrightText};
  // A value whose whole range spans the tile's plot's height, moved by travel;
  // `down` is +1 where a move down raises it.
  const auto spanningHeight = [](const char* id, auto tile, float down) {
    return AxisRule{Reads::Travel, param(kDrumTrack, id), [id, tile, down](EditorHarness& e, float) {
                      return down * (rangeOf(e, kDrumTrack, id, 1) - rangeOf(e, kDrumTrack, id, 0)) /
                             stagetile::plotArea(tile(e).rect).h;
                    }};
  };
  // A fade flag is drawn as a triangle beside the point it stands for: its
  // centre is the triangle's, a third of its 5 px width and 7 px height in.
  const auto flag = [](float side, const char* id) {
    return [side, id](EditorHarness& e, float s) {
      const ui::Rect c = page(e).sampler.samplePanel.contentRect();
      const float s0 = param(kSampleTrack, "start")(e), e0 = param(kSampleTrack, "end")(e);
      const float fade = param(kSampleTrack, id)(e);
      const float x = side > 0 ? c.x + c.w * (s0 + (e0 - s0) * fade) : c.x + c.w * (e0 - (e0 - s0) * fade);
      return ImVec2(x + side * 5 * s / 3, c.y + s + 7 * s / 3);
    };
  };
  const auto fadeWorth = [](float side) {
    return [side](EditorHarness& e, float) {
      const ui::Rect c = page(e).sampler.samplePanel.contentRect();
      return side / (c.w * (param(kSampleTrack, "end")(e) - param(kSampleTrack, "start")(e)));
    };
  };
  const auto edge = [](const char* id) {
    return [id](EditorHarness& e, float) {
      const ui::Rect c = page(e).sampler.samplePanel.contentRect();
      return ImVec2(c.x + c.w * param(kSampleTrack, id)(e), c.y + c.h * 0.5f);
    };
  };
  std::vector<Plotted> t;
  // FILTER: the corner follows the pointer both ways, the resonance by the drawn dB height.
  t.push_back({"filter corner", kDrumTrack, chain, [](EditorHarness& e, float u) {
                 // The resonance kept low enough that the corner stays inside the plot, where it follows.
                 atFraction(kDrumTrack, {"flt_cutoff"}, 0.05f, 0.6f)(e, u);
                 atFraction(kDrumTrack, {"flt_reso"}, 0.0f, 0.25f)(e, u);
               },
               [filter](EditorHarness& e, float) { return filter(e).handleAt(0); },
               {Reads::Follows, param(kDrumTrack, "flt_cutoff")}, {Reads::Follows, param(kDrumTrack, "flt_reso")},
               disc});
  for (int k = 0; k < 3; ++k) {
    static constexpr const char* kIds[] = {"amp_attack", "amp_hold", "amp_decay"};
    static constexpr const char* kNames[] = {"amp attack corner", "amp hold corner", "amp decay corner"};
    t.push_back({kNames[k], kDrumTrack, chain, atFraction(kDrumTrack, {kIds[k]}, 0.02f, 0.3f),
                 [amp, k](EditorHarness& e, float) { return amp(e).handleAt(k); }, 
                 {Reads::Follows, param(kDrumTrack, kIds[k])}, {}, disc});
  }
  t.push_back({"transient strike", kDrumTrack, chain, atFraction(kDrumTrack, {"ts_attack"}, 0.55f, 0.95f),
               [transient](EditorHarness& e, float) { return transient(e).handleAt(0); }, {},
               {Reads::Follows, param(kDrumTrack, "ts_attack")}, disc});
  // The body's whole range spans the plot's height: up raises it. Damp's
  // too, where down droops the tail.
  t.push_back({"transient body", kDrumTrack, chain, atFraction(kDrumTrack, {"ts_sustain"}),
               [transient](EditorHarness& e, float) { return transient(e).handleAt(1); }, {},
               spanningHeight("ts_sustain", transient, -1), disc});
  t.push_back({"room size", kDrumTrack, chain, atFraction(kDrumTrack, {"space_size"}, 0.1f, 0.9f),
               [room](EditorHarness& e, float) { return room(e).handleAt(0); },
               {Reads::Follows, param(kDrumTrack, "space_size")}, {}, disc});
  t.push_back({"room mix", kDrumTrack, chain, atFraction(kDrumTrack, {"space_mix"}, 0.1f, 0.9f),
               [room](EditorHarness& e, float) { return room(e).handleAt(1); }, {},
               {Reads::Follows, param(kDrumTrack, "space_mix")}, disc});
  t.push_back({"room damp", kDrumTrack, chain, atFraction(kDrumTrack, {"space_damp"}, 0.05f, 0.95f),
               [room](EditorHarness& e, float) { return room(e).handleAt(2); }, {},
               spanningHeight("space_damp", room, 1), disc, ImVec2(1, 1)});
  t.push_back(graphRow("hit graph handle read across", 0, true));
  t.push_back(graphRow("body graph handle read up and down", 2, false));
  t.push_back({"velocity route", kDrumTrack, [](EditorHarness& e) { scrollPageTo(e, page(e).velocity.bodyRect()); },
               [](EditorHarness& e, float u) {
                 tm::EditCommand route;
                 route.kind = tm::EditKind::VelocityRoute;
                 route.track = kDrumTrack;
                 route.index = static_cast<std::uint32_t>(soundOf(e, kDrumTrack).velDests[0].param);
                 route.value = u < 0.25f ? -0.84f : u > 0.75f ? 0.84f : kRouteDepth;
                 e.view().applyEdit(route);
               },
               [](EditorHarness& e, float) { return page(e).velocity.routeHandle(0); },
               {},
               {Reads::Follows, [](EditorHarness& e) { return soundOf(e, kDrumTrack).velDests[0].depth; }},
               {bench::kLightGreen, bench::kAccent}});
  t.push_back({"sample start edge", kSampleTrack, sampler, atFraction(kSampleTrack, {"start"}, 0.05f, 0.4f),
               edge("start"), {Reads::Follows, param(kSampleTrack, "start")}, {}, {bench::kLightGreen}});
  t.push_back({"sample end edge", kSampleTrack, sampler, atFraction(kSampleTrack, {"end"}, 0.6f, 0.95f),
               edge("end"), {Reads::Follows, param(kSampleTrack, "end")}, {}, {bench::kAmber}});
  t.push_back({"sample fade-in flag", kSampleTrack, sampler, atFraction(kSampleTrack, {"fadeIn"}, 0.05f, 0.6f),
               flag(1, "fadeIn"), {Reads::Travel, param(kSampleTrack, "fadeIn"), fadeWorth(1)}, {},
               {bench::kLightGreen}});
  t.push_back({"sample fade-out flag", kSampleTrack, sampler, atFraction(kSampleTrack, {"fadeOut"}, 0.05f, 0.3f),
               flag(-1, "fadeOut"), {Reads::Travel, param(kSampleTrack, "fadeOut"), fadeWorth(-1)}, {},
               {bench::kLightGreen}, ImVec2(-1, -1)});
  t.push_back({"slice marker", kSampleTrack,
               [](EditorHarness& e) {
                 scrollPageTo(e, page(e).sampler.samplePanel.frame);
                 sampleMode(1)(e);
               },
               [](EditorHarness& e, float u) {
                 e.view().pushUndo();
                 slotOf(e).slices[1] = 0.1f + 0.5f * u;
                 e.view().commitProject(true);
               },
               [](EditorHarness& e, float) {
                 const ui::Rect c = page(e).sampler.samplePanel.contentRect();
                 return ImVec2(c.x + c.w * slotOf(e).slices[1], c.y + c.h * 0.5f);
               },
               {Reads::Follows, [](EditorHarness& e) { return slotOf(e).slices[1]; }}, {}, {bench::kAmber}});
  // Another kind of one-value control: a fader.
  t.push_back({"hit level fader", kDrumTrack,
               [](EditorHarness& e) {
                 if (const SlotFader* f = testing::drawerFader(e, "hit level")) scrollPageTo(e, f->rect);
               },
               [](EditorHarness& e, float u) {
                 if (const SlotFader* f = testing::drawerFader(e, "hit level"))
                   sendEdit(e, tm::EditKind::SoundParam, kDrumTrack, static_cast<std::uint32_t>(f->param),
                            f->min + (f->max - f->min) * (0.1f + 0.8f * u));
               },
               [](EditorHarness& e, float s) { return hitLevelThumb(e, s); },
               {Reads::Follows, hitLevel}, {}, {}});
  // The chain's tiles, each graph, the velocity tile, the sample window, its slices, the drawer.
  static constexpr int kScenes[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4, 5, 6};
  for (std::size_t i = 0; i < t.size() && i < std::size(kScenes); ++i) t[i].scene = kScenes[i];
  return t;
}

// What one move of a plotted handle left, at each of its steps.
struct Moved {
  std::string name;
  ImVec2 at;                      // the press
  ImVec2 drawnBefore, drawnAfter;  // where the handle was drawn before the press and after the moves
  std::size_t row = 0;                     // in the table
  std::size_t undoBefore = 0;
  std::optional<std::string> otherColour;  // what its centre showed, when not its own colour
  bool pressKept = false, firstKept = false;  // the project, after the press and after the 1 px move
  std::string changed;                        // what changed where it should not have
  float before[2]{}, afterFirst[2]{}, after[2]{};  // the x and y values
  ImVec2 step;                                     // the 10 px move (its sign on each axis)
  float worth[2]{};                                // a travelled pixel's worth on each axis, at the press
  bool firstAlongX = false;
};

float valueOf(const AxisRule& a, EditorHarness& e) { return a.value ? a.value(e) : 0.0f; }

// What differs between two projects, for a failure's message: the sounds'
// parameters by index, their routes, the slots, or elsewhere.
std::string whatChanged(const tm::Project& a, const tm::Project& b) {
  std::string out;
  for (std::size_t k = 0; k < a.part.sounds.size(); ++k) {
    const tm::Sound &x = a.part.sounds[k], &y = b.part.sounds[k];
    for (std::size_t i = 0; i < x.params.size(); ++i)
      if (x.params[i] != y.params[i])
        out += " sound " + std::to_string(k) + " param " + std::to_string(i) + " " + std::to_string(y.params[i]) +
               " -> " + std::to_string(x.params[i]) + ";";
    if (std::memcmp(&x.velDests, &y.velDests, sizeof x.velDests) != 0)
      out += " sound " + std::to_string(k) + " routes;";
  }
  if (std::memcmp(&a.slots, &b.slots, sizeof a.slots) != 0) out += " slots;";
  if (std::memcmp(&a.part.tracks, &b.part.tracks, sizeof a.part.tracks) != 0) out += " tracks;";
  return out.empty() ? " elsewhere" : out;
}

void moveEveryPlottedHandle(const Screen& screen) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  Captions captions;
  EditorHarness::Options options = testing::screenOptions(screen.scale, screen.width, screen.height);
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  const std::vector<Plotted> table = plotted();
  static constexpr float kAt[] = {0.0f, 0.5f, 1.0f};
  std::vector<Moved> out;
  auto last = std::make_shared<tm::Project>();
  h.wait(3).then([&captions](EditorHarness& e) { setUp(e, captions); }).wait(3);
  // Scene by scene and value by value: every row's values are put at once
  // and looked at in one picture, then each row's handle is moved in turn,
  // and its move undone.
  for (std::size_t first = 0; first < table.size();) {
    std::size_t end = first;
    while (end < table.size() && table[end].scene == table[first].scene) ++end;
    for (const float u : kAt) {
      h.then([&table, first, end, u](EditorHarness& e) {
        const Plotted& row = table[first];
        if (e.view().currentTrack() != row.track || e.view().currentStep() != -1) showTrack(e, row.track);
        row.show(e);
        for (std::size_t r = first; r < end; ++r) table[r].put(e, u);
        e.view().benchController().refresh();  // the bench shows what the edits wrote
      });
      h.wait(1).then(table[first].show).wait(1);
      // For the eye: the middle values of the chain, the sampler and the velocity tile.
      const std::string_view shown = table[first].name;
      if (u == 0.5f && (shown == "filter corner" || shown == "sample start edge" || shown == "velocity route"))
        h.shoot(std::string("plotted_") + table[first].name + "_" + screen.name);
      else
        h.look();
      auto seen = std::make_shared<std::vector<std::optional<std::string>>>();
      h.then([&table, first, end, seen, &screen](EditorHarness& e) {
        for (std::size_t r = first; r < end; ++r)
          seen->push_back(table[r].colours.empty() ? std::nullopt
                                                   : testing::otherColourAt(e.lastShot, testing::pixel(table[r].centre(
                                                                                             e, screen.scale)),
                                                                            table[r].colours, 40));
      });
      for (std::size_t r = first; r < end; ++r) {
        const Plotted& row = table[r];
        auto spot = std::make_shared<ImVec2>();
        h.moveTo([&row, spot, &screen](EditorHarness& e) {
          return *spot = testing::pixel(row.centre(e, screen.scale));
        });
        auto steps = std::make_shared<std::array<ImVec2, 2>>();
        h.then([&, u, r, first, seen, spot, steps](EditorHarness& e) {
          Moved m;
          m.row = r;
          m.otherColour = (*seen)[r - first];
          m.name = std::string(row.name) +
                   (u == 0.0f ? " near its low end" : u == 1.0f ? " near its high end" : " in the middle");
          m.at = *spot;
          m.drawnBefore = row.centre(e, screen.scale);
          // One-value handles move first along the axis they do not read; two-value ones across first.
          m.firstAlongX = row.x.reads == Reads::Nothing || row.y.reads != Reads::Nothing;
          // Toward the inside of the range: up from near the low end and the middle, down from the high end.
          const float inward = u < 1.0f ? 1.0f : -1.0f;
          const float sx = row.x.reads == Reads::Nothing ? 1.0f : inward * row.rise.x;
          const float sy = row.y.reads == Reads::Nothing ? 1.0f : inward * row.rise.y;
          m.step = m.firstAlongX ? ImVec2(sx, 10 * sy) : ImVec2(10 * sx, sy);
          (*steps)[0] = m.firstAlongX ? ImVec2(sx, 0) : ImVec2(0, sy);
          (*steps)[1] = m.step;
          m.worth[0] = row.x.worth ? row.x.worth(e, screen.scale) : 0.0f;
          m.worth[1] = row.y.worth ? row.y.worth(e, screen.scale) : 0.0f;
          m.before[0] = valueOf(row.x, e);
          m.before[1] = valueOf(row.y, e);
          m.undoBefore = e.view().undoHistory().size();
          *last = e.host().project;
          out.push_back(m);
        });
        // Press, hold, 1 px, then 10 px along the other axis, release.
        h.press([spot](EditorHarness&) { return *spot; });
        h.then([&, last](EditorHarness& e) {
          out.back().pressKept = testing::sameProject(e.host().project, *last);
          if (!out.back().pressKept) out.back().changed = whatChanged(e.host().project, *last);
        });
        const auto moved = [spot, steps](std::size_t k) {
          return [spot, steps, k](EditorHarness&) { return ImVec2(spot->x + (*steps)[k].x, spot->y + (*steps)[k].y); };
        };
        h.moveTo(moved(0)).wait(1);
        h.then([&, last](EditorHarness& e) {
          Moved& m = out.back();
          m.firstKept = testing::sameProject(e.host().project, *last);
          if (!m.firstKept && m.changed.empty()) m.changed = whatChanged(e.host().project, *last);
          m.afterFirst[0] = valueOf(row.x, e);
          m.afterFirst[1] = valueOf(row.y, e);
        });
        h.moveTo(moved(1)).wait(1);
        h.then([&](EditorHarness& e) {
          Moved& m = out.back();
          m.after[0] = valueOf(row.x, e);
          m.after[1] = valueOf(row.y, e);
          m.drawnAfter = row.centre(e, screen.scale);
        });
        h.release().then([&](EditorHarness& e) {
          // Back to the values put, for the next row.
          while (e.view().undoHistory().size() > out.back().undoBefore) e.view().undo();
        });
        h.wait(1);
      }
    }
    first = end;
  }
  EXPECT_EQ(h.run(4000), 0);
  ASSERT_TRUE(h.finished());

  ASSERT_EQ(out.size(), 3 * table.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Moved& m = out[i];
    const Plotted& row = table[m.row];
    SCOPED_TRACE(m.name + " pressed at " + std::to_string(m.at.x) + ", " + std::to_string(m.at.y));
    ASSERT_TRUE(m.at.x > 0 && m.at.y > 0 && m.at.x < screen.width && m.at.y < screen.height) << "not in the window";
    EXPECT_FALSE(m.otherColour) << "its centre shows " << m.otherColour.value_or("") << ": something is drawn over it";
    EXPECT_TRUE(m.pressKept) << "the press changed the project:" << m.changed;
    // The first move: along an axis the handle does not read nothing changes;
    // along one it reads, the other axis's value stays.
    const AxisRule& first = m.firstAlongX ? row.x : row.y;
    const AxisRule& second = m.firstAlongX ? row.y : row.x;
    const int a = m.firstAlongX ? 0 : 1, b = 1 - a;
    if (first.reads == Reads::Nothing) {
      EXPECT_TRUE(m.firstKept) << "1 px along the axis it does not read changed" << m.changed;
    }
    if (second.value) {
      EXPECT_EQ(m.afterFirst[b], m.before[b]) << "1 px along the other axis moved this one";
    }
    // The second move, 10 px: the first axis's value stays; the second's follows.
    if (first.value) {
      EXPECT_EQ(m.after[a], m.afterFirst[a]) << "10 px along the other axis moved this one";
    }
    const float travel = b == 0 ? m.step.x : m.step.y;
    if (second.reads == Reads::Follows) {
      const float drawn = b == 0 ? m.drawnAfter.x - m.drawnBefore.x : m.drawnAfter.y - m.drawnBefore.y;
      EXPECT_NEAR(drawn, travel, 1.0f) << "the handle did not follow the pointer " << travel << " px; values "
                                       << m.before[b] << " -> " << m.afterFirst[b] << " -> " << m.after[b];
    }
    if (second.reads == Reads::Travel) {
      EXPECT_NEAR(m.after[b] - m.before[b], travel * m.worth[b], std::fabs(m.worth[b]) * 0.25f)
          << "not " << travel << " px's worth";
    }
  }
}

// Every press handler under ui/ and editor/, as the sources call the pointer
// items of Dear ImGui, the toolkit and the bench: the file, the call and the
// id it gives. Each row says what presses it here (a row of the grab or
// click tables above, by name), or, for a handler that holds no drag, why it
// has no row there and where its press is tried. A new handler without a
// row fails the check below.
struct Handler {
  const char* file;
  const char* call;
  const char* id;      // "" where the id is not written out in the call
  const char* pressed;  // a row's name above, or "not a grab: ..."
};

constexpr Handler kHandlers[] = {
    {"editor/header/friday_lights.cpp", "ui::toggleButton", "friday", "not a grab: a toggle (friday_lights_test)"},
    {"editor/header/header_bar.cpp", "ui::drawHeader", "", "tempo field"},
    {"editor/macros/macros_view.cpp", "ui::interact", "fader", "macro 1 fader knob"},
    {"editor/macros/macros_view.cpp", "ui::interact", "cell", "not a grab: selects or renames a macro (macros_view_test)"},
    {"editor/macros/macros_view.cpp", "ui::verticalScrollBar", "macro.destinations.scroll", "not a grab: a scroll bar"},
    {"editor/macros/macros_view.cpp", "ui::interact", "target", "macro 1's first destination's target knob"},
    {"editor/macros/macros_view.cpp", "ui::interact", "row", "not a grab: the row's right-click menu"},
    {"editor/macros/macros_view.cpp", "ui::interact", "macro.add", "not a grab: opens the browser (macros_view_test)"},
    {"editor/macros/macros_view.cpp", "ui::textField", "macro.renameField", "not a grab: a text field"},
    {"editor/page_scroll.cpp", "ImGui::IsMouseClicked", "", "not a grab: notes the card pressed (page_scroll_window_test)"},
    {"editor/page_scroll.cpp", "ui::verticalScrollBar", "", "not a grab: a scroll bar"},
    {"editor/pages/kit_browser.cpp", "ui::button", "folder", "not a grab: a button (kit_browser_test)"},
    {"editor/pages/kit_browser.cpp", "ui::textField", "filter", "not a grab: a text field (kit_browser_test)"},
    {"editor/pages/kit_browser.cpp", "ui::button", "delete", "not a grab: a button (kit_browser_test)"},
    {"editor/pages/kit_browser.cpp", "ui::rowList", "list", "not a grab: a list (kit_browser_test)"},
    {"editor/pages/kit_browser.cpp", "ui::textField", "name", "not a grab: a text field (kit_browser_test)"},
    {"editor/pages/kit_browser.cpp", "ui::textField", "tags", "not a grab: a text field (kit_browser_test)"},
    {"editor/pages/kit_browser.cpp", "ui::button", "save", "not a grab: a button (kit_browser_test)"},
    {"editor/pages/sample_credits.cpp", "ui::linkButton", "credit", "not a grab: a link (sample_credits_test)"},
    {"editor/pages/samples_view.cpp", "ui::button", "load", "not a grab: a button (samples_view_test)"},
    {"editor/pages/samples_view.cpp", "ui::button", "assign", "not a grab: a menu button (samples_view_test)"},
    {"editor/pages/samples_view.cpp", "ui::button", "filter", "not a grab: a menu button (samples_view_test)"},
    {"editor/pages/samples_view.cpp", "ui::button", "tags", "not a grab: a button (samples_view_test)"},
    {"editor/pages/samples_view.cpp", "ui::button", "split", "not a grab: a button (samples_view_test)"},
    {"editor/pages/samples_view.cpp", "ui::interact", "slot", "not a grab: selects a slot (samples_grid_window_test)"},
    {"editor/pages/samples_view.cpp", "ui::dropZone", "", "not a grab: takes dropped files"},
    {"editor/bench/track_list.cpp", "ui::interact", "rate", "not a grab: steps the rate (track_list_window_test)"},
    {"editor/bench/track_list.cpp", "ui::interact", "add", "not a grab: opens the picker (track_list_window_test)"},
    {"editor/bench/track_list.cpp", "ui::interact", "row", "not a grab: selects or mutes (track_list_window_test)"},
    {"editor/bench/drawer/slot_fader.cpp", "boxInteraction", "row", "hit level fader thumb"},
    {"editor/bench/groove/groove_view.cpp", "ui::interact", "loop", "not a grab: the loop tab drags from any press "
                                                                     "(groove_view_window_test)"},
    {"editor/bench/groove/groove_view.cpp", "ui::interact", "chip", "not a grab: steps a retrig rate"},
    {"editor/bench/groove/groove_view.cpp", "ui::interact", "strip", "not a grab: deselects the hit"},
    {"editor/bench/groove/groove_view.cpp", "ui::interact", "cell", "groove hit with Alt (its retrig count)"},
    {"editor/bench/anatomy/anatomy_view.cpp", "boxInteraction", "anatomy.addHit2",
     "not a grab: a click (overlap_window_test, beside the bleed)"},
    {"editor/bench/anatomy/anatomy_view.cpp", "boxInteraction", "arrow", "not a grab: flips the direction (anatomy_view_test)"},
    {"editor/bench/anatomy/anatomy_view.cpp", "boxInteraction", "sum", "not a grab: auditions (anatomy_view_test)"},
    {"editor/bench/anatomy/anatomy_view.cpp", "boxInteraction", "", "bleed"},
    {"editor/bench/anatomy/dist_block.cpp", "ui::curveTile", "drive", "body drive block"},
    {"editor/bench/anatomy/half_browser.cpp", "boxInteraction", "prev", "not a grab: steps the half (half_browser_test)"},
    {"editor/bench/anatomy/half_browser.cpp", "boxInteraction", "next", "not a grab: steps the half (half_browser_test)"},
    {"editor/bench/anatomy/half_browser.cpp", "boxInteraction", "field", "not a grab: applies the half (half_browser_test)"},
    {"editor/bench/anatomy/node_graph.cpp", "boxInteraction", "graph", "hit graph length handle"},
    {"editor/bench/common/box_interaction.h", "ui::interact", "", "not a grab: the helper the rows above call"},
    {"editor/bench/common/param_widget.cpp", "ui::button", "presets", "not a grab: opens the preset menu"},
    {"editor/bench/chain/amp_tile.cpp", "interactTile", "amp", "amp decay handle"},
    {"editor/bench/chain/chain_view.cpp", "ui::interact", "chain.add", "not a grab: opens the stage menu"},
    {"editor/bench/chain/drive_tile.cpp", "interactTile", "drive", "drive curve"},
    {"editor/bench/chain/filter_tile.cpp", "interactTile", "filter", "filter corner"},
    {"editor/bench/chain/room_tile.cpp", "interactTile", "room", "room mix handle"},
    {"editor/bench/chain/stage_tile.cpp", "ui::interact", "", "not a grab: the helper the tiles call"},
    {"editor/bench/chain/transient_tile.cpp", "interactTile", "transient", "transient strike handle"},
    {"editor/bench/chain/velocity_tile.cpp", "ui::interact", "velocity", "velocity route end"},
    {"editor/bench/sampler/sample_view.cpp", "boxInteraction", "pill", "not a grab: a pill (sample_view_test)"},
    {"editor/bench/sampler/sample_view.cpp", "boxInteraction", "chop", "not a grab: opens the chop menu (sample_view_test)"},
    {"editor/bench/sampler/sample_view.cpp", "boxInteraction", "toggle", "not a grab: a pill (sample_view_test)"},
    {"editor/bench/sampler/sample_view_lanes.cpp", "boxInteraction", "wave", "sample fade-in flag"},
    {"editor/bench/sampler/sample_view_lanes.cpp", "boxInteraction", "grains", "sample body"},
    {"editor/bench/sampler/sample_view_lanes.cpp", "boxInteraction", "slices", "slice marker"},
    {"editor/bench/sampler/sampler_lane_painting.cpp", "interactLane", "speed", "speed lane knob"},
    {"editor/bench/sampler/sampler_lane_painting.cpp", "interactLane", "tone", "tone lane crush"},
    {"editor/bench/sampler/sampler_lane_painting.cpp", "interactLane", "grains", "grain lane"},
    {"editor/bench/sampler/sampler_lane_painting.cpp", "interactLane", "amp", "amp lane peak"},
    {"editor/bench/sampler/sampler_lanes.cpp", "boxInteraction", "", "not a grab: the helper the lanes call"},
    {"editor/bench/controller/track_management.cpp", "ui::interact", "machine", "not a grab: picks a machine"},
    // Menus, dialogs and the type-a-value entry the editor opens.
    {"editor/bench/chain/chain_view.cpp", "ui::menuPopup", "", "not a grab: the stage menu"},
    {"editor/bench/chain/velocity_tile.cpp", "ui::menuPopup", "velocity.add", "not a grab: a menu"},
    {"editor/bench/chain/velocity_tile.cpp", "ui::menuPopup", "velocity.route", "not a grab: a menu"},
    {"editor/bench/chain/velocity_tile.cpp", "ui::menuPopup", "velocity.zone", "not a grab: a menu"},
    {"editor/bench/common/param_widget.cpp", "ui::menuPopup", "presetMenu", "not a grab: a menu"},
    {"editor/bench/controller/track_management.cpp", "ui::confirmDialog", "bench.poolFull", "not a grab: a dialog"},
    {"editor/bench/controller/track_management.cpp", "ui::menuPopup", "bench.trackMenu", "not a grab: a menu"},
    {"editor/bench/sampler/sample_view.cpp", "ui::menuPopup", "chopMenu", "not a grab: a menu"},
    {"editor/common/number_entry.cpp", "ui::numberEntry", "", "not a grab: the type-a-value entry (number_entry_test)"},
    {"editor/pages/kit_browser.cpp", "ui::confirmDialog", "", "not a grab: a dialog (kit_browser_test)"},
    {"editor/pages/samples_view.cpp", "ui::menuPopup", "samples.assign", "not a grab: a menu"},
    {"editor/pages/samples_view.cpp", "ui::menuPopup", "samples.filter", "not a grab: a menu"},
    {"editor/pages/samples_view.cpp", "ui::menuPopup", "samples.tags", "not a grab: a menu"},
    {"editor/pages/samples_view.cpp", "ui::textEntryDialog", "samples.newTag", "not a grab: a dialog"},
    {"editor/project_files.cpp", "ui::confirmDialog", "", "not a grab: a dialog (project_files_test)"},
    // The toolkit: its pointer item, the helpers built on it and the header's controls.
    {"ui/widgets/interaction.cpp", "ImGui::ButtonBehavior", "", "not a grab: the toolkit's pointer item itself"},
    {"ui/widgets/interaction.cpp", "ImGui::IsMouseClicked", "", "not a grab: the toolkit's pointer item itself"},
    {"ui/widgets/box_item.cpp", "ui::interact", "", "not a grab: a helper that the header's boxes call"},
    {"ui/widgets/buttons.cpp", "ui::interact", "", "not a grab: the buttons"},
    {"ui/widgets/curve_preview.cpp", "ui::interact", "", "body drive block"},
    {"ui/widgets/dialogs.cpp", "ImGui::InputText", "##text", "not a grab: a text field"},
    {"ui/widgets/dialogs.cpp", "ui::button", "##accept", "not a grab: a button"},
    {"ui/widgets/dialogs.cpp", "ui::button", "##cancel", "not a grab: a button"},
    {"ui/widgets/dialogs.cpp", "ui::dialogButtons", "", "not a grab: a dialog's buttons"},
    {"ui/widgets/link_button.cpp", "ui::interact", "", "not a grab: a link"},
    {"ui/widgets/lists.cpp", "ui::interact", "row", "not a grab: a list's row (kit_browser_test)"},
    {"ui/widgets/page_rail.cpp", "ui::interactBox", "", "not a grab: a pill button"},
    {"ui/widgets/page_rail.cpp", "ui::pillButton", "page", "not a grab: the page rail"},
    {"ui/widgets/param_drag.cpp", "ui::interact", "", "tempo field"},
    {"ui/widgets/param_drag.cpp", "ui::numberEntry", "", "not a grab: the field's type-a-value entry"},
    {"ui/widgets/scroll_bar.cpp", "ui::interact", "", "not a grab: a scroll bar"},
    {"ui/widgets/text_field.cpp", "ImGui::InputText", "", "not a grab: a text field"},
    {"ui/widgets/text_field.cpp", "ImGui::InputTextWithHint", "", "not a grab: a text field"},
    {"ui/popups/menus.cpp", "ImGui::BeginMenu", "", "not a grab: a submenu"},
    {"ui/popups/menus.cpp", "ImGui::MenuItem", "", "not a grab: a menu entry"},
    {"ui/popups/number_entry_popup.cpp", "ImGui::InputText", "", "not a grab: the type-a-value field"},
    {"ui/header/caption_buttons.cpp", "ui::interactBox", "", "not a grab: the window's caption buttons"},
    {"ui/header/header.cpp", "ui::drawPageRail", "pages", "not a grab: the page rail"},
    {"ui/header/header.cpp", "ui::iconButton", "redo", "not a grab: a button (header_bar_window_test)"},
    {"ui/header/header.cpp", "ui::iconButton", "undo", "not a grab: a button (header_bar_window_test)"},
    {"ui/header/header.cpp", "ui::interactBox", "", "not a grab: the caption strip that moves the window"},
    {"ui/header/header_dialogs.cpp", "ui::confirmDialog", "", "not a grab: a dialog"},
    {"ui/header/main_menu.cpp", "ui::interactBox", "button", "not a grab: opens the main menu"},
    {"ui/header/main_menu.cpp", "ui::menuPopup", "menu", "not a grab: the main menu"},
    {"ui/header/preset_box.cpp", "ui::iconButton", "", "not a grab: a button"},
    {"ui/header/preset_box.cpp", "ui::interactBox", "name", "not a grab: opens the kit browser"},
    {"ui/header/transport.cpp", "ui::drawTransport", "", "not a grab: the transport strip the header calls"},
    {"ui/header/transport.cpp", "ui::iconButton", "", "not a grab: a transport button"},
    {"ui/header/transport.cpp", "ui::interactBox", "position", "not a grab: shows the position"},
    {"ui/header/transport.cpp", "ui::paramDrag", "swing", "swing field"},
    {"ui/header/transport.cpp", "ui::paramDrag", "tempo", "tempo field"},
    {"ui/header/transport.cpp", "ui::pillButton", "", "not a grab: a transport pill"},
};

// What takes a press: Dear ImGui's own pointer items, the toolkit's helpers
// built on them and the bench's wrappers of those. A helper added to the
// toolkit calls one of these, so its own file shows a handler without a row
// until it is listed here and given one.
constexpr std::string_view kImGuiPresses[] = {
    "ButtonBehavior", "InvisibleButton", "Button", "SmallButton", "ArrowButton", "Selectable", "MenuItem",
    "BeginMenu", "Checkbox", "RadioButton", "InputText", "InputTextWithHint", "InputTextMultiline", "InputFloat",
    "InputInt", "SliderFloat", "SliderInt", "DragFloat", "DragInt", "Combo", "IsItemClicked", "IsMouseClicked",
    "IsMouseDoubleClicked", "IsMouseReleased", "IsMouseDragging", "BeginPopupContextItem",
    "BeginPopupContextWindow", "BeginDragDropTarget"};
constexpr std::string_view kToolkitPresses[] = {
    "interact", "interactBox", "button", "toggleButton", "iconButton", "pillButton", "drawPageRail",
    "textField", "rowList", "linkButton", "curveTile", "paramDrag", "verticalScrollBar", "dropZone",
    "drawHeader", "drawTransport", "menuPopup", "numberEntry", "confirmDialog", "textEntryDialog",
    "dialogButtons"};
constexpr std::string_view kBenchPresses[] = {"boxInteraction", "interactTile", "interactLane"};

// A source file with its comments blanked out (string literals kept), so
// that a call split over lines reads as one.
std::string codeOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out(text.size(), ' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' || text[i] == '\'') {
      const char quote = text[i];
      out[i] = text[i];
      for (++i; i < text.size() && text[i] != quote; ++i) {
        out[i] = text[i];
        if (text[i] == '\\' && i + 1 < text.size()) {
          ++i;
          out[i] = text[i];
        }
      }
      if (i < text.size()) out[i] = text[i];
    } else if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t close = text.find("*/", i + 2);
      i = close == std::string::npos ? text.size() : close + 1;
    } else {
      out[i] = text[i];
    }
  }
  return out;
}

bool wordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Each call of `name` in `code`: qualified by `scope` ("ImGui::", "ui::") or,
// for the toolkit's and the bench's own names, unqualified inside their
// namespace; never a member call or a declaration. Gives the id written as
// the first argument, or "" where it is not a literal.
std::vector<std::string> callsOf(const std::string& code, std::string_view name, std::string_view scope,
                                 bool bareToo) {
  std::vector<std::string> ids;
  for (std::size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + 1)) {
    std::size_t end = at + name.size();
    if (end < code.size() && wordChar(code[end])) continue;
    std::size_t begin = at;
    const bool scoped = !scope.empty() && at >= scope.size() && code.compare(at - scope.size(), scope.size(), scope) == 0;
    if (scoped) begin -= scope.size();
    else if (!bareToo) continue;
    // Any other qualifier (a namespace of the bench) is part of the name.
    while (!scoped && begin >= 2 && code.compare(begin - 2, 2, "::") == 0) {
      begin -= 2;
      while (begin > 0 && wordChar(code[begin - 1])) --begin;
    }
    if (begin > 0 && (wordChar(code[begin - 1]) || code[begin - 1] == '.' || code[begin - 1] == ':' ||
                      (code[begin - 1] == '>' && begin > 1 && code[begin - 2] == '-')))
      continue;
    while (end < code.size() && std::isspace(static_cast<unsigned char>(code[end])) != 0) ++end;
    if (end >= code.size() || code[end] != '(') continue;
    // A declaration or definition: a type name stands right before it.
    std::size_t before = begin;
    while (before > 0 && std::isspace(static_cast<unsigned char>(code[before - 1])) != 0) --before;
    if (before > 0 && wordChar(code[before - 1])) {
      std::size_t word = before;
      while (word > 0 && wordChar(code[word - 1])) --word;
      const std::string_view previous(code.data() + word, before - word);
      if (previous != "return" && previous != "else") continue;
    }
    std::size_t arg = end + 1;
    while (arg < code.size() && std::isspace(static_cast<unsigned char>(code[arg])) != 0) ++arg;
    std::string id;
    if (arg < code.size() && code[arg] == '"') id = code.substr(arg + 1, code.find('"', arg + 1) - arg - 1);
    ids.push_back(id);
  }
  return ids;
}

// The press handlers the sources under ui/ and editor/ hold: each call of a
// pointer item, once per file, call and id.
std::vector<std::string> scannedHandlers() {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(TAVI_TEST_DATA_DIR).parent_path().parent_path();
  std::vector<std::string> found;
  const auto note = [&found](const std::string& key) {
    if (std::find(found.begin(), found.end(), key) == found.end()) found.push_back(key);
  };
  for (const char* tree : {"ui", "editor"}) {
    for (const fs::directory_entry& f : fs::recursive_directory_iterator(root / tree)) {
      const std::string ext = f.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string file = fs::relative(f.path(), root).generic_string();
      const std::string code = codeOf(f.path());
      const bool inToolkit = std::string_view(tree) == "ui";
      for (std::string_view name : kImGuiPresses)
        for (const std::string& id : callsOf(code, name, "ImGui::", false))
          note(file + " ImGui::" + std::string(name) + " \"" + id + "\"");
      for (std::string_view name : kToolkitPresses)
        for (const std::string& id : callsOf(code, name, "ui::", inToolkit))
          note(file + " ui::" + std::string(name) + " \"" + id + "\"");
      for (std::string_view name : kBenchPresses)
        for (const std::string& id : callsOf(code, name, "", true))
          note(file + " " + std::string(name) + " \"" + id + "\"");
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(GrabTable, EveryPressHandlerUnderTheEditorHasARowThatPressesIt) {
  std::vector<std::string> listed;
  for (const Handler& h : kHandlers) listed.push_back(std::string(h.file) + " " + h.call + " \"" + h.id + "\"");
  std::sort(listed.begin(), listed.end());
  const std::vector<std::string> scanned = scannedHandlers();
  ASSERT_FALSE(scanned.empty()) << "no sources found";
  for (const std::string& s : scanned)
    EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), s)) << "a press handler without a row: " << s;
  for (const std::string& l : listed)
    EXPECT_TRUE(std::binary_search(scanned.begin(), scanned.end(), l)) << "a row for no handler: " << l;

  Captions none;
  std::vector<std::string> rows;
  for (const Grab& g : grabs(none)) rows.emplace_back(g.name);
  for (const Click& c : exemptClicks()) rows.emplace_back(c.name);
  for (const Handler& h : kHandlers) {
    const std::string_view pressed = h.pressed;
    if (pressed.starts_with("not a grab: ")) continue;
    EXPECT_NE(std::find(rows.begin(), rows.end(), pressed), rows.end()) << h.file << " names no row: " << pressed;
  }
}

TEST(GrabsWindow, APressWithoutAMoveWritesNothing) { pressEveryGrab({"960x940", 1.0f, 960, 940}); }

TEST(GrabsWindow, APressWithoutAMoveWritesNothingOnALaptopAt150) { pressEveryGrab({"1366x768_150", 1.5f, 1366, 768}); }

TEST(GrabsWindow, EachPlottedHandleMovesOnlyWhatItsAxisReadsOnALaptopAt150) {
  moveEveryPlottedHandle({"1366x768_150", 1.5f, 1366, 768});
}

}  // namespace
}  // namespace tavi::grabs
