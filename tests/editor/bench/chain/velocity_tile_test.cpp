/*
 * Checks a velocity tile at two levels. Most tests build a TileRig, which gives the tile a model,
 * plays pointer input over repeated frames and compares the callbacks the tile fired with what the
 * gesture should give; others ask the tile's geometry, menus or hit test directly. One test
 * renders a picture in a real window. The last one goes through the whole editor, where a typed or
 * dragged depth must arrive in the project's sound and the handle must still be reachable
 * afterwards.
 */
#include "editor/bench/chain/velocity_tile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/bench/controller/bench_controller.h"
#include "engine/param_catalogue.h"
#include "tests/editor/bench/bench_window.h"
#include "tests/ui/test_window.h"
#include "tests/ui/widget_script.h"
#include "tests/ui/window_grab.h"

namespace tavi {
namespace {

using ui::testing::WidgetScript;

constexpr ui::Rect kTile{100, 100, 400, 160};

struct RouteCall {
  int param;
  float depth;
};

// One frame of the tile as the bench page draws it.
void drawTile(VelocityTile& tile, const ui::Rect& r) {
  // The tile's address scopes its ImGui IDs, so two tiles drawn in one frame don't share popup or
  // item state. Input is handled before drawing, so a frame shows the result of its own gestures.
  ImGui::PushID(&tile);
  tile.rect = r;
  tile.handleInput();
  tile.draw();
  tile.drawPopups();
  tile.entry.draw(r);
  ImGui::PopID();
}

// A tile with recording callbacks, drawn every frame of a script.
struct TileRig {
  // The callbacks only append to the rig's vectors and capture `this`, so a rig must stay where it
  // was built: a copy's callbacks would still write into the first one.
  TileRig() {
    tile.onRouteChanged = [this](int p, float d) { routeCalls.push_back({p, d}); };
    tile.onZoneVelMax = [this](int z, int v) { velMaxCalls.push_back({z, v}); };
    tile.onZoneSlot = [this](int z, int s) { slotCalls.push_back({z, s}); };
    tile.onLayersChanged = [this](int c, int m) { layerCalls.push_back({c, m}); };
  }
  // Three zones with top velocities 42, 85 and 127, playing slots 0, 2 and 5. Slot 3 has no name
  // on purpose, and "tune" can be routed but is not, which leaves the menus one parameter to
  // offer. Several tests rely on these exact numbers.
  static VelocityModel samplerModel() {
    VelocityModel m;
    m.sampler = 1;
    m.layerCount = 3;
    m.zoneTop = {42, 85, 127};
    m.zoneSlot = {0, 2, 5};
    m.slotNames = {"kick", "snare", "hat", "", "clap", "tom"};
    m.routes = {{4, "cutoff", 0.5f}, {9, "level", -0.25f}};
    m.routable = {{2, "tune"}, {4, "cutoff"}, {9, "level"}};
    return m;
  }
  VelocityTile tile;
  std::vector<RouteCall> routeCalls;
  std::vector<std::pair<int, int>> velMaxCalls, slotCalls, layerCalls;
  // Declared after the tile and the vectors because its draw function uses them: members are built
  // in this order and destroyed in reverse.
  WidgetScript script{[this] { drawTile(tile, kTile); }};
};

// A divider is a zone's top velocity, drawn at that fraction of the body's width. Dragging the
// first one far to the right must stop at 84, one below the second zone's 85, and far to the left
// at 1, so no zone ends up empty or inverted.
TEST(VelocityTile, DividersStayBetweenTheirNeighbours) {
  TileRig rig;
  rig.tile.setModel(TileRig::samplerModel());
  rig.script.step();
  const ui::Rect b = rig.tile.bodyRect();
  const float divider = b.x + b.w * 42.0f / 127.0f;
  const float y = b.y + b.h * 0.6f;
  rig.script.drag(divider, y, 380, 0, 8);
  ASSERT_FALSE(rig.velMaxCalls.empty());
  EXPECT_EQ(rig.velMaxCalls.back(), (std::pair<int, int>{0, 84})) << "one step under the next bound";
  // The first drag went to 84, so the model is set again to put the divider back at 42, where the
  // second drag presses.
  rig.tile.setModel(TileRig::samplerModel());
  rig.script.steps(30);  // not a double-click
  rig.script.drag(divider, y, -380, 0, 8);
  EXPECT_EQ(rig.velMaxCalls.back(), (std::pair<int, int>{0, 1})) << "never below velocity 1";
}

// Depth follows the pointer's height and is held to -1..1: 400 px up from 0.5 gives 1, and 400 px
// below the start gives -1. The model is replaced in mid-drag so that index 0 changes from
// parameter 4 to 9; a drag that remembered the index instead of the parameter would then move the
// wrong route.
TEST(VelocityTile, RouteHandlesGiveDepthsHeldByTheirParameter) {
  TileRig rig;
  rig.tile.setModel(TileRig::samplerModel());
  rig.script.step();
  const ImVec2 cutoff = rig.tile.handlePos(rig.tile.routes[0]);  // at 0.5
  const float x = cutoff.x, y = cutoff.y;
  rig.script.moveTo(x, y);
  rig.script.press();
  for (int i = 1; i <= 4; ++i) rig.script.moveTo(x, y - 100.0f * i);
  ASSERT_FALSE(rig.routeCalls.empty());
  EXPECT_EQ(rig.routeCalls.back().param, 4);
  EXPECT_EQ(rig.routeCalls.back().depth, 1.0f) << "above the top";
  // The sync drops the route (dragged through 0 elsewhere) and the next one moves into its place.
  VelocityModel refreshed = TileRig::samplerModel();
  refreshed.routes = {{9, "level", -0.25f}};
  rig.tile.setModel(refreshed);
  for (int i = 1; i <= 4; ++i) rig.script.moveTo(x, y + 100.0f * i);
  rig.script.release();
  EXPECT_EQ(rig.routeCalls.back().param, 4) << "the drag keeps the parameter it grabbed";
  EXPECT_EQ(rig.routeCalls.back().depth, -1.0f) << "far below the baseline";
}

TEST(VelocityTile, TheModePillCyclesAndAZoneClickOffersItsSlots) {
  TileRig rig;
  rig.tile.setModel(TileRig::samplerModel());
  rig.script.step();
  const ui::Rect b = rig.tile.bodyRect();
  for (int i = 0; i < 3; ++i) {
    rig.script.click(b.x + b.w - 30, b.y + 5);
    rig.script.steps(30);  // three clicks, not a double-click
    ASSERT_EQ(rig.layerCalls.size(), static_cast<std::size_t>(i + 1));
    // The callback only records, so the reported mode is written back to the tile as its owner
    // would do; the next click steps on from it, giving 1, 2 and then 0 again.
    rig.tile.layerMode = rig.layerCalls.back().second;
  }
  EXPECT_EQ(rig.layerCalls[0], (std::pair<int, int>{3, 1}));
  EXPECT_EQ(rig.layerCalls[1], (std::pair<int, int>{3, 2}));
  EXPECT_EQ(rig.layerCalls[2], (std::pair<int, int>{3, 0}));

  // The middle zone plays slot 2.
  rig.script.click(b.x + b.w * 64.0f / 127.0f, b.y + b.h * 0.7f);
  // Velocity 64 lies between the tops 42 and 85, so the click lands in zone 1. The menu has one
  // entry per slot name, six in all, with the zone's present slot checked.
  EXPECT_EQ(rig.tile.popupZone, 1);
  ASSERT_EQ(rig.tile.zoneMenu.size(), 6u);
  for (std::size_t i = 0; i < rig.tile.zoneMenu.size(); ++i) EXPECT_EQ(rig.tile.zoneMenu[i].checked, i == 2);
  // ImGui hides what follows "##" but counts it in the ID, so entries that read the same remain
  // distinct.
  EXPECT_EQ(rig.tile.zoneMenu[3].label, "slot 3##3") << "a slot without a name";
}

TEST(VelocityTile, EveryDepthKeepsItsHandleInsideTheTileAndTakesThePress) {
  // A short tile as a small window gives it, and a tall one.
  for (const ui::Rect r : {ui::Rect{100, 100, 300, 40}, kTile}) {
    for (const float depth : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
      SCOPED_TRACE(::testing::Message() << "tile " << r.h << " high, depth " << depth);
      TileRig rig;
      VelocityModel m = TileRig::samplerModel();  // the mode pill over the top right
      m.routes = {{4, "cutoff", depth}};
      rig.tile.setModel(m);
      rig.script.step();
      // The frame was drawn at kTile's size. Only the rectangle is swapped now, so the geometry
      // calls below answer for the size under test, including the tile just 40 px high.
      rig.tile.rect = r;
      const ImVec2 at = rig.tile.handlePos(rig.tile.routes[0]);
      const float dot = 3.0f;
      EXPECT_TRUE(ui::contains(r, at.x - dot, at.y - dot) && ui::contains(r, at.x + dot, at.y + dot));
      EXPECT_TRUE(ui::contains(r, rig.tile.bodyRect().x, rig.tile.baselineY())) << "the ramp's soft end";
      // A handle at depth 1 may come near the mode pill, and the hit test must still name the
      // handle, or that route could no longer be grabbed.
      EXPECT_EQ(rig.tile.hitTest(at).kind, VelocityTile::RouteHandle);
    }
  }
}

// Three parameters are routable, so the submenu offers three less those already routed: 3, 2 and 0
// in the cases. With none left the entry remains but is disabled. A sampler sound adds three more
// items to the menu.
TEST(VelocityTile, RightClickMenusOfferWhatIsNotRoutedYet) {
  struct Case {
    std::uint8_t sampler;
    std::vector<VelocityTile::Route> routes;
    std::size_t items;
    std::size_t offered;
  };
  const Case cases[] = {
      {0, {}, 1, 3},
      {0, {{4, "cutoff", 0.5f}}, 1, 2},
      {1, {{2, "tune", 0.1f}, {4, "cutoff", 0.5f}, {9, "level", 0.2f}}, 4, 0},
  };
  for (const Case& c : cases) {
    TileRig rig;
    VelocityModel m = TileRig::samplerModel();
    m.sampler = c.sampler;
    m.layerCount = c.sampler ? 3 : 0;
    m.routes = c.routes;
    rig.tile.setModel(m);
    rig.tile.openContextMenu({});
    ASSERT_EQ(rig.tile.addMenu.size(), c.items);
    EXPECT_EQ(rig.tile.addMenu[0].label, "Add velocity route");
    EXPECT_EQ(rig.tile.addMenu[0].children.size(), c.offered);
    EXPECT_EQ(rig.tile.addMenu[0].enabled, c.offered > 0);
  }
}

TEST(VelocityTile, PictureOfFourZonesAndTwoRoutes) {
  ui::testing::TestWindow window(600, 300);
  if (!window.error().empty()) GTEST_SKIP() << window.error();
  VelocityTile tile;
  VelocityModel m = TileRig::samplerModel();
  m.layerCount = 4;
  m.zoneTop = {30, 64, 100, 127};
  m.zoneSlot = {0, 1, 2, 4};
  tile.setModel(m);
  ui::testing::FramePixels frame;
  // Each pass overwrites `frame`, so the picture saved is the third one, after the tile has had
  // two frames to settle.
  for (int i = 0; i < 3; ++i) frame = window.render([&](ImDrawList*) { drawTile(tile, ui::Rect{40, 40, 520, 200}); });
  ASSERT_TRUE(ui::testing::saveScreenshot(frame, "velocity_tile"));
}

// --- In the program: a route typed below the baseline stays within reach ---

using testing::EditorHarness;

// The first route's handle, where the tile drew it, on a whole pixel.
ImVec2 firstRouteHandle(EditorHarness& e) {
  const VelocityTile& v = testing::page(e).velocity;
  // Without a route the point lies off the window, so a click meant for the handle hits nothing.
  return v.routes.empty() ? ImVec2(-100, -100) : testing::pixel(v.handlePos(v.routes[0]));
}

// Its handle, with the dot around it, and the ramp's soft end inside the tile.
bool routeInsideTile(EditorHarness& e) {
  const VelocityTile& v = testing::page(e).velocity;
  if (v.routes.empty()) return false;
  const float dot = 3.0f * e.lastFrame.scale;
  const ImVec2 at = v.handlePos(v.routes[0]);
  return ui::contains(v.rect, at.x - dot, at.y - dot) && ui::contains(v.rect, at.x + dot, at.y + dot) &&
         ui::contains(v.rect, v.bodyRect().x, v.baselineY());
}

TEST(VelocityTileWindow, ARouteTypedBelowTheBaselineIsDraggedBackAndRemoved) {
  if (!testing::haveDisplay()) GTEST_SKIP() << "no display: run the tests through the test command";
  EditorHarness h({});
  h.host().running.store(0);
  const tm::Sound& sound = h.host().project.part.sounds[0];
  h.wait(3).then([](EditorHarness& e) {
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::VelocityRoute;
    cmd.index = static_cast<std::uint32_t>(tm::paramIndexById(tm::MachineKind::Drum, "res_decay"));
    cmd.value = 0.5f;
    e.view().applyEdit(cmd);
    e.view().benchController().refresh();
  });
  struct Typed {
    const char* text;
    float depth = 0.0f;
    bool inside = false;
  };
  // Typed numbers are percent: -50 must store -0.5. The list ends at -100 again so that the
  // screenshot and the drag below start from the bottom. The lambdas keep references to these
  // elements, so the vector must not grow before h.run() returns.
  std::vector<Typed> typed = {{"-100"}, {"-50"}, {"100"}, {"-100"}};
  for (Typed& t : typed) {
    h.pause(0.5).click(firstRouteHandle, SDL_BUTTON_RIGHT).chooseMenuEntry("Type a value...");
    h.type(t.text).chord(SDL_SCANCODE_RETURN, 0).wait(3).then([&t, &sound](EditorHarness& e) {
      // 99 lies outside -1..1 and marks a sound that doesn't have exactly one route, so the
      // comparisons after the run fail instead of reading a stale depth.
      t.depth = sound.velDestCount == 1 ? sound.velDests[0].depth : 99.0f;
      t.inside = routeInsideTile(e);
    });
  }
  h.shoot("velocity_route_at_minus_100");
  // From the bottom, dragged up a quarter of the tile: back above -1.
  float dragged = 99.0f;
  h.pause(0.5).drag(firstRouteHandle, 0, -10, 5).wait(2).then([&](EditorHarness&) {
    dragged = sound.velDestCount == 1 ? sound.velDests[0].depth : 99.0f;
  });
  // Starts at -1 so that a removal step that never ran can't pass for a count of 0.
  int routesAfterRemoval = -1;
  h.pause(0.5).click(firstRouteHandle, SDL_BUTTON_RIGHT).chooseMenuEntry("Remove this route").wait(2).then(
      [&](EditorHarness&) { routesAfterRemoval = sound.velDestCount; });
  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(h.finished());
  const float expected[] = {-1.0f, -0.5f, 1.0f, -1.0f};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    EXPECT_FLOAT_EQ(typed[i].depth, expected[i]) << typed[i].text;
    EXPECT_TRUE(typed[i].inside) << typed[i].text;
  }
  EXPECT_GT(dragged, -1.0f);
  EXPECT_LT(dragged, 0.0f);
  EXPECT_EQ(routesAfterRemoval, 0);
}

}  // namespace
}  // namespace tavi
