#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "editor/common/number_entry.h"
#include "ui/rect.h"
#include "ui/widgets/curve_preview.h"

namespace tavi {

// The drive socket on the arrow from the body to THE DRUM: the transfer curve
// of the drum's distortion in a small tile. Dragged up and down it sets the
// drive (bias with alt, fold with shift); dragged sideways it moves between
// "in the body" (the left end) and "after the mix" (the right end). Every
// release auditions. It captures `this` in its entry: never copied or moved.
class DistBlock {
 public:
  DistBlock();
  DistBlock(const DistBlock&) = delete;
  DistBlock& operator=(const DistBlock&) = delete;

  /// One frame of the block in r (40 px high, centred on the arrow).
  void draw(const ui::Rect& r);
  /// Rebuilds the transfer curve when drive, bias or fold changed since it was built.
  void rebuildCurve();
  /// The typed drive (id 0), bias (1) or fold (2) in percent, reported as 0..1.
  void commitEntry(int id, float value);
  /// The tile as it is placed for the frame rectangle r.
  ui::Rect tileRect(const ui::Rect& r) const;

  std::function<void(float)> onDriveChanged;
  std::function<void(float)> onBiasChanged;
  std::function<void(float)> onFoldChanged;
  std::function<void(int)> onPositionChanged;  // 0 in the body, 1 after the mix
  std::function<void()> onHear;

  float drive = 0.0f;
  float bias = 0.0f;
  float fold = 0.0f;
  std::uint32_t position = 0;
  float socketLeft = 0.0f;  // the arrow's ends, set before each draw
  float socketRight = 0.0f;
  float pressSocket = 0.0f;  // the socket's end at the press
  float startDrive = 0.0f;
  float startBias = 0.0f;
  float startFold = 0.0f;
  bool pressed = false;
  ui::Rect rect;
  ui::CurvePreview curve;
  float cachedDrive = 0.0f;
  float cachedBias = 0.0f;
  float cachedFold = 0.0f;
  bool cached = false;
  std::string tooltip;
  NumberEntry entry;
};

}  // namespace tavi
