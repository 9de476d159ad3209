#include "editor/bench/chain/room_tile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "editor/bench/chain/stage_tile.h"
#include "editor/common/bench_colours.h"
#include "engine/dsp/chain/space_room.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"

namespace tavi {
namespace {

constexpr float kSwitchOnMix = 0.35f;  // what a click gives a silent room
constexpr double kTailFloor = 0.05;    // a tail ends when it has fallen to 5 %
constexpr float kRoomCatchRadius = 13.0f;
constexpr float kMinPlot = 4.0f;
constexpr int kTailPoints = 41;

constexpr float kDimCard = 0.55f;  // a silent room's card keeps this share of its alpha
constexpr std::uint32_t kLiveOutline = 0xB38DC63F;

constexpr const char* kRoomTooltip =
    "ROOM - the space this drum sits in, drawn as its decay tail.\n"
    "drag a handle: size (length), mix (height), damp (droop)  /  right-click: type";
constexpr const char* kRoomNames[3] = {"size", "mix", "damp"};

}  // namespace

RoomTile::RoomTile() : tooltip(kRoomTooltip) {
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

void RoomTile::commitEntry(int id, float typed) {
  const float v = std::clamp(typed / 100.0f, 0.0f, 1.0f);
  if (id == 0) {
    size = v;
    if (onSizeChanged) onSizeChanged(v);
  } else if (id == 1) {
    mix = v;
    if (onMixChanged) onMixChanged(v);
  } else {
    damp = v;
    if (onDampChanged) onDampChanged(v);
  }
}

double RoomTile::period(float roomSize) const { return tm::spaceDecaySeconds(roomSize, sampleRate); }

double RoomTile::feedback(float roomSize, float roomDamp) {
  return std::clamp((0.38 * std::clamp(roomSize, 0.0f, 1.0f) + 0.55) * (1.0 - 0.55 * std::clamp(roomDamp, 0.0f, 0.95f)),
                    0.0, 0.999);
}

double RoomTile::tailLength(float roomSize, float roomDamp) const {
  const double p = period(roomSize), g = feedback(roomSize, roomDamp);
  if (p <= 0.0 || g <= 0.0) return 0.0;
  return std::log(kTailFloor) * p / std::log(g);
}

double RoomTile::level(double t, float roomSize, float roomDamp) const {
  if (t <= 0.0) return 1.0;
  const double p = period(roomSize);
  if (p <= 0.0) return 0.0;
  return std::pow(feedback(roomSize, roomDamp), t / p);
}

// Without a room (no sample rate) the axis has no length: everything sits at
// its start instead of dividing by a zero period.
double RoomTile::axisOf(double t) const {
  const double p0 = period(0.0f), longest = tailLength(1.0f, 0.0f);
  if (p0 <= 0.0 || longest <= 0.0) return 0.0;
  return std::clamp(std::log1p(std::max(t, 0.0) / p0) / std::log1p(longest / p0), 0.0, 1.0);
}

double RoomTile::timeOf(double u) const {
  const double p0 = period(0.0f), longest = tailLength(1.0f, 0.0f);
  if (p0 <= 0.0 || longest <= 0.0) return 0.0;
  return (std::exp(std::log1p(longest / p0) * std::clamp(u, 0.0, 1.0)) - 1.0) * p0;
}

float RoomTile::sizeEndingAt(float x, float roomDamp, const ui::Rect& plot) const {
  const double t = std::clamp(timeOf((x - plot.x) / plot.w), tailLength(0.0f, 1.0f), tailLength(1.0f, 0.0f));
  return stagetile::bisect(0.0f, 1.0f, [&](float m) { return t <= tailLength(m, roomDamp); });
}

// Each handle moves from where it was at the press by the pointer's travel
// along the one axis it reads, so a press a pixel off its centre, or a move
// along the other axis, changes nothing. Size and mix follow the pointer on
// the picture; damp's handle sits where the tail's droop is small on screen,
// so it spans its whole range over the plot's height instead: down droops.
void RoomTile::dragStep(ImVec2 travel, const ui::Rect& plot) {
  const float s = ui::currentScale();
  if (plot.w < kMinPlot * s || plot.h < kMinPlot * s) return;
  if (dragTarget == 0) {
    const float v = travel.x == 0.0f ? grabbed : sizeEndingAt(grabbedAt.x + travel.x, damp, plot);
    if (stagetile::store(size, v) && onSizeChanged) onSizeChanged(v);
  } else if (dragTarget == 1) {
    const float v = stagetile::byTravel(grabbed, travel.y, -1.0f / plot.h, 0.0f, 1.0f);
    if (stagetile::store(mix, v) && onMixChanged) onMixChanged(v);
  } else if (dragTarget == 2) {
    const float v = stagetile::byTravel(grabbed, travel.y, 1.0f / plot.h, 0.0f, 1.0f);
    if (stagetile::store(damp, v) && onDampChanged) onDampChanged(v);
  }
}

ImVec2 RoomTile::handleAt(int k) const {
  const ui::Rect p = stagetile::plotArea(rect);
  const float bottom = p.y + p.h;
  const double end = axisOf(tailLength(size, damp));
  if (k == 0) return ImVec2(p.x + p.w * static_cast<float>(end), bottom);
  if (k == 1) return ImVec2(p.x, bottom - p.h * mix);
  const double middle = end / 2.0;
  return ImVec2(p.x + p.w * static_cast<float>(middle),
                bottom - p.h * mix * static_cast<float>(level(timeOf(middle), size, damp)));
}

void RoomTile::draw(const ui::Rect& r) {
  rect = r;
  ImGui::PushID(this);
  const float s = ui::currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Rect p = stagetile::plotArea(r);
  const float bottom = p.y + p.h;
  const auto handles = [&] {
    return std::array<stagetile::Handle, 3>{stagetile::Handle{handleAt(0)}, stagetile::Handle{handleAt(1)},
                                            stagetile::Handle{handleAt(2)}};
  };
  // Handles answer only while the room is heard and the pointer is on the tile.
  const auto handleAt = [&](ImVec2 at) {
    if (!(mix > 0.0f) || !stagetile::contains(r, at)) return -1;
    return stagetile::nearestHandle(handles(), at, kRoomCatchRadius * s);
  };

  if (mix > 0.0f) stagetile::notePressHandles(this, "room", handles(), kRoomNames, kRoomCatchRadius * s, p);

  // Input.
  const ui::Interaction in = stagetile::interactTile(
      "room", r, tooltip, ImGuiMouseCursor_Hand, [&](ImVec2 at) { return handleAt(at) >= 0; }, held);
  const ImVec2 mouse = in.pointer;
  if (!in.held) hovered = in.hovered ? handleAt(mouse) : -1;
  if (in.rightClicked) {
    const int k = handleAt(mouse);
    if (k >= 0) {
      const ImVec2 h = handles()[k].at;
      const float value = k == 0 ? size : k == 1 ? mix : damp;
      entry.open(h.x, h.y, {k, value * 100.0f, 0.0f, 100.0f, kRoomNames[k], "%"});
    }
  }
  if (in.pressed) {
    dragTarget = -1;
    if (!(mix > 0.0f)) {
      mix = kSwitchOnMix;
      if (onMixChanged) onMixChanged(kSwitchOnMix);
      if (onHear) onHear();
    } else {
      // A press grabs the handle under it and changes nothing, so a click
      // leaves the room as it was.
      dragTarget = handleAt(in.pressPos);
      if (dragTarget >= 0) {
        grabbed = dragTarget == 0 ? size : dragTarget == 1 ? mix : damp;
        grabbedAt = handles()[dragTarget].at;
      }
    }
  }
  if (dragTarget >= 0 && ui::dragMoved(in)) dragStep(in.totalDelta, p);
  stagetile::endDrag(in, dragTarget, onHear);

  // Picture: the only tile with a card of its own.
  const bool live = mix > 0.0f;
  ui::fillRect(dl, r, live ? bench::kPanelBody : bench::withAlphaByte(bench::kPanelBody, kDimCard * 179.0f), 4.0f);
  const ui::Rect edge{r.x + 0.5f * s, r.y + 0.5f * s, std::max(r.w - s, 0.0f), std::max(r.h - s, 0.0f)};
  ui::strokeRect(dl, edge, hovered >= 0 ? bench::kLightGreen : live ? kLiveOutline : bench::kOutline, 4.0f, 1.0f);
  stagetile::drawTitle(dl, ui::Rect{r.x + 5 * s, r.y, std::max(r.w - 5 * s, 0.0f), 11 * s}, "ROOM");
  if (p.w >= kMinPlot * s && p.h >= kMinPlot * s) {
    std::array<ImVec2, kTailPoints + 3> outline;
    outline[0] = ImVec2(p.x, bottom);
    for (int i = 0; i < kTailPoints; ++i) {
      const double u = static_cast<double>(i) / (kTailPoints - 1);
      const float lv = live ? static_cast<float>(level(timeOf(u), size, damp)) * mix : 0.0f;
      outline[1 + i] = ImVec2(p.x + static_cast<float>(u) * p.w, bottom - p.h * lv);
    }
    outline[kTailPoints + 1] = ImVec2(p.x + p.w, bottom);
    outline[kTailPoints + 2] = outline[0];
    const std::span<const ImVec2> tail(outline.data() + 1, kTailPoints);
    ui::fillUnder(dl, tail, bottom, bench::withAlpha(bench::kAccent, live ? 0.30f - 0.16f * damp : 0.06f));
    ui::strokePolyline(dl, outline, live ? bench::withAlpha(bench::kAccent, 1.0f - 0.35f * damp) : bench::kOutline, 1.4f);
    if (live) {
      const auto spots = handles();
      for (int k = 0; k < 3; ++k)
        ui::fillCircle(dl, spots[k].at, 3 * s, k == hovered ? bench::kLightGreen : bench::kAccent);
      if (hovered >= 0) stagetile::drawReadout(dl, p, kRoomNames[hovered]);
    }
  }
  entry.draw(rect);
  ImGui::PopID();
}

}  // namespace tavi
