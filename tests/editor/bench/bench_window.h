#pragma once

// Helpers of the bench page's window tests: the page of the program's own
// editor, points of its regions in whole pixels, and a log of the callbacks
// the test installs with the frame each one came in.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/bench/bench_page.h"
#include "editor/editor_view.h"
#include "engine/model/edit_command.h"
#include "tests/editor/editor_harness.h"

namespace tavi::testing {


inline BenchPage& page(EditorHarness& h) { return h.view().benchPage(); }

/// The centre of r, on a whole pixel so that the pointer lands exactly there.
inline ImVec2 centreOf(const ui::Rect& r) { return ImVec2(std::floor(r.x + r.w / 2), std::floor(r.y + r.h / 2)); }

/// A point on a whole pixel.
inline ImVec2 pixel(ImVec2 p) { return ImVec2(std::floor(p.x), std::floor(p.y)); }

/// Whether the picture's pixel at `at` shows one of `colours` (0xAARRGGBB),
/// each channel within `tolerance`; how it shows, as "r, g, b", when not.
inline std::optional<std::string> otherColourAt(const ui::testing::Screenshot& shot, ImVec2 at,
                                                std::span<const std::uint32_t> colours, int tolerance) {
  const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
  if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return "no picture there";
  const unsigned char* p = shot.at(x, y);
  for (const std::uint32_t c : colours) {
    const int want[3] = {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                         static_cast<int>(c & 0xFF)};
    if (std::abs(want[0] - p[0]) <= tolerance && std::abs(want[1] - p[1]) <= tolerance &&
        std::abs(want[2] - p[2]) <= tolerance)
      return std::nullopt;
  }
  return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
}

/// Scrolls the bench page so that r (as last drawn) stands `margin` px below
/// the region's top, or as near as the page goes.
inline void scrollPageTo(EditorHarness& e, const ui::Rect& r, float margin = 8) {
  PageScroll& scroll = e.view().pageScroll();
  scroll.offset = std::clamp(scroll.offset + r.y - scroll.region.y - margin, 0.0f, scroll.range);
}

/// The drawer's fader of a label, while it is listed.
inline const SlotFader* drawerFader(EditorHarness& e, std::string_view label) {
  for (const SlotFader& f : page(e).drawer.faders)
    if (f.param >= 0 && f.label != nullptr && label == f.label) return &f;
  return nullptr;
}

/// Shows a track on the bench with no hit selected.
inline void showTrack(EditorHarness& e, int track) {
  e.view().setCurrentStep(-1);
  e.view().setCurrentTrack(track);
  e.view().revalidateSelection();
}

/// An edit of the editor's own, as a control's would be.
inline void sendEdit(EditorHarness& e, std::uint8_t kind, std::uint32_t track, std::uint32_t index, float value) {
  tm::EditCommand cmd;
  cmd.kind = kind;
  cmd.track = track;
  cmd.index = index;
  cmd.value = value;
  e.view().applyEdit(cmd);
}

// What the callbacks reported, in order.
struct CallLog {
  struct Call {
    std::string what;
    int frame;
  };
  EditorHarness* harness = nullptr;
  std::vector<Call> calls;

  void add(std::string what) { calls.push_back({std::move(what), harness->frameNumber}); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.what);
    return out;
  }
  void clear() { calls.clear(); }
};

inline std::string said(const char* name, int a) { return std::string(name) + " " + std::to_string(a); }

}  // namespace tavi::testing
