#pragma once

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "editor/common/number_entry.h"
#include "ui/rect.h"

namespace tavi {

// FILTER: the magnitude response the chain's two filters make together; each
// active filter has a corner to drag (cutoff sideways, resonance up) and a
// pill that cycles its type.
class FilterTile {
 public:
  // A cutoff at or above this bypasses a filter.
  static constexpr float kOffHz = 19999.0f;

  struct Filter {
    float cutoff = 20000.0f;  // Hz
    float resonance = 0.0f;   // 0..1
    std::uint32_t type = 0;   // 0 low-pass, 1 high-pass, 2 band-pass
  };

  FilterTile();
  // The entry's commit handler points at this tile.
  FilterTile(const FilterTile&) = delete;
  FilterTile& operator=(const FilterTile&) = delete;

  /// One frame of the tile in r.
  void draw(const ui::Rect& r);
  /// A typed cutoff in Hz for filter 0 or 1; other ids do nothing.
  void commitEntry(int id, float typed);
  bool active(int k) const { return filters[k].cutoff < kOffHz; }
  /// The two filters' combined magnitude at f Hz (1 = 0 dB).
  double magnitude(double f) const;
  /// One filter's magnitude at f Hz, whether or not it is active.
  double response(const Filter& flt, double f) const;
  /// Q of a resonance: 0.5 .. 9.5.
  static double qOf(float resonance);
  /// Filter k's corner and type pill in the rect of the last draw. Two
  /// corners at one cutoff lie on one another: the second shows a step
  /// below or above its place on the curve and takes its own press.
  ImVec2 handleAt(int k) const;
  /// Where filter k's values put its corner: on the curve at its cutoff.
  ImVec2 valuePoint(int k) const;
  ui::Rect typePill(int k) const;

  std::function<void(int filter, float hz)> onCutoffChanged;
  std::function<void(int filter, float resonance)> onResonanceChanged;
  std::function<void(int filter, int type)> onTypeChanged;
  std::function<void()> onHear;

  std::array<Filter, 2> filters;
  double sampleRate = 48000.0;

  std::int32_t dragTarget = -1;
  bool held = false;  // the button is down on the tile, as of its last draw
  std::int32_t hovered = -1;
  // The grabbed filter as it was at the press, and the other filter's
  // magnitude at its cutoff then: the drag moves it from there by the
  // pointer's travel, so a corner shown aside, or pressed a pixel off, moves
  // from its values, not by the step.
  Filter grabbed;
  double grabbedOther = 1.0;

  ui::Rect rect;
  std::string tooltip;
  NumberEntry entry;
};

}  // namespace tavi
