#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/model/edit_command.h"

namespace tavi::testing {

// The commands the applier tests drive: every kind and some past the last,
// with valid, boundary and garbage selectors and values.

inline constexpr int kLastKindTried = 55;

/// A command of `kind` with the given selectors and value, part 0 and no text.
inline tm::EditCommand command(std::uint8_t kind, std::uint32_t track = 0, std::uint32_t step = 0,
                               std::uint32_t index = 0, float value = 0.0f) {
  tm::EditCommand cmd;
  cmd.kind = kind;
  cmd.track = track;
  cmd.step = step;
  cmd.index = index;
  cmd.value = value;
  return cmd;
}

/// Calls `apply` with each command of `kind`: every track, selector (used as
/// step, index and part) and value, first with an unterminated text and the
/// step as given, then with an empty text and a step that fits.
template <typename Apply>
void forEachCommandOfKind(std::uint8_t kind, Apply&& apply) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr std::uint32_t huge = 0xFFFFFFFFu;
  const std::uint32_t tracks[] = {0, 5, 7, 8, huge};
  const std::uint32_t selectors[] = {0, 1, 3, 7, 8, 15, 16, 63, 64, 255, 256, 300, 0x7FFFFFFFu, huge};
  const float values[] = {0.0f, 0.4f, 0.6f, 1.0f, -1.0f, 2.9f, 60.0f, 127.5f, 1e9f, -1e9f, nan, inf, -inf};
  for (std::uint32_t track : tracks) {
    for (std::uint32_t selector : selectors) {
      for (float value : values) {
        tm::EditCommand cmd = command(kind, track, selector, selector, value);
        cmd.part = static_cast<std::uint8_t>(selector);
        std::memset(cmd.text, 'n', sizeof cmd.text);
        apply(cmd);
        cmd.step = selector % 16;
        cmd.text[0] = '\0';  // an added track then takes its machine's name
        apply(cmd);
      }
    }
  }
}

}  // namespace tavi::testing
