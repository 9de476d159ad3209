#pragma once

#include <imgui.h>

#include <cstdint>

namespace tavi::ui::sdl {

// What a frame's draw data come to, to tell whether a frame differs from
// another: one sum over all of it (the lists' vertices, indices and
// commands, the display and framebuffer sizes, the textures made or changed
// for it).
struct FrameSums {
  std::uint64_t whole = 0;
  int width = 0, height = 0;  // framebuffer pixels
  bool texturesChanged = false;  // a texture was made, changed or dropped for this frame
};

// The sums of a frame for a framebuffer of width x height pixels; cheap next
// to drawing the frame.
FrameSums sumFrame(const ImDrawData& data, int width, int height);

}  // namespace tavi::ui::sdl
