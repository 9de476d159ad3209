/*
 * Finds a zone by velocity, by turn, or by a turn that starts from the velocity's zone. The caller
 * keeps the counter between hits.
 */
#include "engine/samples/pick_layer_zone.h"

#include <algorithm>

namespace tavi::tm {

namespace {

constexpr std::uint8_t layerByVelocity = 0;
constexpr std::uint8_t layerRoundRobin = 1;

}  // namespace

std::int32_t pickLayerZone(const LayerSet& layers, std::int32_t velocity, std::uint8_t& counter) noexcept {
  const int n = layers.zoneCount;
  if (n == 0) return -1;
  const int m = std::min(n, static_cast<int>(kLayerZones));
  int zone = 0;
  if (layers.mode != layerRoundRobin) {
    // The last zone takes every velocity above the others, whatever its own limit.
    zone = m - 1;
    // The first match wins, so limits must ascend: with 50, 100 and 127, velocity 80 gives zone 1.
    for (int i = 0; i < m - 1; ++i) {
      if (velocity <= layers.velMax[static_cast<std::size_t>(i)]) {
        zone = i;
        break;
      }
    }
  }
  if (layers.mode == layerByVelocity) return layers.slot[static_cast<std::size_t>(zone)];
  // With 4 zones, counter 3 and zone 2 give 1.
  const int i = (counter + zone) % m;
  counter = static_cast<std::uint8_t>((counter + 1) % m);
  return layers.slot[static_cast<std::size_t>(i)];
}

}  // namespace tavi::tm
