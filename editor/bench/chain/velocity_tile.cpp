// [SECTION] Index
//   Geometry      body, velocity axis, zones, route handles, hit test
//   Input         hover, presses, drags, release into the zone menu
//   Menus         route, add and zone menus and what they do
//   Painting      zones, dividers, mode pill, baseline, ramps
#include "editor/bench/chain/velocity_tile.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/popups/menus.h"
#include "ui/popups/number_entry_popup.h"
#include "ui/widgets/handle_spread.h"
#include "ui/widgets/interaction.h"
#include "ui/widgets/press_targets.h"

namespace tavi {
namespace {

constexpr float kTopVelocity = 127.0f;
constexpr float kNewRouteDepth = 0.25f;  // a route added from the menu starts here
constexpr float kHandleRadius = 3.0f;
constexpr float kHandleReach = 8.0f;  // a press this near a handle takes it
// Handles that one depth puts on one another stand this far apart, so each
// shows whole and takes the presses nearer it than the others.
constexpr float kHandleGap = 10.0f;
constexpr std::size_t kMostRoutes = 8;
constexpr std::uint32_t kCommandTypeValue = 1, kCommandRemoveRoute = 2;
constexpr std::uint32_t kCommandAddSplit = 2, kCommandRemoveSplit = 3, kCommandFirstRoutable = 100;

constexpr const char* kHint =
    "VELOCITY - what changes as the hit gets harder (soft on the left, hard on the right).\n"
    "drag a ramp handle: how much a param opens with force  /  right-click empty: add a route\n"
    "samplers: drag a divider to move a layer split  /  click a zone: pick its sample";

constexpr const char* kModeLabels[] = {"VELOCITY", "ROUND-ROBIN", "VEL + RR"};

}  // namespace

VelocityTile::VelocityTile() { hint = kHint; }

void VelocityTile::setModel(VelocityModel model) {
  sampler = model.sampler;
  layerCount = model.layerCount;
  layerMode = model.layerMode;
  zoneTop = model.zoneTop;
  zoneSlot = model.zoneSlot;
  slotNames = std::move(model.slotNames);
  routes = std::move(model.routes);
  routable = std::move(model.routable);
  hover = Hit{};
}

// [SECTION] Geometry

ui::Rect VelocityTile::bodyRect() const {
  const float s = ui::currentScale();
  ui::Rect b{rect.x + 5 * s, rect.y + 3 * s, std::max(rect.w - 10 * s, 0.0f), std::max(rect.h - 6 * s, 0.0f)};
  const float title = std::min(11 * s, b.h);
  b.y += title;
  b.h = std::max(b.h - title, 0.0f);
  return b;
}

float VelocityTile::velocityX(float velocity) const {
  const ui::Rect b = bodyRect();
  return b.x + b.w * std::clamp(velocity / kTopVelocity, 0.0f, 1.0f);
}

float VelocityTile::zoneLeft(int k) const {
  if (k <= 0) return bodyRect().x;
  return zoneRight(k - 1);
}

float VelocityTile::zoneRight(int k) const {
  const bool known = k >= 0 && k < static_cast<int>(zoneTop.size());
  return velocityX(known ? static_cast<float>(zoneTop[static_cast<std::size_t>(k)]) : kTopVelocity);
}

// Depth 0 lies on the baseline across the middle of the body, 1 at its top
// and -1 at its bottom, a handle's radius in from each: a route pulled below
// the baseline keeps its handle inside the tile, where it can be grabbed again.
float VelocityTile::baselineY() const {
  const ui::Rect b = bodyRect();
  return b.y + b.h / 2;
}

float VelocityTile::depthReach() const {
  return std::max(bodyRect().h / 2 - kHandleRadius * ui::currentScale(), 1.0f);
}

float VelocityTile::depthY(float depth) const { return baselineY() - depthReach() * std::clamp(depth, -1.0f, 1.0f); }

ImVec2 VelocityTile::handlePos(const Route& route) const {
  const ui::Rect b = bodyRect();
  return ImVec2(b.x + b.w, depthY(route.amount));
}

// Every route's handle, in route order. Routes of the same depth (the set
// that one "Add life" writes) would share one point at the hard end: the
// later ones step left, keeping their height, which is what a drag reads.
namespace {

struct RouteHandles {
  std::array<std::optional<ImVec2>, kMostRoutes> at{};
  std::size_t count = 0;
};

RouteHandles routeHandles(const VelocityTile& tile) {
  RouteHandles out;
  out.count = std::min(tile.routes.size(), kMostRoutes);
  for (std::size_t i = 0; i < out.count; ++i) out.at[i] = tile.handlePos(tile.routes[i]);
  std::array<ui::SpreadAxis, kMostRoutes> across;
  across.fill(ui::SpreadAxis::Horizontal);
  ui::spreadApart(std::span(out.at.data(), out.count), across, kHandleGap * ui::currentScale(), tile.bodyRect());
  return out;
}

}  // namespace

ui::Rect VelocityTile::modePill() const {
  const float s = ui::currentScale();
  const ui::Rect b = bodyRect();
  return ui::Rect{b.x + b.w - 60 * s, b.y, 58 * s, 11 * s};
}

ImVec2 VelocityTile::routeHandle(int i) const {
  const RouteHandles all = routeHandles(*this);
  if (i < 0 || static_cast<std::size_t>(i) >= all.count) return ImVec2(-1, -1);
  return *all.at[static_cast<std::size_t>(i)];
}

std::string VelocityTile::slotLabel(int slot) const {
  if (slot >= 0 && slot < static_cast<int>(slotNames.size()) && !slotNames[static_cast<std::size_t>(slot)].empty())
    return slotNames[static_cast<std::size_t>(slot)];
  return "slot " + std::to_string(slot);
}

VelocityTile::Hit VelocityTile::hitTest(ImVec2 p) const {
  const float s = ui::currentScale();
  const ui::Rect b = bodyRect();
  if (b.w < 8 * s) return {};
  // A handle first: one at full depth sits under the mode pill's right end,
  // where it takes only the presses on its dot, and the pill keeps the rest
  // of its width. Of handles near one another the nearest takes the press.
  const bool zones = sampler != 0 && layerCount >= 1;
  const ui::Rect pill = modePill();
  const float reach = ui::reachAt(p, kHandleReach * s, (kHandleRadius + 1) * s, std::span(&pill, zones ? 1 : 0));
  const RouteHandles handles = routeHandles(*this);
  const int near = ui::nearestPoint(std::span(handles.at.data(), handles.count), p, reach);
  if (near >= 0) return {RouteHandle, near};
  if (!zones) return {};
  if (ui::contains(pill, p.x, p.y)) return {ModePill, 0};
  for (int j = 0; j + 1 < layerCount; ++j)
    if (std::fabs(p.x - zoneRight(j)) < 5 * s) return {Divider, j};
  if (!ui::contains(b, p.x, p.y)) return {};
  for (int k = 0; k < layerCount; ++k)
    if (zoneLeft(k) <= p.x && p.x <= zoneRight(k)) return {Zone, k};
  return {};
}

// [SECTION] Input

void VelocityTile::dragRoute(float y, float travelY) {
  // The handle follows the pointer up and down; until the pointer has left
  // the height of the press the route keeps its depth, so a move sideways
  // changes nothing. The route is held by its parameter: a route dragged
  // through 0 is removed and the others move up, so its index may name
  // another one.
  const float depth = travelY == 0.0f ? dragDepth : std::clamp((baselineY() - y) / depthReach(), -1.0f, 1.0f);
  Route* held = nullptr;
  for (Route& route : routes)
    if (route.param == dragParam) held = &route;
  if (held != nullptr && held->amount == depth) return;
  if (held != nullptr) held->amount = depth;
  if (onRouteChanged) onRouteChanged(dragParam, depth);
}

void VelocityTile::dragDivider(int j, float x) {
  if (j < 0 || j >= layerCount - 1 || j >= static_cast<int>(zoneTop.size())) return;
  const ui::Rect b = bodyRect();
  int v = static_cast<int>(std::lround(std::clamp((x - b.x) / std::max(b.w, 1.0f), 0.0f, 1.0f) * kTopVelocity));
  const int lo = j == 0 ? 1 : zoneTop[static_cast<std::size_t>(j - 1)] + 1;
  const int hi = j + 1 < static_cast<int>(zoneTop.size()) ? zoneTop[static_cast<std::size_t>(j + 1)] - 1
                                                           : static_cast<int>(kTopVelocity) - 1;
  v = std::min(std::max(v, lo), std::max(lo, hi));
  zoneTop[static_cast<std::size_t>(j)] = v;
  if (onZoneVelMax) onZoneVelMax(j, v);
}

void VelocityTile::handleInput() {
  ui::InteractSpec spec;
  spec.kind = ui::InteractKind::Box;
  spec.rect = rect;
  spec.cursor = ImGuiMouseCursor_Arrow;
  spec.tooltip = hint.c_str();
  const ui::Interaction in = ui::interact("velocity", spec);
  const Hit under = ui::contains(rect, in.pointer.x, in.pointer.y) ? hitTest(in.pointer) : Hit{};
  // The cursor says what lies under the pointer, which only the interaction knows.
  if (in.hovered || in.held) {
    if (under.kind == RouteHandle) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    else if (under.kind == Divider) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    else if (under.kind == Zone || under.kind == ModePill) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  }
  if (!in.held) hover = in.hovered ? under : Hit{};
  if (in.rightClicked) openContextMenu(under);

  if (in.pressed) {
    const Hit hit = hitTest(in.pressPos);
    dragKind = dragIndex = dragParam = pressedZone = -1;
    switch (hit.kind) {
      case ModePill:
        if (onLayersChanged) onLayersChanged(layerCount, (layerMode + 1) % 3);
        break;
      // A route's end and a divider are grabbed: they follow the pointer from its first move.
      case RouteHandle:
        dragKind = RouteHandle;
        dragIndex = hit.index;
        dragParam = routes[static_cast<std::size_t>(hit.index)].param;
        dragDepth = routes[static_cast<std::size_t>(hit.index)].amount;
        break;
      case Divider:
        dragKind = Divider;
        dragIndex = hit.index;
        break;
      case Zone:
        pressedZone = hit.index;
        break;
      default:
        break;
    }
  }
  if (!in.pressed && ui::dragMoved(in)) {
    if (dragKind == Divider) dragDivider(dragIndex, in.pressPos.x + in.totalDelta.x);
    if (dragKind == RouteHandle) dragRoute(in.pressPos.y + in.totalDelta.y, in.totalDelta.y);
  }
  if (in.released) {
    if (!in.dragging && pressedZone >= 0 && pressedZone < layerCount) {
      const int playing =
          pressedZone < static_cast<int>(zoneSlot.size()) ? zoneSlot[static_cast<std::size_t>(pressedZone)] : -1;
      zoneMenu.clear();
      for (std::size_t slot = 0; slot < slotNames.size(); ++slot)
        zoneMenu.emplace_back(slotLabel(static_cast<int>(slot)) + "##" + std::to_string(slot),
                              static_cast<std::uint32_t>(slot + 1), static_cast<int>(slot) == playing, true, "");
      popupZone = pressedZone;
      pendingPopup = 3;
    }
    dragKind = dragIndex = dragParam = pressedZone = -1;
  }
}

// [SECTION] Menus

void VelocityTile::openContextMenu(Hit hit) {
  if (hit.kind == RouteHandle && hit.index >= 0 && hit.index < static_cast<int>(routes.size())) {
    popupRoute = hit.index;
    popupParam = routes[static_cast<std::size_t>(hit.index)].param;
    routeMenu = {ui::MenuItem("Type a value...", kCommandTypeValue, false, true, ""),
                 ui::MenuItem("Remove this route", kCommandRemoveRoute, false, true, "")};
    pendingPopup = 1;
    return;
  }
  std::vector<ui::MenuItem> offered;
  for (std::size_t i = 0; i < routable.size(); ++i) {
    const bool routed = std::any_of(routes.begin(), routes.end(),
                                    [&](const Route& r) { return r.param == routable[i].param; });
    if (!routed)
      offered.emplace_back(routable[i].id + "##" + std::to_string(i),
                           kCommandFirstRoutable + static_cast<std::uint32_t>(i), false, true, "");
  }
  const bool any = !offered.empty();
  addMenu.clear();
  addMenu.emplace_back("Add velocity route", std::move(offered));
  addMenu.back().enabled = any;
  if (sampler != 0) {
    ui::MenuItem separator;
    separator.kind = ui::MenuItemKind::Separator;
    addMenu.push_back(separator);
    addMenu.emplace_back("Add a layer split", kCommandAddSplit, false, layerCount < 8, "");
    addMenu.emplace_back("Remove a layer split", kCommandRemoveSplit, false, layerCount > 0, "");
  }
  pendingPopup = 2;
}

void VelocityTile::drawPopups() {
  static constexpr const char* kIds[] = {nullptr, "velocity.route", "velocity.add", "velocity.zone"};
  if (pendingPopup >= 1 && pendingPopup <= 3) ui::openMenuPopup(kIds[pendingPopup]);
  pendingPopup = 0;

  const ui::MenuChoice route = ui::menuPopup("velocity.route", routeMenu);
  if (route.chosen && route.command == kCommandTypeValue && popupRoute >= 0 &&
      popupRoute < static_cast<int>(routes.size())) {
    const Route& r = routes[static_cast<std::size_t>(popupRoute)];
    // Under a handle above the baseline, over one below it: either way inside
    // the tile, not over the card below.
    const ImVec2 at = routeHandle(popupRoute);
    const float y = r.amount < 0.0f ? at.y - ui::numberEntryDrop() - 8 * ui::currentScale() : at.y;
    entry.open(at.x, y,
               {.id = r.param, .value = r.amount * 100.0f, .minimum = -100.0f, .maximum = 100.0f,
                .label = r.id.c_str(), .unit = "%"});
  }
  if (route.chosen && route.command == kCommandRemoveRoute && onRouteChanged) onRouteChanged(popupParam, 0.0f);

  const ui::MenuChoice add = ui::menuPopup("velocity.add", addMenu);
  if (add.chosen) {
    if (add.command == kCommandAddSplit && onLayersChanged) onLayersChanged(layerCount + 1, layerMode);
    if (add.command == kCommandRemoveSplit && onLayersChanged) onLayersChanged(std::max(layerCount - 1, 0), layerMode);
    const std::uint32_t entryIndex = add.command - kCommandFirstRoutable;
    if (add.command >= kCommandFirstRoutable && entryIndex < routable.size() && onRouteChanged)
      onRouteChanged(routable[entryIndex].param, kNewRouteDepth);
  }

  const ui::MenuChoice zone = ui::menuPopup("velocity.zone", zoneMenu);
  if (zone.chosen && zone.command > 0 && onZoneSlot) onZoneSlot(popupZone, static_cast<int>(zone.command) - 1);

  // A typed percent is the route's depth; 0 removes the route.
  if (!entry.onCommit)
    entry.onCommit = [this](int param, float percent) {
      if (onRouteChanged) onRouteChanged(param, std::clamp(percent / 100.0f, -1.0f, 1.0f));
    };
}

// [SECTION] Painting

void VelocityTile::draw() {
  const float s = ui::currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ui::fillRect(dl, rect, 0xB30D1108, 4);
  ui::strokeRect(dl, ui::Rect{rect.x + 0.5f * s, rect.y + 0.5f * s, std::max(rect.w - s, 0.0f), std::max(rect.h - s, 0.0f)},
                 0xFF2A3520, 4, 1);
  const float titleH = std::min(11 * s, rect.h);
  ui::drawText(dl, ui::Rect{rect.x + 5 * s, rect.y, std::max(rect.w - 5 * s, 0.0f), titleH}, "VELOCITY",
               ui::TextRole::Caption, 0xFF8A8870, ui::Align::Start);
  ui::drawText(dl, ui::Rect{rect.x, rect.y, std::max(rect.w - 4 * s, 0.0f), titleH}, "soft ....... hard",
               ui::TextRole::Caption, 0x998A8870, ui::Align::End);

  const ui::Rect b = bodyRect();
  if (b.w < 8 * s || b.h < 8 * s) return;
  const float bottom = b.y + b.h;
  const bool zones = sampler != 0 && layerCount >= 1;
  if (zones) {
    for (int k = 0; k < layerCount; ++k) {
      const float l = zoneLeft(k), r = zoneRight(k);
      if (k % 2 == 0) ui::fillRect(dl, ui::Rect{l, b.y, std::max(r - l, 0.0f), b.h}, 0x0F8DC63F, 0);
      const int slot = k < static_cast<int>(zoneSlot.size()) ? zoneSlot[static_cast<std::size_t>(k)] : 0;
      ui::drawText(dl, ui::Rect{l, b.y, std::max(r - l, 0.0f), std::min(11 * s, b.h)}, slotLabel(slot),
                   ui::TextRole::Caption, 0xCC8A8870, ui::Align::Centre);
    }
    for (int j = 0; j + 1 < layerCount; ++j) {
      const float x = zoneRight(j);
      const bool lit = hover.kind == Divider && hover.index == j;
      const std::uint32_t colour = lit ? 0xFFA4D165 : 0xCC8DC63F;
      ui::fillRect(dl, ui::Rect{x - s, b.y, 2 * s, b.h}, colour, 0);
      ui::fillCircle(dl, ImVec2(x, bottom), 3 * s, colour);
    }
    const ui::Rect pill = modePill();
    const bool lit = hover.kind == ModePill;
    ui::fillRect(dl, pill, lit ? 0x408DC63F : 0xFF202C19, 4);
    ui::drawText(dl, pill, kModeLabels[std::clamp(layerMode, 0, 2)], ui::TextRole::Caption,
                 lit ? 0xFF8DC63F : 0xFF8A8870, ui::Align::Centre);
  }

  const float zero = baselineY();
  const ImVec2 baseline[2] = {ImVec2(b.x, zero), ImVec2(b.x + b.w, zero)};
  ui::strokePolyline(dl, baseline, 0xCC2A3520, 1);
  const RouteHandles handles = routeHandles(*this);
  for (std::size_t i = 0; i < handles.count; ++i)
    ui::notePressHandle(this, "velocity", "route", static_cast<int>(i), *handles.at[i], kHandleReach * s,
                        (kHandleRadius + 1) * s, b, routes[i].param);
  if (sampler != 0 && layerCount >= 1)
    ui::notePressControl(this, "velocity", "mode", 0, modePill());
  for (std::size_t i = 0; i < handles.count; ++i) {
    const ImVec2 end = handlePos(routes[i]), handle = *handles.at[i];
    const bool lit = hover.kind == RouteHandle && hover.index == static_cast<int>(i);
    const ImVec2 ramp[2] = {ImVec2(b.x, zero), end};
    const std::uint32_t colour = lit ? 0xFFA4D165 : 0xD98DC63F;
    ui::strokePolyline(dl, ramp, colour, lit ? 2.0f : 1.4f);
    // A handle stepped aside hangs on a thin lead from its ramp's end.
    if (handle.x != end.x) {
      const ImVec2 lead[2] = {handle, end};
      ui::strokePolyline(dl, lead, colour, 1.0f);
    }
    ui::fillCircle(dl, handle, kHandleRadius * s, colour);
    if (lit) {
      char readout[96];
      std::snprintf(readout, sizeof readout, "%s  %ld%%", routes[i].id.c_str(), std::lround(routes[i].amount * 100.0f));
      ui::drawText(dl, ui::Rect{b.x, b.y, b.w, std::min(11 * s, b.h)}, readout, ui::TextRole::Caption, 0xFFF0EED8,
                   ui::Align::End);
    }
  }
  // The hint sits under the baseline, which would otherwise strike it through.
  if (routes.empty() && !zones)
    ui::drawText(dl, ui::Rect{b.x, zero, b.w, std::max(b.y + b.h - zero, 0.0f)}, "right-click to add a velocity route",
                 ui::TextRole::Caption, 0x808A8870, ui::Align::Centre);
}

}  // namespace tavi
