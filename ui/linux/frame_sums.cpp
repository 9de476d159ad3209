#include "ui/linux/frame_sums.h"

#include <algorithm>
#include <cstring>

namespace tavi::ui::sdl {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t sum, std::uint64_t word) {
  sum = (sum ^ word) * kMultiplier;
  return sum ^ (sum >> 29);
}

std::uint64_t mixBytes(std::uint64_t sum, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, 8);
    sum = mix(sum, word);
  }
  if (i < size) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, size - i);
    sum = mix(sum, word ^ (static_cast<std::uint64_t>(size - i) << 56));
  }
  return mix(sum, size);
}

template <typename T>
std::uint64_t mixValue(std::uint64_t sum, const T& value) {
  return mixBytes(sum, &value, sizeof value);
}

std::uint64_t mixPointer(std::uint64_t sum, const void* p) {
  return mix(sum, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)));
}

// What identifies a command's texture before the renderer has made it: the
// atlas's texture data, or the id of a texture of our own.
std::uint64_t mixTexture(std::uint64_t sum, const ImTextureRef& texture) {
  sum = mixPointer(sum, texture._TexData);
  return mix(sum, static_cast<std::uint64_t>(texture._TexData != nullptr ? texture._TexData->TexID : texture._TexID));
}

std::uint64_t mixCommand(std::uint64_t sum, const ImDrawCmd& cmd) {
  sum = mixValue(sum, cmd.ClipRect);
  sum = mixTexture(sum, cmd.TexRef);
  sum = mix(sum, (static_cast<std::uint64_t>(cmd.VtxOffset) << 32) | cmd.IdxOffset);
  sum = mix(sum, cmd.ElemCount);
  sum = mixPointer(sum, reinterpret_cast<const void*>(cmd.UserCallback));
  if (cmd.UserCallbackDataSize > 0) return mixBytes(sum, cmd.UserCallbackData, static_cast<std::size_t>(cmd.UserCallbackDataSize));
  return mixPointer(sum, cmd.UserCallbackData);
}

// The whole sum; whether a texture changed for the frame on the side.
std::uint64_t wholeSum(const ImDrawData& data, int width, int height, bool& texturesChanged) {
  std::uint64_t sum = mix(0, (static_cast<std::uint64_t>(width) << 32) | static_cast<std::uint32_t>(height));
  sum = mixValue(sum, data.DisplayPos);
  sum = mixValue(sum, data.DisplaySize);
  sum = mixValue(sum, data.FramebufferScale);
  texturesChanged = false;
  if (data.Textures != nullptr)
    for (const ImTextureData* texture : *data.Textures) {
      if (texture->Status == ImTextureStatus_OK) continue;
      texturesChanged = true;
      sum = mix(sum, static_cast<std::uint64_t>(texture->UniqueID));
      sum = mix(sum, static_cast<std::uint64_t>(texture->Status));
      sum = mixValue(sum, texture->UpdateRect);
    }
  for (const ImDrawList* list : data.CmdLists) {
    sum = mixBytes(sum, list->VtxBuffer.Data, static_cast<std::size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    sum = mixBytes(sum, list->IdxBuffer.Data, static_cast<std::size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) sum = mixCommand(sum, cmd);
  }
  return sum;
}

}  // namespace

FrameSums sumFrame(const ImDrawData& data, int width, int height) {
  FrameSums sums;
  sums.width = std::max(width, 0);
  sums.height = std::max(height, 0);
  sums.whole = wholeSum(data, sums.width, sums.height, sums.texturesChanged);
  return sums;
}

}  // namespace tavi::ui::sdl
