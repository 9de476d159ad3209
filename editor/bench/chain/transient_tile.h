#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/number_entry.h"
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
  /// The amount of handle k (0 strike, 1 body) that puts the shaped curve at
  /// height v (0 plot bottom .. 1 top) at the handle's point, clamped to
  /// -1..1; NaN where the hit or the amount's response is nil there.
  float amountForLevel(int k, float v) const;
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
  std::int32_t hovered = -1;

  ui::Rect rect;
  std::string tooltip;
  NumberEntry entry;

 private:
  float gainAt(int n, float strikeAmount, float bodyAmount) const;
  ImVec2 pointAt(int n, float strikeAmount, float bodyAmount) const;
};

}  // namespace tavi
