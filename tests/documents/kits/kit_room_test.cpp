/*
 * Checks how shared room settings become the space parameters of individual sounds. Each send
 * names a sound by index and gives its wet amount; size and damp come from the room, while the mix
 * also depends on the send.
 */
#include "documents/kits/kit_room.h"

#include <gtest/gtest.h>

#include "engine/param_catalogue.h"

namespace tavi {
namespace {

// The index depends on the sound's machine, so the sound must be reset to that machine first and
// the id must be one it has.
float roomParam(const tm::Sound& sound, const char* id) {
  return sound.params[static_cast<std::size_t>(tm::paramIndexById(sound.machine, id))];
}

TEST(KitRoom, SizeMixAndDampFromTheRoomConstants) {
  struct Case {
    float a, b, mixScale, send;
    float size, mix;
  };
  // The expected mix is 3 * send * mixScale, at most 0.5: the first row gives 3 * 0.25 * 0.35 =
  // 0.2625, the third would give 0.9.
  const Case cases[] = {
      {0.45f, 0.45f, 0.35f, 0.25f, 0.55f, 0.2625f},
      {0.4f, 0.3f, 0.25f, 0.02f, 0.445f, 0.015f},
      {0.0f, 0.0f, 1.0f, 0.3f, 0.15f, 0.5f},  // smallest room; the mix stops at half wet
      {1.0f, 1.0f, 0.1f, 0.5f, 0.9f, 0.15f},  // largest room
  };
  for (const Case& c : cases) {
    tm::Part part{};
    tm::resetSound(part.sounds[2], tm::MachineKind::Sample);
    const tm::KitRoomSend sends[] = {{2, c.send}};
    tm::applyKitRoom(part, c.a, c.b, 0.6f, c.mixScale, sends);
    EXPECT_FLOAT_EQ(roomParam(part.sounds[2], "space_size"), c.size);
    EXPECT_FLOAT_EQ(roomParam(part.sounds[2], "space_mix"), c.mix);
    EXPECT_EQ(roomParam(part.sounds[2], "space_damp"), 0.6f);
  }
}

TEST(KitRoom, DrySendsAndStrayIndicesChangeNothing) {
  tm::Part part{};
  for (tm::Sound& sound : part.sounds) tm::resetSound(sound, tm::MachineKind::Drum);
  const tm::Part before = part;
  // Zero and negative sends on valid sounds, then audible sends just outside the index range 0 to
  // 7.
  const tm::KitRoomSend sends[] = {{0, 0.0f}, {1, -0.3f}, {-1, 0.5f}, {8, 0.5f}};
  tm::applyKitRoom(part, 0.5f, 0.5f, 0.5f, 0.5f, sends);
  for (std::size_t s = 0; s < 8; ++s) EXPECT_EQ(part.sounds[s].params, before.sounds[s].params);
}

}  // namespace
}  // namespace tavi
