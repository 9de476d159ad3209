// The chain row's tiles in the program's window: every stage shown, values
// and callbacks set by the test; callbacks that change a pill's value write
// it back the way a refresh does.
#include <gtest/gtest.h>

#include "editor/bench/chain/stage_tile.h"
#include "tests/editor/bench/bench_window.h"

namespace tavi {
namespace {

using testing::EditorHarness;
using testing::page;

ChainView& chain(EditorHarness& h) { return page(h).chain; }

void showAllStages(EditorHarness& h) {
  chain(h).present.fill(true);
  page(h).showDrawer = false;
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
  float strike = 0.0f, body = 0.0f;
  int heard = 0;
  t.onStrikeChanged = [&](float v) { strike = v; };
  t.onBodyChanged = [&](float v) { body = v; };
  t.onHear = [&] { ++heard; };
  // Well past the plot's top for the strike, past its bottom for the body.
  h.wait(3).drag(handleOf(&ChainView::transient, 0), 0, -60, 6);
  h.drag(handleOf(&ChainView::transient, 1), 0, 60, 6);
  EXPECT_EQ(h.run(), 0);
  ASSERT_TRUE(h.finished());
  EXPECT_EQ(strike, 1.0f);
  EXPECT_EQ(body, -1.0f);
  EXPECT_EQ(heard, 2) << "each release auditions";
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

}  // namespace
}  // namespace tavi
