#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/common/number_entry.h"
#include "ui/popups/menus.h"
#include "ui/rect.h"

namespace tavi {

struct VelocityModel;

// The VELOCITY tile of the bench: on an axis from soft (left) to hard
// (right), the parameters that open with force as ramps to a handle at the
// hard end, and for sample and granular sounds the velocity zones of the
// sample layers with their dividers and the layer mode. Every change leaves
// through the callbacks.
class VelocityTile {
 public:
  struct Route {
    std::int32_t param = -1;  // combined parameter index
    std::string id;
    float amount = 0.0f;  // -1..1
  };
  struct Routable {
    std::int32_t param = -1;
    std::string id;
  };
  enum HitKind : std::int32_t { Nothing = -1, RouteHandle = 0, Divider = 1, Zone = 2, ModePill = 3 };
  struct Hit {
    std::int32_t kind = Nothing;
    std::int32_t index = -1;
  };

  VelocityTile();
  VelocityTile(const VelocityTile&) = delete;
  VelocityTile& operator=(const VelocityTile&) = delete;

  std::function<void(int param, float depth)> onRouteChanged;
  std::function<void(int zone, int velMax)> onZoneVelMax;
  std::function<void(int zone, int slot)> onZoneSlot;
  std::function<void(int count, int mode)> onLayersChanged;

  // Once per frame, inside the tile's ID scope, after `rect` is set: input,
  // painting, popups, then the entry's own draw.
  void handleInput();
  void draw();
  void drawPopups();
  /// What lies under a point.
  Hit hitTest(ImVec2 p) const;
  /// The area of ramps and zones: the tile less its margins and title row.
  ui::Rect bodyRect() const;
  /// Where a route's ramp ends: at the hard end, as high as its depth.
  ImVec2 handlePos(const Route& route) const;
  /// Where route i's handle shows and is taken: its ramp's end, or, where
  /// earlier routes' handles lie on that end, moved left along its height
  /// until it stands clear of them. (-1, -1) for an index out of the list.
  ImVec2 routeHandle(int i) const;
  /// The zones' mode pill at the body's top right.
  ui::Rect modePill() const;
  /// The height of depth 0 and of a depth from -1 (bottom) to 1 (top).
  float baselineY() const;
  float depthY(float depth) const;
  /// The slot's name, or "slot N" when it has none.
  std::string slotLabel(int slot) const;
  /// Builds the route or add menu for what was right-clicked.
  void openContextMenu(Hit hit);
  /// Takes over a new model of the sound; forgets the hover.
  void setModel(VelocityModel model);

  // The sound as the last sync gave it.
  std::uint8_t sampler = 0;
  std::int32_t layerCount = 0;
  std::int32_t layerMode = 0;  // 0 velocity, 1 round-robin, 2 both
  std::vector<std::int32_t> zoneTop;
  std::vector<std::int32_t> zoneSlot;
  std::vector<std::string> slotNames;
  std::vector<Route> routes;
  std::vector<Routable> routable;

  ui::Rect rect;
  Hit hover;
  std::int32_t dragKind = -1;
  std::int32_t dragIndex = -1;
  std::int32_t dragParam = -1;  // the route a handle drag holds, by parameter
  float dragDepth = 0.0f;       // that route's depth at the press
  std::int32_t pressedZone = -1;
  std::string hint;
  std::uint32_t pendingPopup = 0;  // 1 route menu, 2 add menu, 3 zone menu
  std::vector<ui::MenuItem> routeMenu, addMenu, zoneMenu;
  std::int32_t popupRoute = -1, popupParam = -1, popupZone = -1;
  NumberEntry entry;

 private:
  float velocityX(float velocity) const;
  // Pixels from the baseline to a depth of 1 (or -1).
  float depthReach() const;
  float zoneLeft(int k) const;
  float zoneRight(int k) const;
  void dragRoute(float y, float travelY);
  void dragDivider(int j, float x);
};

// What the velocity tile shows of a sound.
struct VelocityModel {
  std::uint8_t sampler = 0;
  std::int32_t layerCount = 0;
  std::int32_t layerMode = 0;
  std::vector<std::int32_t> zoneTop;
  std::vector<std::int32_t> zoneSlot;
  std::vector<std::string> slotNames;
  std::vector<VelocityTile::Route> routes;
  std::vector<VelocityTile::Routable> routable;
};

}  // namespace tavi
