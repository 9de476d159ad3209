#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>

#include "editor/common/number_entry.h"
#include "ui/rect.h"

namespace tavi {

// AMP: the chain's own attack-hold-decay envelope over a logarithmic time
// axis; attack and decay in seconds or, synced, in tempo divisions.
class AmpTile {
 public:
  AmpTile();
  // The entry's commit handler points at this tile.
  AmpTile(const AmpTile&) = delete;
  AmpTile& operator=(const AmpTile&) = delete;

  /// One frame of the tile in r.
  void draw(const ui::Rect& r);
  /// A typed time in milliseconds for the value `which` (0 attack, 1 hold, other decay).
  void commitEntry(int which, float typed);
  /// Sets attack (0), hold (1) or decay (other) from a time in seconds: a
  /// synced attack or decay takes the nearest division, the rest are clamped.
  void commitTime(int which, float seconds);
  /// Effective attack and decay: the division's length when synced.
  float effectiveAttack() const;
  float effectiveDecay() const;

  /// Position 0..1 of a time on the tile's axis (0 s .. 28 s, logarithmic), and back.
  static float axisOf(float seconds);
  static float timeOf(float u);
  /// Where handle k (0 attack, 1 hold, 2 decay) sits in the rect of the last draw.
  ImVec2 handleAt(int k) const;
  /// The seconds / tempo pill in the rect of the last draw.
  ui::Rect syncPill() const;

  std::function<void(float)> onAttackChanged;
  std::function<void(float)> onHoldChanged;
  std::function<void(float)> onDecayChanged;
  std::function<void(bool)> onSyncChanged;
  std::function<void(int)> onAttackDivisionChanged;
  std::function<void(int)> onDecayDivisionChanged;
  std::function<void()> onHear;

  // Neutral: fully open.
  float attack = 0.0f;
  float hold = 2.0f;
  float decay = 8.0f;
  bool sync = false;
  std::int32_t attackDivision = 2;
  std::int32_t decayDivision = 5;
  double bpm = 120.0;

  std::int32_t dragTarget = -1;
  bool held = false;  // the button is down on the tile, as of its last draw
  // Where the grabbed corner stood across the plot at the press.
  float grabbedX = 0.0f;
  std::int32_t hovered = -1;

  ui::Rect rect;
  std::string tooltip;
  NumberEntry entry;
};

}  // namespace tavi
