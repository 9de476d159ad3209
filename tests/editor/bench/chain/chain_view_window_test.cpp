// The chain row's tiles in the program's window: every stage shown, values
// and callbacks set by the test; callbacks that change a pill's value write
// it back the way a refresh does. Then the drum track's chain as the program
// wires it, each handle pressed and moved as a hand does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "editor/bench/chain/stage_tile.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/editor/window_screens.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;

ChainView& chain(EditorHarness& h) { return page(h).chain; }

void showAllStages(EditorHarness& h) {
  chain(h).present.fill(true);
  page(h).showDrawer = false;
}

// A tile's plot: below an 11 px title and 3 px of air, 5 px in from the
// sides and 3 px above the tile's foot, at the interface scale.
ui::Rect plotOf(const ui::Rect& tile, float s) {
  return ui::Rect{tile.x + 5 * s, tile.y + 14 * s, tile.w - 10 * s, tile.h - 17 * s};
}

template <class Tile>
EditorHarness::Where handleOf(Tile ChainView::*tile, int k) {
  return [tile, k](EditorHarness& h) { return testing::pixel((chain(h).*tile).handleAt(k)); };
}

TEST(ChainTilesWindow, TransientHandlesDraggedToThePlotsEdgesGiveFullAmounts) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  // After the first frame, whose refresh fills the tiles from the project.
  h.then([](EditorHarness& e) { showAllStages(e); });
  TransientTile& t = chain(h).transient;
  float strike = 0.0f, body = 0.0f, bodyAfter10 = 0.0f;
  int heard = 0;
  t.onStrikeChanged = [&](float v) { strike = v; };
  t.onBodyChanged = [&](float v) { body = v; };
  t.onHear = [&] { ++heard; };
  float plotHeight = 0.0f;
  // Well past the plot's top for the strike, which follows the pointer on
  // the curve. The body spans its range over the plot's height: 10 px down
  // is 10 px's worth of it, and a full amount takes half the height more.
  h.wait(3).drag(handleOf(&ChainView::transient, 0), 0, -60, 6);
  h.then([&](EditorHarness&) { plotHeight = plotOf(t.rect, 1.0f).h; });
  h.drag(handleOf(&ChainView::transient, 1), 0, 10, 3).then([&](EditorHarness&) { bodyAfter10 = body; });
  h.drag(handleOf(&ChainView::transient, 1), 0, 60, 6);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(strike, 1.0f);
  ASSERT_GT(plotHeight, 30.0f);
  ASSERT_LT(plotHeight, 120.0f) << "60 px would not reach a full amount";
  EXPECT_NEAR(bodyAfter10, -2 * 10 / plotHeight, 1e-5);
  EXPECT_EQ(body, -1.0f);
  EXPECT_EQ(heard, 3) << "each release auditions";
}

TEST(ChainTilesWindow, ASyncedAmpDragChangesOnlyTheDivision) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  // After the first frame, whose refresh fills the tiles from the project.
  h.then([](EditorHarness& e) { showAllStages(e); });
  AmpTile& amp = chain(h).amp;
  h.then([&](EditorHarness&) {
    amp.sync = true;
    amp.attack = 0.01f;
    amp.attackDivision = 2;
  });
  int seconds = 0;
  std::vector<int> divisions;
  amp.onAttackChanged = [&](float) { ++seconds; };
  amp.onAttackDivisionChanged = [&](int d) { divisions.push_back(d); };
  h.wait(3).drag(handleOf(&ChainView::amp, 0), 25, 0, 5);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(seconds, 0);
  ASSERT_FALSE(divisions.empty());
  EXPECT_GT(divisions.back(), 2) << "dragged right: a longer division";
  EXPECT_EQ(amp.attackDivision, divisions.back());
  EXPECT_EQ(amp.attack, 0.01f) << "the seconds are untouched";
}

TEST(ChainTilesWindow, DriveAndFilterPillsCycleWithoutADrag) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  // After the first frame, whose refresh fills the tiles from the project.
  h.then([](EditorHarness& e) { showAllStages(e); });
  DriveTile& drive = chain(h).drive;
  FilterTile& filter = chain(h).filter;
  h.then([&](EditorHarness&) { filter.filters[0].cutoff = 1000.0f; });
  std::vector<int> shapes, types;
  int values = 0;
  drive.onShapeChanged = [&](int shape) {
    shapes.push_back(shape);
    drive.shape = shape;
  };
  filter.onTypeChanged = [&](int k, int type) {
    types.push_back(k * 10 + type);
    filter.filters[k].type = static_cast<std::uint32_t>(type);
  };
  drive.onDriveChanged = drive.onCrushChanged = drive.onRateChanged = [&](float) { ++values; };
  filter.onCutoffChanged = filter.onResonanceChanged = [&](int, float) { ++values; };
  h.wait(3);
  for (int i = 0; i < 3; ++i) h.click([](EditorHarness& e) { return testing::centreOf(chain(e).drive.shapePill()); });
  for (int i = 0; i < 3; ++i) h.click([](EditorHarness& e) { return testing::centreOf(chain(e).filter.typePill(0)); });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(shapes, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(types, (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(values, 0);
}

TEST(ChainTilesWindow, AClickOnASilentRoomSwitchesItOnAndSizeDragsStopAtTheTails) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  // After the first frame, whose refresh fills the tiles from the project.
  h.then([](EditorHarness& e) { showAllStages(e); });
  RoomTile& room = chain(h).room;
  std::vector<float> mixes, sizes;
  room.onMixChanged = [&](float v) { mixes.push_back(v); };
  room.onSizeChanged = [&](float v) { sizes.push_back(v); };
  float shortest = -1.0f, longest = -1.0f;
  h.wait(3).click([](EditorHarness& e) { return testing::centreOf(chain(e).room.rect); });
  // Past the plot's left end, then past its right end, staying in the window.
  h.drag(handleOf(&ChainView::room, 0), -160, 0, 8).then([&](EditorHarness&) { shortest = sizes.back(); });
  h.drag(handleOf(&ChainView::room, 0), 140, 0, 8).then([&](EditorHarness&) { longest = sizes.back(); });
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  ASSERT_FALSE(mixes.empty());
  EXPECT_EQ(mixes.front(), 0.35f);
  EXPECT_LT(shortest, 1e-6f);
  EXPECT_GT(longest, 1.0f - 1e-6f);
}

// --- A grab moves only what the hand moves ---
//
// The drum track's chain in the program's window, every handle pressed at its
// drawn centre (on the whole pixel there, as a hand lands) with the values
// read from the editor's project, which is what a save writes.

constexpr int kDrumTrack = 0;

const tm::Sound& drumSound(EditorHarness& e) {
  const tm::Part& part = e.host().project.part;
  return part.sounds[static_cast<std::size_t>(part.tracks[kDrumTrack].soundIndex)];
}

float drumParam(EditorHarness& e, const char* id) {
  const int i = tm::paramIndexById(drumSound(e).machine, id);
  return i >= 0 ? drumSound(e).params[static_cast<std::size_t>(i)] : -1.0f;
}

void setDrumParam(EditorHarness& e, const char* id, float value) {
  testing::sendEdit(e, tm::EditKind::SoundParam, kDrumTrack,
                    static_cast<std::uint32_t>(tm::paramIndexById(drumSound(e).machine, id)), value);
}

// The FILTER corner's height on the plot's dB scale (-42 .. +14 dB over the
// plot's height), in plot heights, for a resonance: at its own cutoff a
// filter gives its Q (9 x resonance + 0.5), times the other filter's gain
// there. Above the plot's top, where the drawing is clipped, the height goes
// on at the rate it has at the top edge.
struct CornerHeights {
  double otherGain = 1.0;

  double drawn(double res) const { return (20 * std::log10((9 * res + 0.5) * otherGain) + 42) / 56; }
  double topQ() const { return std::pow(10.0, 14.0 / 20) / otherGain; }
  double topRes() const { return (topQ() - 0.5) / 9; }
  double topSlope() const { return 20 / std::numbers::ln10 * 9 / topQ() / 56; }

  double height(double res) const { return res <= topRes() ? drawn(res) : 1 + (res - topRes()) * topSlope(); }
  double resonance(double h) const {
    const double res = h <= 1 || topRes() >= 1 ? (std::pow(10.0, (56 * h - 42) / 20) / otherGain - 0.5) / 9
                                               : topRes() + (h - 1) / topSlope();
    return std::clamp(res, 0.0, 1.0);
  }
};

// A low-pass of Q 0.5 at `cutoff`, heard at f, as the chain's filter runs it at the rate.
double lowPassGain(double cutoff, double f, double rate) {
  const double r = std::tan(std::numbers::pi * f / rate) / std::tan(std::numbers::pi * cutoff / rate);
  return 1 / std::sqrt(4 * r * r + (1 - r * r) * (1 - r * r));
}

// One move of a handle: its values and drawn centre before and after, the
// pointer's travel, and the plot it was made on.
struct Moved {
  float before = 0, after = 0;
  float stillBefore = 0, stillAfter = 0;
  ImVec2 handleBefore{}, handleAfter{};
  ImVec2 travel{};
  ui::Rect plot;
  double rate = 0;  // the filter's sample rate
};

// One handle: the values it is pressed with, the value its drag reads along
// one axis, and what 10 px along that axis gives it. Presses moved 2 px along
// the other axis and let go must leave that value exactly: three in a row
// where the hand met a value creeping from one nudge to the next.
struct HandleRow {
  const char* name;
  std::vector<std::pair<const char*, float>> values;  // by parameter id, over the base values
  std::function<ui::Rect(ChainView&)> tile;
  std::function<ImVec2(ChainView&)> centre;
  const char* read;    // the value the moved axis reads
  ImVec2 move;         // 10 px along that axis
  // The value after the move, worked out from the one before; empty where the
  // handle follows the pointer on its picture, so it must move with it.
  std::function<double(const Moved&)> expected = nullptr;
  const char* still = nullptr;  // a value the move must leave, where the handle has two
  int nudges = 1;
  const char* shot = nullptr;  // a screenshot's name, where one is taken
};

// Values that put every stage on the bench.
const std::vector<std::pair<const char*, float>> kBase = {
    {"ts_attack", 0.3f}, {"ts_sustain", 0.0f},  {"amp_attack", 0.05f}, {"amp_decay", 1.0f},
    {"fx_drive", 4.0f},  {"flt_cutoff", 2000},  {"flt_reso", 0.0f},    {"flt2_cutoff", 20000},
    {"flt2_type", 0},    {"space_size", 0.5f},  {"space_mix", 0.6f},   {"space_damp", 0.3f}};

template <class Tile>
std::function<ui::Rect(ChainView&)> rectOf(Tile ChainView::*tile) {
  return [tile](ChainView& c) { return (c.*tile).rect; };
}

template <class Tile>
std::function<ImVec2(ChainView&)> handle(Tile ChainView::*tile, int k) {
  return [tile, k](ChainView& c) { return (c.*tile).handleAt(k); };
}

// The corner's resonance after a vertical move, on the drawn dB scale with
// the second filter's gain at the corner's cutoff taken out.
std::function<double(const Moved&)> cornerResonance(float secondCutoff = 0) {
  return [secondCutoff](const Moved& m) {
    CornerHeights c;
    // Its other value is the cutoff, where the second filter is heard.
    if (secondCutoff > 0) c.otherGain = lowPassGain(secondCutoff, m.stillBefore, m.rate);
    return c.resonance(c.height(m.before) - m.travel.y / m.plot.h);
  };
}

// A value moved along the plot's height by the travel, spanning `range` over it.
std::function<double(const Moved&)> overHeight(double range, double lo, double hi, double sign) {
  return [=](const Moved& m) { return std::clamp(m.before + sign * range * m.travel.y / m.plot.h, lo, hi); };
}

const ImVec2 kUp(0, -10), kDown(0, 10), kRight(10, 0);

// Rows that share one set-up: each group writes the base values and its
// rows' own, which no other row of the group reads.
std::vector<std::vector<HandleRow>> handleGroups(bool all) {
  const auto filter = rectOf(&ChainView::filter);
  const auto room = rectOf(&ChainView::room);
  const auto transient = rectOf(&ChainView::transient);
  std::vector<std::vector<HandleRow>> g;
  g.push_back({
      {"filter corner at Q 1.7, up", {{"flt_reso", 0.1333f}}, filter, handle(&ChainView::filter, 0), "flt_reso", kUp,
       cornerResonance(), "flt_cutoff", 3, "filter_q1.7"},
      {"room damp at mix 0.6, down", {}, room, handle(&ChainView::room, 2), "space_damp", kDown,
       overHeight(1, 0, 1, 1), nullptr, 3},
      {"transient body at 0, up", {}, transient, handle(&ChainView::transient, 1), "ts_sustain", kUp,
       overHeight(2, -1, 1, -1), nullptr, 3, "transient_body"},
  });
  g.push_back({
      {"filter corner at Q 7.7, clipped at the top, down", {{"flt_reso", 0.8f}}, filter,
       handle(&ChainView::filter, 0), "flt_reso", kDown, cornerResonance(), "flt_cutoff", 1, "filter_clipped"},
      {"room damp at mix 1, up", {{"space_mix", 1.0f}}, room, handle(&ChainView::room, 2), "space_damp", kUp,
       overHeight(1, 0, 1, 1), nullptr, 1, "room_damp"},
      {"transient body at 95 %, down", {{"ts_sustain", 0.95f}}, transient, handle(&ChainView::transient, 1),
       "ts_sustain", kDown, overHeight(2, -1, 1, -1)},
  });
  if (!all) {
    g.back().resize(1);  // the clipped corner
    return g;
  }
  g.push_back({
      {"filter corner at Q 0.5, up", {}, filter, handle(&ChainView::filter, 0), "flt_reso", kUp, cornerResonance(),
       "flt_cutoff"},
      {"room damp at mix 0.0005, down", {{"space_mix", 0.0005f}, {"space_damp", 0.5f}}, room,
       handle(&ChainView::room, 2), "space_damp", kDown, overHeight(1, 0, 1, 1)},
      {"transient body at -95 %, up", {{"ts_sustain", -0.95f}}, transient, handle(&ChainView::transient, 1),
       "ts_sustain", kUp, overHeight(2, -1, 1, -1)},
  });
  g.push_back({
      // The low-pass at 1 kHz takes 14 dB off at the corner, so a Q the
      // plot would clip alone is drawn inside it.
      {"filter corner at Q 5.9 under a second filter, up", {{"flt_reso", 0.6f}, {"flt2_cutoff", 1000}}, filter,
       handle(&ChainView::filter, 0), "flt_reso", kUp, cornerResonance(1000), "flt_cutoff"},
      {"room size, right", {}, room, handle(&ChainView::room, 0), "space_size", kRight},
      {"transient strike, up", {}, transient, handle(&ChainView::transient, 0), "ts_attack", kUp},
      {"amp attack, right", {}, rectOf(&ChainView::amp), handle(&ChainView::amp, 0), "amp_attack", kRight},
  });
  g.push_back({
      {"filter corner's cutoff, right", {{"flt_reso", 0.1333f}}, filter, handle(&ChainView::filter, 0), "flt_cutoff",
       kRight,
       [](const Moved& m) {
         const double u = std::log(m.before / 20.0) / std::log(1000.0) + m.travel.x / m.plot.w;
         return 20 * std::pow(1000.0, u);
       },
       "flt_reso"},
      {"room mix, up", {}, room, handle(&ChainView::room, 1), "space_mix", kUp, overHeight(1, 0, 1, -1)},
  });
  return g;
}

// The whole pixel at a handle's drawn centre, where it is when the gesture starts.
EditorHarness::Where centreOf(const HandleRow& r) {
  return [&r](EditorHarness& e) { return testing::pixel(r.centre(chain(e))); };
}

// Brings the pointer from 4 px above onto the centre, so that it lands on
// that very pixel: a pointer already within a pixel or so of it would be
// left where it was, and the gesture's moves, made from the centre, would
// carry that pixel along an axis the test means not to move.
EditorHarness& pressAtCentre(EditorHarness& h, const HandleRow& r) {
  return h.pointAt([&r](EditorHarness& e) {
            const ImVec2 at = testing::pixel(r.centre(chain(e)));
            return ImVec2(at.x, at.y - 4);
          })
      .pointAt(centreOf(r));
}

struct Outcome {
  float setUp = 0, nudged = 0;
  Moved moved;
};

void grabEveryChainHandle(const char* screen, float scale, int width, int height, bool all) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness::Options options = testing::screenOptions(scale, width, height);
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  const auto groups = handleGroups(all);
  std::vector<std::vector<Outcome>> out(groups.size());
  h.wait(3);
  for (std::size_t gi = 0; gi < groups.size(); ++gi) {
    const std::vector<HandleRow>& rows = groups[gi];
    std::vector<Outcome>& res = out[gi];
    res.resize(rows.size());
    h.then([&rows](EditorHarness& e) {
      for (const auto& [id, v] : kBase) setDrumParam(e, id, v);
      for (const HandleRow& r : rows)
        for (const auto& [id, v] : r.values) setDrumParam(e, id, v);
      testing::showTrack(e, kDrumTrack);
    });
    h.wait(2).then([](EditorHarness& e) { testing::scrollPageTo(e, chain(e).room.rect); }).wait(2);
    h.then([&rows, &res](EditorHarness& e) {
      for (std::size_t i = 0; i < rows.size(); ++i) res[i].setUp = drumParam(e, rows[i].read);
    });
    for (const HandleRow& r : rows) {
      const ImVec2 nudge = r.move.x != 0 ? ImVec2(0, 2) : ImVec2(2, 0);
      for (int n = 0; n < r.nudges; ++n) pressAtCentre(h, r).drag(centreOf(r), nudge.x, nudge.y, 1);
    }
    h.then([&rows, &res](EditorHarness& e) {
      for (std::size_t i = 0; i < rows.size(); ++i) res[i].nudged = drumParam(e, rows[i].read);
    });
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const HandleRow& r = rows[i];
      Moved& m = res[i].moved;
      pressAtCentre(h, r);
      // For the eye: the handle lit under the pointer, before the press.
      if (r.shot && scale > 1) h.shoot(std::string("chain_grab_") + r.shot + "_" + screen);
      h.then([&r, &m, scale](EditorHarness& e) {
        m.before = drumParam(e, r.read);
        m.stillBefore = r.still ? drumParam(e, r.still) : 0.0f;
        m.handleBefore = r.centre(chain(e));
        m.travel = r.move;
        m.plot = plotOf(r.tile(chain(e)), scale);
        m.rate = chain(e).filter.sampleRate;
      });
      h.drag(centreOf(r), r.move.x, r.move.y, 2);
      h.then([&r, &m](EditorHarness& e) {
        m.after = drumParam(e, r.read);
        m.stillAfter = r.still ? drumParam(e, r.still) : 0.0f;
        m.handleAfter = r.centre(chain(e));
      });
    }
  }
  EXPECT_EQ(h.run(3000), 0);
  ASSERT_TRUE(h.finished());

  for (std::size_t gi = 0; gi < groups.size(); ++gi)
    for (std::size_t i = 0; i < groups[gi].size(); ++i) {
      const HandleRow& r = groups[gi][i];
      const Outcome& o = out[gi][i];
      SCOPED_TRACE(std::string(r.name) + " at " + screen);
      EXPECT_EQ(o.nudged, o.setUp) << r.nudges << " presses moved 2 px along the axis it does not read";
      const Moved& m = o.moved;
      EXPECT_NE(m.after, m.before) << "the move took no hold";
      if (r.still) {
        EXPECT_EQ(m.stillAfter, m.stillBefore) << r.still << " changed by a move along the other axis";
      }
      if (r.expected) {
        const double want = r.expected(m);
        EXPECT_NEAR(m.after, want, std::max(2e-3, std::fabs(want) * 1e-3)) << "10 px's worth from " << m.before;
      } else {
        EXPECT_NEAR(m.handleAfter.x - m.handleBefore.x, r.move.x, 0.05) << "the handle did not move with the pointer";
        EXPECT_NEAR(m.handleAfter.y - m.handleBefore.y, r.move.y, 0.05) << "the handle did not move with the pointer";
      }
    }
}

TEST(ChainTilesWindow, AGrabMovesOnlyWhatTheHandMovesOnALaptopAt150) {
  grabEveryChainHandle("1366x768_150", 1.5f, 1366, 768, true);
}

TEST(ChainTilesWindow, AGrabMovesOnlyWhatTheHandMovesAt960x940) { grabEveryChainHandle("960x940", 1.0f, 960, 940, false); }

// --- A tile stays while the hand holds it ---
//
// The drum track with one stage doing something, every other value of the
// chain at neutral: the stage's value dragged to its neutral end and back in
// one gesture, the window's picture read at each step; then a gesture let go
// at neutral, and one undo.

// Every stage at neutral: the chain does nothing.
const std::vector<std::pair<const char*, float>> kNeutral = {
    {"ts_attack", 0.0f},     {"ts_sustain", 0.0f}, {"amp_sync", 0.0f},   {"amp_attack", 0.0f},
    {"amp_hold", 2.0f},      {"amp_decay", 8.0f},  {"fx_drive", 1.0f},   {"fx_crush", 16.0f},
    {"fx_srr", 0.0f},        {"flt_cutoff", 20000}, {"flt2_cutoff", 20000}, {"space_mix", 0.0f}};

struct HeldRow {
  const char* name;
  const char* shot;  // its pictures' name
  tm::chainstage::Stage stage;
  const char* id;  // the value dragged
  float start;     // away from neutral
  float neutral;
  std::function<ui::Rect(ChainView&)> tile;
  std::function<ImVec2(ChainView&)> grip;  // where the press lands
  // Where the pointer puts the value at neutral, from the tile's plot and
  // the press, at the interface scale.
  std::function<ImVec2(const ui::Rect& plot, ImVec2 grip, float s)> neutralAt;
};

std::vector<HeldRow> heldRows() {
  return {
      // The body follows the pointer's travel at 2 / plot height a pixel:
      // its start is set, once the tile is laid out, to 20 px's worth.
      {"TRANSIENT body", "transient", tm::chainstage::Transient, "ts_sustain", 0.0f, 0.0f,
       rectOf(&ChainView::transient), handle(&ChainView::transient, 1),
       [](const ui::Rect&, ImVec2 g, float s) { return ImVec2(g.x, g.y - 20 * s); }},
      {"AMP attack", "amp", tm::chainstage::Amp, "amp_attack", 0.05f, 0.0f, rectOf(&ChainView::amp),
       handle(&ChainView::amp, 0),
       [](const ui::Rect& p, ImVec2 g, float s) { return ImVec2(std::floor(p.x - 8 * s), g.y); }},
      {"DRIVE drive", "drive", tm::chainstage::Drive, "fx_drive", 4.0f, 1.0f, rectOf(&ChainView::drive),
       [](ChainView& c) { return testing::centreOf(c.drive.curveBox); },
       [](const ui::Rect&, ImVec2 g, float s) { return ImVec2(g.x, g.y + 40 * s); }},
      {"FILTER cutoff", "filter", tm::chainstage::Filter, "flt_cutoff", 2000.0f, 20000.0f, rectOf(&ChainView::filter),
       handle(&ChainView::filter, 0),
       [](const ui::Rect& p, ImVec2 g, float s) { return ImVec2(std::floor(p.x + p.w + 8 * s), g.y); }},
      {"ROOM mix", "room", tm::chainstage::Space, "space_mix", 0.6f, 0.0f, rectOf(&ChainView::room),
       handle(&ChainView::room, 1),
       [](const ui::Rect& p, ImVec2 g, float s) { return ImVec2(g.x, std::floor(p.y + p.h + 8 * s)); }},
  };
}

// The pixels of a tile's title strip (its top 11 px at the scale, inside
// the card's outline) that something bright is drawn on: the stage's name,
// over the dark panel.
bool bright(const ui::testing::Screenshot& shot, ImVec2 at, int least) {
  const unsigned char* p = shot.at(static_cast<int>(at.x), static_cast<int>(at.y));
  return std::max({p[0], p[1], p[2]}) >= least;
}

std::vector<ImVec2> titlePixels(const ui::testing::Screenshot& shot, const ui::Rect& tile, float s) {
  std::vector<ImVec2> out;
  const int x0 = static_cast<int>(tile.x + 2 * s), x1 = std::min(static_cast<int>(tile.x + tile.w - 2 * s), shot.width);
  const int y0 = static_cast<int>(tile.y + 2 * s), y1 = std::min(static_cast<int>(tile.y + 11 * s), shot.height);
  for (int y = std::max(y0, 0); y < y1; ++y)
    for (int x = std::max(x0, 0); x < x1; ++x)
      if (bright(shot, ImVec2(x, y), 90)) out.emplace_back(x, y);
  return out;
}

// The share of those pixels that still show it.
float titleKept(const ui::testing::Screenshot& shot, const std::vector<ImVec2>& title) {
  int kept = 0;
  for (const ImVec2& at : title) kept += bright(shot, at, 70) ? 1 : 0;
  return title.empty() ? 0.0f : static_cast<float>(kept) / static_cast<float>(title.size());
}

// What one step of the gesture left.
struct HeldStep {
  float value = 0;
  bool present = false, shown = false;
  ui::Rect tile;
  float rowHeight = 0;
  float titleKept = 0;
};

struct HeldOutcome {
  ui::Rect tile;
  float rowHeight = 0;
  std::size_t titleSize = 0;
  float start = 0;
  std::vector<HeldStep> steps;  // toward neutral, at neutral, back at the press
  HeldStep released, undone;    // the second gesture let go at neutral, then one undo
};

void holdEveryTileThroughNeutral(const char* screen, float scale, int width, int height) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness::Options options = testing::screenOptions(scale, width, height);
  options.frameSeconds = 0.1;
  EditorHarness h(options);
  const std::vector<HeldRow> rows = heldRows();
  std::vector<HeldOutcome> out(rows.size());
  auto title = std::make_shared<std::vector<ImVec2>>();
  h.wait(3);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const HeldRow& r = rows[i];
    HeldOutcome& o = out[i];
    h.then([&r](EditorHarness& e) {
      for (const auto& [id, v] : kNeutral) setDrumParam(e, id, v);
      setDrumParam(e, r.id, r.stage == tm::chainstage::Transient ? 0.5f : r.start);
      testing::showTrack(e, kDrumTrack);
    });
    h.wait(1).then([](EditorHarness& e) { testing::scrollPageTo(e, chain(e).rect); }).wait(1);
    if (r.stage == tm::chainstage::Transient)
      h.then([&r, scale](EditorHarness& e) {
         // Exactly 20 px's worth below neutral, so that the drag meets it.
         const TransientTile& t = chain(e).transient;
         const float perPixel = -t.amountPerHeight(1) / std::max(stagetile::plotArea(t.rect).h, 1.0f);
         setDrumParam(e, r.id, -(-20 * scale * perPixel));
         e.view().benchController().refresh();  // the bench shows what the edit wrote
       }).wait(1);
    h.then([&r, &o](EditorHarness& e) {
      o.tile = r.tile(chain(e));
      o.rowHeight = page(e).chainRow.h;
      o.start = drumParam(e, r.id);
    });
    // The gesture: pressed on the grip, toward neutral, to it, back, let go.
    auto grip = std::make_shared<ImVec2>();
    auto atNeutral = std::make_shared<ImVec2>();
    h.pointAt([&r, grip, atNeutral, scale](EditorHarness& e) {
      *grip = testing::pixel(r.grip(chain(e)));
      *atNeutral = r.neutralAt(stagetile::plotArea(r.tile(chain(e))), *grip, scale);
      return ImVec2(grip->x, grip->y - 4);
    });
    h.pointAt([grip](EditorHarness&) { return *grip; });
    h.press([grip](EditorHarness&) { return *grip; });
    const auto record = [&r, title](HeldStep& step, bool looked = true) {
      return [&r, &step, title, looked](EditorHarness& e) {
        step.value = drumParam(e, r.id);
        step.present = chain(e).present[r.stage];
        step.shown = chain(e).shows(r.stage);
        step.tile = r.tile(chain(e));
        step.rowHeight = page(e).chainRow.h;
        if (looked) step.titleKept = titleKept(e.lastShot, *title);
      };
    };
    o.steps.resize(3);
    h.moveTo([grip, atNeutral](EditorHarness&) {
       return ImVec2(std::floor((grip->x + atNeutral->x) / 2), std::floor((grip->y + atNeutral->y) / 2));
     }).look().then(record(o.steps[0]));
    // The title as drawn on the way, still away from neutral: the picture the later steps must keep.
    h.then([&o, title, scale](EditorHarness& e) {
      *title = titlePixels(e.lastShot, o.tile, scale);
      o.titleSize = title->size();
    });
    h.moveTo([atNeutral](EditorHarness&) { return *atNeutral; });
    // For the eye: the two the hand lost first, DRIVE and ROOM, held at neutral.
    if (r.stage == tm::chainstage::Drive || r.stage == tm::chainstage::Space)
      h.shoot(std::string("chain_held_") + r.shot + "_" + screen);
    else
      h.look();
    h.then(record(o.steps[1]));
    h.moveTo([grip](EditorHarness&) { return *grip; }).look().then(record(o.steps[2]));
    // Half a second on the editor's clock: the next gesture is an undo step of its own.
    h.release().wait(5);
    // Let go at neutral: the stage goes, and one undo brings it back.
    h.pointAt([grip](EditorHarness&) { return *grip; }).press([grip](EditorHarness&) { return *grip; });
    h.moveTo([atNeutral](EditorHarness&) { return *atNeutral; }).release();
    h.wait(1).then(record(o.released, false));
    h.then([](EditorHarness& e) { e.view().undo(); }).wait(2).then(record(o.undone, false));
  }
  EXPECT_EQ(h.run(3000), 0);
  ASSERT_TRUE(h.finished());

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const HeldRow& r = rows[i];
    const HeldOutcome& o = out[i];
    SCOPED_TRACE(std::string(r.name) + " at " + screen);
    ASSERT_GT(o.titleSize, 8u) << "the tile's title was not found in the picture";
    EXPECT_NE(o.start, r.neutral);
    const char* stepNames[] = {"toward neutral", "at neutral", "back at the press"};
    for (std::size_t k = 0; k < o.steps.size(); ++k) {
      const HeldStep& step = o.steps[k];
      SCOPED_TRACE(stepNames[k]);
      EXPECT_TRUE(step.shown);
      EXPECT_EQ(step.tile.x, o.tile.x) << "the tile left its place";
      EXPECT_EQ(step.tile.w, o.tile.w) << "the tile left its place";
      EXPECT_EQ(step.tile.h, o.tile.h);
      EXPECT_EQ(step.rowHeight, o.rowHeight) << "the chain row changed its height";
      if (k > 0) {
        EXPECT_GE(step.titleKept, 0.9f) << "the tile's title is not drawn where it was";
      }
    }
    EXPECT_EQ(o.steps[1].value, r.neutral);
    EXPECT_FALSE(o.steps[1].present) << "at neutral the stage does nothing";
    EXPECT_NEAR(o.steps[2].value, o.start, std::fabs(o.start) * 1e-3) << "the value did not come back";
    EXPECT_TRUE(o.steps[2].present);

    EXPECT_EQ(o.released.value, r.neutral);
    EXPECT_FALSE(o.released.shown) << "let go at neutral, the stage stays";
    EXPECT_LT(o.released.rowHeight, o.rowHeight) << "no stage left: the row keeps only the add tile";
    EXPECT_TRUE(o.undone.shown) << "one undo did not bring the stage back";
    EXPECT_EQ(o.undone.value, o.steps[2].value);
  }
}

TEST(ChainTilesWindow, ATileStaysWhileTheHandHoldsItThroughNeutralOnALaptopAt150) {
  holdEveryTileThroughNeutral("1366x768_150", 1.5f, 1366, 768);
}

TEST(ChainTilesWindow, ATileStaysWhileTheHandHoldsItThroughNeutralAt960x768) {
  holdEveryTileThroughNeutral("960x768", 1.0f, 960, 768);
}

}  // namespace
}  // namespace tavi
