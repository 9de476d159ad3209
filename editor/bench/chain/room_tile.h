#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>

#include "editor/common/number_entry.h"
#include "ui/rect.h"

namespace tavi {

// ROOM: the space reverb drawn as its decay tail; size is where the tail
// ends, mix where it starts, damp how it droops half-way.
class RoomTile {
 public:
  RoomTile();
  // The entry's commit handler points at this tile.
  RoomTile(const RoomTile&) = delete;
  RoomTile& operator=(const RoomTile&) = delete;

  /// One frame of the tile in r.
  void draw(const ui::Rect& r);
  /// A typed percent: id 0 size, 1 mix, any other damp.
  void commitEntry(int id, float typed);

  // The reverb as the voice chain runs it.
  /// Mean loop period in seconds; 0 or less when there is no room.
  double period(float roomSize) const;
  /// Loop feedback.
  static double feedback(float roomSize, float roomDamp);
  /// Time in seconds for the tail to fall to 5 %; 0 without a room.
  double tailLength(float roomSize, float roomDamp) const;
  /// Tail level at t seconds.
  double level(double t, float roomSize, float roomDamp) const;
  /// Position 0..1 of a time on the tile's axis (up to the longest tail), and back.
  double axisOf(double t) const;
  double timeOf(double u) const;
  /// The size whose tail, at `roomDamp`, ends at x on the plot, clamped to
  /// the shortest and the longest tail.
  float sizeEndingAt(float x, float roomDamp, const ui::Rect& plot) const;
  /// Where handle k (0 size, 1 mix, 2 damp) sits in the rect of the last draw.
  ImVec2 handleAt(int k) const;

  std::function<void(float)> onSizeChanged;
  std::function<void(float)> onMixChanged;
  std::function<void(float)> onDampChanged;
  std::function<void()> onHear;

  float size = 0.35f;
  float mix = 0.0f;
  float damp = 0.5f;
  double sampleRate = 44100.0;

  std::int32_t hovered = -1;
  std::int32_t dragTarget = -1;
  bool held = false;  // the button is down on the tile, as of its last draw
  // The dragged value and its handle's place as they were at the press; the
  // drag moves them by the pointer's travel.
  float grabbed = 0.0f;
  ImVec2 grabbedAt{};

  ui::Rect rect;
  std::string tooltip;
  NumberEntry entry;

 private:
  void dragStep(ImVec2 travel, const ui::Rect& plot);
};

}  // namespace tavi
