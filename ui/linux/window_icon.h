#pragma once

#include <SDL.h>

#include <span>

namespace tavi::ui::sdl {

// The window icon from PNG bytes, as a surface the caller frees; null for
// empty bytes, and null with one "tavi-ui: " line on standard error when
// the bytes do not decode.
SDL_Surface* makeWindowIcon(std::span<const unsigned char> png);

}  // namespace tavi::ui::sdl
