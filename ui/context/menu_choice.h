#pragma once

#include <cstdint>

namespace tavi::ui {

// What a menu or the shortcut poll chose this frame; `command` only means
// something when `chosen` is set.
struct MenuChoice {
  std::uint32_t command = 0;
  bool chosen = false;
};

}  // namespace tavi::ui
