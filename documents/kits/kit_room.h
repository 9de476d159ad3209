#pragma once

#include <span>

#include "engine/model/part.h"

namespace tavi::tm {

// How much of one sound goes into the kit's shared room.
struct KitRoomSend {
  int sound = 0;      // sound index 0..7
  float send = 0.0f;  // 0 or below leaves the sound dry
};

/// Sets the space size, mix and damping of every sound that sends into the kit's room.
/// The room's size blends two size weights a and b; mixScale scales every send.
void applyKitRoom(Part& part, float a, float b, float damp, float mixScale,
                  std::span<const KitRoomSend> sends);

}  // namespace tavi::tm
