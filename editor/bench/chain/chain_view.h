#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "editor/bench/chain/amp_tile.h"
#include "editor/bench/chain/chain_stage.h"
#include "editor/bench/chain/drive_tile.h"
#include "editor/bench/chain/filter_tile.h"
#include "editor/bench/chain/room_tile.h"
#include "editor/bench/chain/transient_tile.h"
#include "ui/popups/menus.h"
#include "ui/rect.h"

namespace tavi {

// The voice chain every sound runs through: one tile per stage that is doing
// something, in chain order, and a small ADD A STAGE tile offering the rest.
class ChainView {
 public:
  /// One frame of the row in r.
  void draw(const ui::Rect& r);
  /// Whether stage i's tile shows: the stage is doing something, or the
  /// hand is on its tile (a drag held, its type-a-value box open), which
  /// stays in its place until the release whatever values it passes.
  bool shows(int stage) const;
  /// Whether any stage's tile shows.
  bool anyShown() const;

  std::function<void(tm::chainstage::Stage)> onAddStage;

  RoomTile room;
  TransientTile transient;
  AmpTile amp;
  DriveTile drive;
  FilterTile filter;

  std::array<bool, tm::chainstage::count> present{};  // by stage: its values differ from neutral
  std::vector<ui::MenuItem> addMenu;
  std::string addTip;
  ui::Rect rect;

 private:
  void drawAddTile(const ui::Rect& a);
  bool inHand(int stage) const;
};

}  // namespace tavi
