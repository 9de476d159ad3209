/*
 * Defines the tile's three calls, which leave rect and entry as they are.
 */
#include "editor/bench/velocity_tile.h"

namespace tavi {

void VelocityTile::handleInput() {}

void VelocityTile::draw() {}

void VelocityTile::drawPopups() {}

}  // namespace tavi
