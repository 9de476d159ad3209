/*
 * Turns a track number into display text, checking the track and then its sound index against the
 * part's arrays before reading either; a missing sound or an empty name falls through to the
 * numbered label.
 */
#include "editor/common/track_label.h"

#include <string_view>

#include "clip/fixed_text.h"

namespace tavi {

std::string trackLabel(const tm::Part& part, int track) {
  if (track < 0 || track >= static_cast<int>(part.tracks.size())) return {};
  const int sound = part.tracks[static_cast<std::size_t>(track)].soundIndex;
  if (sound >= 0 && sound < static_cast<int>(part.sounds.size())) {
    const std::string_view name = tm::fixedText(part.sounds[static_cast<std::size_t>(sound)].name);
    if (!name.empty()) return std::string(name);
  }
  return "TRK " + std::to_string(track + 1);
}

}  // namespace tavi
