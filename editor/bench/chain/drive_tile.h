#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/common/number_entry.h"
#include "ui/rect.h"

namespace tavi {

// DRIVE: the drive amount and curve as a transfer curve, beside the bit
// crush and sample-rate reduction drawn as a crushed sine.
class DriveTile {
 public:
  DriveTile();
  // The entry's commit handler points at this tile.
  DriveTile(const DriveTile&) = delete;
  DriveTile& operator=(const DriveTile&) = delete;

  /// One frame of the tile in r.
  void draw(const ui::Rect& r);
  /// A typed value: id 0 the drive, 1 the crush in bits, any other the rate in percent.
  void commitEntry(int id, float typed);
  /// Drive clamped to 1..16, stored and reported.
  void commitDrive(float v);
  /// Crush bits clamped to 1..16, stored and reported.
  void commitCrush(float v);
  /// What a point hits: 0 the curve box (drive), 1 the crush box (2, the
  /// rate, with shift), -1 neither. Boxes are those of the last draw.
  int hitTest(float x, float y, bool shift) const;
  /// The shape pill at the curve box's foot.
  ui::Rect shapePill() const;

  std::function<void(float)> onDriveChanged;
  std::function<void(float)> onCrushChanged;
  std::function<void(float)> onRateChanged;
  std::function<void(int)> onShapeChanged;
  std::function<void()> onHear;

  float drive = 1.0f;
  float crush = 16.0f;  // bits
  float rate = 0.0f;
  std::int32_t shape = 0;  // 0 cubic, 1 tanh, 2 fold

  std::int32_t dragTarget = -1;
  bool held = false;  // the button is down on the tile, as of its last draw
  float dragStart = 0.0f;

  ui::Rect rect, curveBox, crushBox;
  std::string tooltip;
  NumberEntry entry;

 private:
  void setRate(float v);
  float targetValue(int target) const;
};

}  // namespace tavi
