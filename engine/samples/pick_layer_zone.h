#pragma once

#include <cstdint>

#include "engine/model/sound.h"

namespace tavi::tm {

/// The sample slot that a hit of `velocity` (0..127) plays from the layers,
/// or -1 when there are none; round-robin modes move `counter` on.
std::int32_t pickLayerZone(const LayerSet& layers, std::int32_t velocity, std::uint8_t& counter) noexcept;

}  // namespace tavi::tm
