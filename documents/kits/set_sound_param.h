#pragma once

#include <cstddef>

#include "engine/model/sound.h"
#include "engine/param_catalogue.h"

namespace tavi::tm {

/// Sets the sound's parameter named by id; an id its machine lacks changes nothing.
inline void setSoundParam(Sound& sound, const char* id, float value) {
  const int index = paramIndexById(sound.machine, id);
  if (index >= 0 && static_cast<std::size_t>(index) < sound.params.size()) {
    sound.params[static_cast<std::size_t>(index)] = value;
  }
}

}  // namespace tavi::tm
