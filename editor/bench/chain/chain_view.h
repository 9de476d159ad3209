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
  /// Whether any stage is shown.
  bool anyPresent() const;

  std::function<void(tm::chainstage::Stage)> onAddStage;

  RoomTile room;
  TransientTile transient;
  AmpTile amp;
  DriveTile drive;
  FilterTile filter;

  std::array<bool, tm::chainstage::count> present{};  // by stage
  std::vector<ui::MenuItem> addMenu;
  std::string addTip;
  ui::Rect rect;

 private:
  void drawAddTile(const ui::Rect& a);
};

}  // namespace tavi
