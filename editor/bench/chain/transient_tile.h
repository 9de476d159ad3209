#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/common/number_entry.h"
#include "ui/rect.h"

namespace tavi {

// TRANSIENT: the transient shaper's strike and body amounts, drawn as the
// shape they impose on a model drum hit and dragged at the two points where
// each amount acts most.
class TransientTile {
 public:
  static constexpr int kPoints = 160;

  TransientTile();
  // The entry's commit handler points at this tile.
  TransientTile(const TransientTile&) = delete;
  TransientTile& operator=(const TransientTile&) = delete;

  /// One frame of the tile in r.
  void draw(const ui::Rect& r);
  /// A typed percent: id 0 the strike, any other the body.
  void commitEntry(int id, float typed);
  /// How much of handle k's amount (0 strike, 1 body) one plot height of
  /// travel moves: the strike follows the pointer on the drawn curve; the
  /// body's point lies where the model hit has all but died away, so it
  /// spans its whole range over the plot's height instead. 0 where the strike
  /// has no grip on the curve.
  float amountPerHeight(int k) const;
  /// Where handle k (0 strike, 1 body) sits on the shaped curve in the rect of the last draw.
  ImVec2 handleAt(int k) const;

  std::function<void(float)> onStrikeChanged;
  std::function<void(float)> onBodyChanged;
  std::function<void()> onHear;

  // The model hit and how each amount scales it over time, built once.
  std::vector<float> shape, strikeResponse, bodyResponse;
  std::int32_t strikePeak = 0;
  std::int32_t bodyPeak = 0;

  float strike = 0.0f;
  float body = 0.0f;

  std::int32_t dragTarget = -1;
  bool held = false;  // the button is down on the tile, as of its last draw
  std::int32_t hovered = -1;
  // The dragged amount as it was at the press; the drag moves it by the travel.
  float grabbed = 0.0f;

  ui::Rect rect;
  std::string tooltip;
  NumberEntry entry;

 private:
  float gainAt(int n, float strikeAmount, float bodyAmount) const;
  ImVec2 pointAt(int n, float strikeAmount, float bodyAmount) const;
};

}  // namespace tavi
