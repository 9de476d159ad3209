#pragma once

// What the chain row's five stage tiles share: the plot area under the title,
// the one interaction over the whole tile, handles hit by distance, handle
// discs and the readout row.
#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "ui/rect.h"
#include "ui/widgets/handle_spread.h"
#include "ui/widgets/interaction.h"

namespace tavi::stagetile {

// One draggable point of a tile's picture; hidden handles are never hit.
struct Handle {
  ImVec2 at{};
  bool shown = true;
};

/// The tile less its title strip (min(11 s, height)), 5 s on the sides and
/// 3 s above and below; sizes not below 0.
ui::Rect plotArea(const ui::Rect& tile);
/// The stage name in Caption, label grey, left-aligned in r.
void drawTitle(ImDrawList* dl, const ui::Rect& r, std::string_view name);
/// The title rect of most tiles: 4 s in from the left, 11 s high.
ui::Rect titleRect(const ui::Rect& tile);
/// The nearest shown handle within `radius` pixels of p (strictly nearer
/// replaces, so a tie keeps the earlier handle); -1 when none.
int nearestHandle(std::span<const Handle> handles, ImVec2 p, float radius);
/// The handle a press at p takes: the nearest within `radius`, but on one of
/// the tile's pills only one whose drawn disc holds p, so the pill keeps the
/// rest of its box.
int handleOver(std::span<const Handle> handles, ImVec2 p, float radius, std::span<const ui::Rect> pills);
/// Moves shown handles that lie on one another apart along `axis` (across
/// what their drag reads), inside the plot, so each shows and takes its own
/// press; earlier handles keep their place.
void spreadHandles(std::span<Handle> handles, ui::SpreadAxis axis, const ui::Rect& plot);
/// Notes each shown handle, named from `names`, to the record of press
/// targets while a test keeps one.
void notePressHandles(const void* owner, const char* view, std::span<const Handle> handles,
                      std::span<const char* const> names, float radius, const ui::Rect& plot);
/// Shown handles as discs: the hovered one larger and accent green, the others cream.
void drawHandleDiscs(ImDrawList* dl, std::span<const Handle> handles, int hovered);
/// Text right-aligned in the top 11 s of the plot, Caption, bright.
void drawReadout(ImDrawList* dl, const ui::Rect& plot, std::string_view text);
/// The tile's one interaction: a box over the tile, no axis lock; `cursor`
/// is the ImGui cursor while `overHandle` says the pointer is on a handle,
/// the arrow elsewhere. `held` keeps whether the button is down on the tile,
/// which the chain view reads to keep the tile in its place until the release.
ui::Interaction interactTile(const char* id, const ui::Rect& tile, const std::string& tooltip, int cursor,
                             const std::function<bool(ImVec2)>& overHandle, bool& held);
/// The handle painted as hovered: the one being dragged, else the one under
/// the pointer (as handleOver finds it) while the tile is hovered, else -1.
int hoveredHandle(const ui::Interaction& in, int dragTarget, std::span<const Handle> handles, ImVec2 mouse,
                  float radius, std::span<const ui::Rect> pills = {});
/// On the release of a drag that had a target: clears it and auditions.
void endDrag(const ui::Interaction& in, std::int32_t& dragTarget, const std::function<void()>& onHear);
/// A press as a pill sees it: the second click of a double-click counts too,
/// so two quick clicks step a pill twice. Only a plain press starts a drag.
inline bool pillPress(const ui::Interaction& in) { return in.pressed || in.doubleClicked; }
/// A value dragged by the pointer's travel along one axis: `perPixel` of it
/// for each pixel from the value it had at the press, within lo..hi. While
/// the pointer is level with the press it is the press value itself, so a
/// move along the other axis leaves it exactly as it was.
inline float byTravel(float atPress, float travel, float perPixel, float lo, float hi) {
  return travel == 0.0f ? atPress : std::clamp(atPress + travel * perPixel, lo, hi);
}
/// The x in [lo, hi] where `above` turns true, found by 24 halvings, the
/// middle of the last interval: `above(m)` tells that x lies at or below m.
template <class Above>
float bisect(float lo, float hi, const Above& above) {
  for (int i = 0; i < 24; ++i) {
    const float m = 0.5f * (lo + hi);
    if (above(m)) hi = m;
    else lo = m;
  }
  return 0.5f * (lo + hi);
}
/// Stores v in `value`; whether that changed it, and so is news to report.
inline bool store(float& value, float v) {
  if (v == value) return false;
  value = v;
  return true;
}
/// Whether p lies in r, left and top edges included, right and bottom excluded.
inline bool contains(const ui::Rect& r, ImVec2 p) { return ui::contains(r, p.x, p.y); }

}  // namespace tavi::stagetile
