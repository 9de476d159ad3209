#include "editor/bench/chain/velocity_tile.h"

#include <gtest/gtest.h>

#include <vector>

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
  ImGui::PushID(&tile);
  tile.rect = r;
  tile.handleInput();
  tile.draw();
  tile.drawPopups();
  tile.entry.draw();
  ImGui::PopID();
}

// A tile with recording callbacks, drawn every frame of a script.
struct TileRig {
  TileRig() {
    tile.onRouteChanged = [this](int p, float d) { routeCalls.push_back({p, d}); };
    tile.onZoneVelMax = [this](int z, int v) { velMaxCalls.push_back({z, v}); };
    tile.onZoneSlot = [this](int z, int s) { slotCalls.push_back({z, s}); };
    tile.onLayersChanged = [this](int c, int m) { layerCalls.push_back({c, m}); };
  }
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
  WidgetScript script{[this] { drawTile(tile, kTile); }};
};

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
  rig.tile.setModel(TileRig::samplerModel());
  rig.script.steps(30);  // not a double-click
  rig.script.drag(divider, y, -380, 0, 8);
  EXPECT_EQ(rig.velMaxCalls.back(), (std::pair<int, int>{0, 1})) << "never below velocity 1";
}

TEST(VelocityTile, RouteHandlesGiveDepthsHeldByTheirParameter) {
  TileRig rig;
  rig.tile.setModel(TileRig::samplerModel());
  rig.script.step();
  const ui::Rect b = rig.tile.bodyRect();
  const float x = b.x + b.w, y = b.y + b.h - b.h * 0.5f;  // the cutoff route at 0.5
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
    rig.tile.layerMode = rig.layerCalls.back().second;
  }
  EXPECT_EQ(rig.layerCalls[0], (std::pair<int, int>{3, 1}));
  EXPECT_EQ(rig.layerCalls[1], (std::pair<int, int>{3, 2}));
  EXPECT_EQ(rig.layerCalls[2], (std::pair<int, int>{3, 0}));

  // The middle zone plays slot 2.
  rig.script.click(b.x + b.w * 64.0f / 127.0f, b.y + b.h * 0.7f);
  EXPECT_EQ(rig.tile.popupZone, 1);
  ASSERT_EQ(rig.tile.zoneMenu.size(), 6u);
  for (std::size_t i = 0; i < rig.tile.zoneMenu.size(); ++i) EXPECT_EQ(rig.tile.zoneMenu[i].checked, i == 2);
  EXPECT_EQ(rig.tile.zoneMenu[3].label, "slot 3##3") << "a slot without a name";
}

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
  for (int i = 0; i < 3; ++i) frame = window.render([&](ImDrawList*) { drawTile(tile, ui::Rect{40, 40, 520, 200}); });
  ASSERT_TRUE(ui::testing::saveScreenshot(frame, "velocity_tile"));
}

}  // namespace
}  // namespace tavi
