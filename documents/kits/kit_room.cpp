#include "documents/kits/kit_room.h"

#include <algorithm>
#include <cstddef>

#include "documents/kits/set_sound_param.h"

namespace tavi::tm {
namespace {

// The room never gets so small that it rings like a tube, nor so large that
// a kit's short hits wash into one another.
constexpr float kSmallestRoom = 0.15f;
constexpr float kLargestRoom = 0.9f;
// The loudest wet share a send may reach: beyond half the sound drowns.
constexpr float kWettestMix = 0.5f;

}  // namespace

void applyKitRoom(Part& part, float a, float b, float damp, float mixScale,
                  std::span<const KitRoomSend> sends) {
  const float size = std::clamp(0.45f * a + 0.55f * b + 0.1f, kSmallestRoom, kLargestRoom);
  for (const KitRoomSend& pair : sends) {
    if (!(pair.send > 0.0f)) continue;
    if (pair.sound < 0 || static_cast<std::size_t>(pair.sound) >= part.sounds.size()) continue;
    Sound& sound = part.sounds[static_cast<std::size_t>(pair.sound)];
    setSoundParam(sound, "space_size", size);
    setSoundParam(sound, "space_mix", std::min(pair.send * mixScale * 3.0f, kWettestMix));
    setSoundParam(sound, "space_damp", damp);
  }
}

}  // namespace tavi::tm
