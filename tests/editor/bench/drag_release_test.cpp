// Every control of the editor that follows a drag, dragged in frames without
// a window with the bench controller wired, so that what the control reports
// becomes the commands the editor applies to its project. A drag ends where
// the button came up: the last move and the release often arrive in one
// frame, and that frame's movement must count as much as a move of its own.
// And a drag is one undo step, its release frame included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "editor/bench/bench_page.h"
#include "editor/header/edit_param.h"
#include "engine/model/edit_command.h"
#include "tests/editor/editor_fixture.h"
#include "ui/widgets/param_drag.h"

namespace tavi {
namespace {

using testing::EditorFixture;
using Kind = NodeGraph::HandleKind;

// Where a drag presses and where the button comes up, read after the control
// has been drawn once.
using Path = std::pair<ImVec2, ImVec2>;

struct Control {
  const char* name;
  std::function<void(EditorFixture&)> setUp;  // may be empty
  std::function<void(EditorView&)> draw;      // the control alone, at a rectangle of its own
  std::function<Path(EditorView&)> path;
  ImGuiKey held = ImGuiKey_None;              // a modifier held through the drag
};

// The release in the frame of the last move, a frame after it, or a frame
// after it with a pixel more of movement: a stepped control (the loop tab)
// then repeats its last value, a continuous one sends a new one.
enum class Release { WithTheLastMove, AFrameLater, APixelLater };

constexpr int kMoves = 4;
constexpr ui::Rect kFaderRow{20, 100, 400, 16};
constexpr ui::Rect kMacros{20, 100, 800, 200};
constexpr ui::Rect kGroove{20, 100, 800, 80};
constexpr ui::Rect kGraph{20, 100, 500, 220};
constexpr ui::Rect kAnatomy{20, 100, 900, 420};
constexpr ui::Rect kDistBlock{20, 100, 200, 120};
constexpr ui::Rect kTile{20, 100, 220, 120};
constexpr ui::Rect kSampler{20, 100, 600, 400};

ImVec2 centre(const ui::Rect& r) { return ImVec2(r.x + r.w / 2, r.y + r.h / 2); }
ImVec2 offset(ImVec2 p, float dx, float dy) { return ImVec2(p.x + dx, p.y + dy); }

BenchPage& bench(EditorView& v) { return v.benchPage(); }

struct Dragged {
  std::vector<tm::EditCommand> sent;
  std::size_t beforeLastMove = 0;  // how many were sent before the last move
  std::size_t undoSteps = 0;       // what the drag added to a history it started empty
  bool undoneToItsStart = false;   // one undo gives back the project as it was at the press
};

// Presses at the path's start and moves to its end in kMoves equal steps, one
// frame each, then lets go as `release` says.
Dragged drag(const Control& c, Release release) {
  EditorFixture f;
  f.view->setCurrentTrack(0);
  if (c.setUp) c.setUp(f);
  f.view->benchController().refresh();
  f.drained();
  // The set-up's own edits are not the drag's: the drag starts a history of
  // its own, as it would after a rest.
  f.view->undoHistory().clear();
  const tm::Project start = f.host->project;
  EditorView& view = *f.view;
  const auto frame = [&] { f.ui.frame([&] { c.draw(view); }); };
  frame();
  const auto [from, to] = c.path(view);
  f.ui.mouseTo(from.x, from.y);
  if (c.held != ImGuiKey_None) f.ui.key(c.held, true);
  frame();
  f.ui.mouseButton(true);
  frame();
  Dragged out;
  for (int i = 1; i <= kMoves; ++i) {
    if (i == kMoves) out.sent = f.drained();
    const float t = static_cast<float>(i) / kMoves;
    f.ui.mouseTo(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    if (i < kMoves || release != Release::WithTheLastMove) frame();
  }
  if (release == Release::APixelLater) {
    const bool across = std::fabs(to.x - from.x) >= std::fabs(to.y - from.y);
    const float step = (across ? to.x - from.x : to.y - from.y) < 0 ? -1.0f : 1.0f;
    f.ui.mouseTo(to.x + (across ? step : 0), to.y + (across ? 0 : step));
  }
  f.ui.mouseButton(false);
  frame();
  if (c.held != ImGuiKey_None) f.ui.key(c.held, false);
  frame();
  out.beforeLastMove = out.sent.size();
  for (const tm::EditCommand& cmd : f.drained()) out.sent.push_back(cmd);
  out.undoSteps = f.view->undoHistory().size();
  f.view->undo();
  out.undoneToItsStart = testing::sameProject(f.host->project, start);
  return out;
}

// The command as text: its kind, where it applies and its value.
std::string said(const tm::EditCommand& c) {
  char text[96];
  std::snprintf(text, sizeof text, "kind %u track %u step %u index %u value %g", c.kind, c.track, c.step, c.index,
                static_cast<double>(c.value));
  return text;
}
std::vector<std::string> said(const std::vector<tm::EditCommand>& sent, std::size_t from = 0) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < sent.size(); ++i) out.push_back(said(sent[i]));
  return out;
}

// The first placed handle of `kind` on the graph, where it is drawn.
ImVec2 handleOf(const NodeGraph& g, Kind kind) {
  for (int i = 0; i < static_cast<int>(g.handles.size()); ++i)
    if (g.handles[static_cast<std::size_t>(i)].kind == kind && g.handles[static_cast<std::size_t>(i)].param >= 0)
      if (const std::optional<ImVec2> at = g.handlePoint(i)) return *at;
  ADD_FAILURE() << "no handle of kind " << static_cast<int>(kind);
  return ImVec2(0, 0);
}

// The first step of the groove with a hit on it.
int firstHit(const GrooveView& g) {
  for (int i = 0; i < static_cast<int>(g.cells.size()); ++i)
    if (g.cells[static_cast<std::size_t>(i)].set()) return i;
  ADD_FAILURE() << "no hit in the groove";
  return 0;
}

void addStage(EditorFixture& f, tm::chainstage::Stage stage) { bench(*f.view).chain.onAddStage(stage); }

// Track 0 plays a sample sound, in two velocity zones.
void playSampleInZones(EditorFixture& f) {
  f.edit(EditorFixture::command(tm::EditKind::SoundMachine, static_cast<std::uint32_t>(tm::MachineKind::Sample)));
  bench(*f.view).velocity.onLayersChanged(2, 0);
}

void drawVelocity(EditorView& v) {
  VelocityTile& tile = bench(v).velocity;
  tile.rect = kTile;
  tile.handleInput();
  tile.draw();
}

// The header's tempo and swing fields: the project's values through the editor.
constexpr ui::Rect kTempoField{20, 100, 120, 30};
tm::EditCommand partCommand(std::uint8_t kind, float value) {
  tm::EditCommand c;
  c.kind = kind;
  c.value = value;
  return c;
}
void drawTempo(EditorView& v) {
  EditParam tempo(
      v, makeTempoParamSpec(), [](const tm::Project& p, int) { return p.part.bpm; },
      [](float value) { return partCommand(tm::EditKind::Tempo, value); });
  ui::paramDrag("tempo", kTempoField, tempo, ui::ParamDragStyle{});
}
void drawSwing(EditorView& v) {
  EditParam swing(
      v, makeSwingParamSpec(), [](const tm::Project& p, int) { return p.part.swing; },
      [](float value) { return partCommand(tm::EditKind::Swing, value); });
  ui::paramDrag("swing", kTempoField, swing, ui::ParamDragStyle{});
}
Path upFromTheField(EditorView&) {
  const ImVec2 at = centre(kTempoField);
  return Path{at, offset(at, 0, -40)};
}

const std::vector<Control>& controls() {
  static const std::vector<Control> all = {
      {"tempo field", {}, drawTempo, upFromTheField},
      {"swing field", {}, drawSwing, upFromTheField},
      {"slot fader", {}, [](EditorView& v) { bench(v).drawer.faders[0].draw(kFaderRow); },
       [](EditorView&) {
         const float y = kFaderRow.y + kFaderRow.h / 2;
         return Path{{130, y}, {330, y}};
       }},
      {"macro fader", {}, [](EditorView& v) { v.macrosView().draw(kMacros); },
       [](EditorView& v) {
         const ui::Rect card = v.macrosView().cardRects[0];
         const float y = card.y + 20;  // the bar under the name row
         return Path{{card.x + card.w * 0.2f, y}, {card.x + card.w * 0.8f, y}};
       }},
      {"macro destination target", [](EditorFixture& f) { f.view->macrosView().selectedMacro = 0; },
       [](EditorView& v) { v.macrosView().draw(kMacros); },
       [](EditorView&) {
         // The first destination's row lies under the cards; its bar spans
         // the row between the label's 40 % and the value column.
         return Path{{420, 146}, {700, 146}};
       }},
      {"groove loop tab", {}, [](EditorView& v) { bench(v).groove.draw(kGroove); },
       [](EditorView& v) {
         const GrooveView& g = bench(v).groove;
         const ui::Rect last = g.cellRect(static_cast<int>(g.cells.size()) - 1), ninth = g.cellRect(8);
         const float y = kGroove.y + kGroove.h / 2;
         return Path{{last.x + last.w, y}, {ninth.x + ninth.w, y}};
       }},
      {"groove micro-timing", {}, [](EditorView& v) { bench(v).groove.draw(kGroove); },
       [](EditorView& v) {
         const GrooveView& g = bench(v).groove;
         const ui::Rect cell = g.cellRect(firstHit(g));
         return Path{centre(cell), offset(centre(cell), cell.w * 0.6f, 0)};
       }},
      // A count raised from none gives the hit a rate too, in the count's step.
      {"groove retrig count", {}, [](EditorView& v) { bench(v).groove.draw(kGroove); },
       [](EditorView& v) {
         const GrooveView& g = bench(v).groove;
         const ui::Rect cell = g.cellRect(firstHit(g));
         return Path{centre(cell), offset(centre(cell), cell.w * 1.5f, 0)};
       },
       ImGuiMod_Alt},
      {"node graph handle", {}, [](EditorView& v) { bench(v).anatomy.graphs[2].draw(kGraph); },
       [](EditorView& v) {
         const ImVec2 at = handleOf(bench(v).anatomy.graphs[2], Kind::Length);
         return Path{at, offset(at, -80, 0)};
       }},
      {"hit graph handle", {}, [](EditorView& v) { bench(v).anatomy.graphs[0].draw(kGraph); },
       [](EditorView& v) {
         const ImVec2 at = handleOf(bench(v).anatomy.graphs[0], Kind::Length);
         return Path{at, offset(at, 60, 0)};
       }},
      // The reach turns an LFO on and aims it here, then sets its depth.
      {"graph handle's LFO reach", {}, [](EditorView& v) { bench(v).anatomy.graphs[2].draw(kGraph); },
       [](EditorView& v) {
         const ImVec2 at = handleOf(bench(v).anatomy.graphs[2], Kind::Length);
         return Path{at, offset(at, -40, 0)};
       },
       ImGuiMod_Alt},
      {"graph handle's breathe", {}, [](EditorView& v) { bench(v).anatomy.graphs[2].draw(kGraph); },
       [](EditorView& v) {
         const ImVec2 at = handleOf(bench(v).anatomy.graphs[2], Kind::Length);
         return Path{at, offset(at, -40, 0)};
       },
       ImGuiMod_Shift},
      {"bleed", {}, [](EditorView& v) { bench(v).anatomy.draw(kAnatomy); },
       [](EditorView& v) {
         const ImVec2 at = centre(bench(v).anatomy.bleedStrip());
         return Path{at, offset(at, 0, 60)};
       }},
      {"body level", {}, [](EditorView& v) { bench(v).anatomy.draw(kAnatomy); },
       [](EditorView& v) {
         // The drive block sits on the connector's left end, at its socket.
         const ui::Rect c = bench(v).anatomy.bodyConnector();
         const ImVec2 at(c.x + c.w - 4, c.y + c.h / 2);
         return Path{at, offset(at, 0, 40)};
       }},
      {"body drive", {}, [](EditorView& v) { bench(v).anatomy.drive.draw(kDistBlock); },
       [](EditorView& v) {
         const ImVec2 at = centre(bench(v).anatomy.drive.tileRect(kDistBlock));
         return Path{at, offset(at, 0, -40)};
       }},
      {"amp tile", [](EditorFixture& f) { addStage(f, tm::chainstage::Amp); },
       [](EditorView& v) { bench(v).chain.amp.draw(kTile); },
       [](EditorView& v) {
         const ImVec2 at = bench(v).chain.amp.handleAt(0);
         return Path{at, offset(at, 60, 0)};
       }},
      {"drive tile", [](EditorFixture& f) { addStage(f, tm::chainstage::Drive); },
       [](EditorView& v) { bench(v).chain.drive.draw(kTile); },
       [](EditorView& v) {
         const ImVec2 at = centre(bench(v).chain.drive.curveBox);
         return Path{at, offset(at, 0, -40)};
       }},
      {"filter tile", [](EditorFixture& f) { addStage(f, tm::chainstage::Filter); },
       [](EditorView& v) { bench(v).chain.filter.draw(kTile); },
       [](EditorView& v) {
         const ImVec2 at = bench(v).chain.filter.handleAt(0);
         return Path{at, offset(at, -60, -30)};
       }},
      {"room tile", [](EditorFixture& f) { addStage(f, tm::chainstage::Space); },
       [](EditorView& v) { bench(v).chain.room.draw(kTile); },
       [](EditorView& v) {
         const ImVec2 at = bench(v).chain.room.handleAt(0);
         return Path{at, offset(at, 40, -20)};
       }},
      {"transient tile", [](EditorFixture& f) { addStage(f, tm::chainstage::Transient); },
       [](EditorView& v) { bench(v).chain.transient.draw(kTile); },
       [](EditorView& v) {
         const ImVec2 at = bench(v).chain.transient.handleAt(0);
         return Path{at, offset(at, 0, 16)};
       }},
      {"velocity route",
       [](EditorFixture& f) { f.edit(EditorFixture::command(tm::EditKind::VelocityRoute, 0, 0.25f)); },
       drawVelocity,
       [](EditorView& v) {
         const VelocityTile& tile = bench(v).velocity;
         const ImVec2 at = tile.handlePos(tile.routes.at(0));
         return Path{at, offset(at, 0, -24)};
       }},
      {"velocity zone divider", playSampleInZones, drawVelocity,
       [](EditorView& v) {
         const VelocityTile& tile = bench(v).velocity;
         const ui::Rect b = tile.bodyRect();
         const ImVec2 at(b.x + b.w * static_cast<float>(tile.zoneTop.at(0)) / 127.0f, b.y + 30);
         return Path{at, offset(at, -40, 0)};
       }},
      {"sampler speed lane", playSampleInZones, [](EditorView& v) { bench(v).sampler.draw(kSampler); },
       [](EditorView& v) {
         const SpeedLane& speed = bench(v).sampler.speed;
         const ImVec2 at = speed.handlePos(0, ParamWidget::normalisedValue(speed.params.at(0)));
         return Path{at, offset(at, -60, 0)};
       }},
  };
  return all;
}

TEST(DragRelease, EveryDragEndsWhereTheButtonCameUpInTheFrameOfTheLastMoveOrAfterIt) {
  for (const Control& c : controls()) {
    SCOPED_TRACE(c.name);
    const Dragged together = drag(c, Release::WithTheLastMove);
    const Dragged later = drag(c, Release::AFrameLater);
    EXPECT_EQ(said(together.sent), said(later.sent));
    // The case shows the fault only where the last move sends a value of its own.
    ASSERT_GT(later.sent.size(), later.beforeLastMove) << "the last move sent nothing";
    ASSERT_GT(later.beforeLastMove, 0u);
    EXPECT_NE(later.sent.back().value, later.sent[later.beforeLastMove - 1].value);
  }
}

// A drag is one undo step, however many frames send an edit and whatever
// their class (the loop tab's and a velocity route's commands each take a
// snapshot alone), its release frame included, where a stepped control
// repeats its last value. One undo gives back the project of the press.
TEST(DragRelease, EveryDragIsOneUndoStepBackToWhereItWasPressed) {
  for (const Control& c : controls()) {
    SCOPED_TRACE(c.name);
    const Dragged d = drag(c, Release::APixelLater);
    ASSERT_FALSE(d.sent.empty());
    EXPECT_EQ(d.undoSteps, 1u);
    EXPECT_TRUE(d.undoneToItsStart);
  }
}

}  // namespace
}  // namespace tavi
