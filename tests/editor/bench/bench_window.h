#pragma once

// Helpers of the bench page's window tests: the page of the program's own
// editor, points of its regions in whole pixels, and a log of the callbacks
// the test installs with the frame each one came in.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/bench/bench_page.h"
#include "tests/editor/editor_harness.h"

namespace tavi::testing {


inline BenchPage& page(EditorHarness& h) { return h.view().benchPage(); }

/// The centre of r, on a whole pixel so that the pointer lands exactly there.
inline ImVec2 centreOf(const ui::Rect& r) { return ImVec2(std::floor(r.x + r.w / 2), std::floor(r.y + r.h / 2)); }

/// A point on a whole pixel.
inline ImVec2 pixel(ImVec2 p) { return ImVec2(std::floor(p.x), std::floor(p.y)); }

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
