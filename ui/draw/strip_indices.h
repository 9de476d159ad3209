#pragma once

#include <imgui.h>

namespace tavi::ui {

// Indices of a strip whose vertices 2i and 2i + 1 are the two ends of rung i:
// two triangles between each pair of neighbouring rungs, counted from `base`.
// The caller has reserved 6 (rungs - 1) indices.
inline void writeStripIndices(ImDrawList* dl, ImDrawIdx base, int rungs) {
  for (int i = 0; i + 1 < rungs; ++i) {
    auto v = static_cast<ImDrawIdx>(base + 2 * i);
    dl->PrimWriteIdx(v);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(v + 2));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(v + 3));
    dl->PrimWriteIdx(v);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(v + 3));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(v + 1));
  }
}

}  // namespace tavi::ui
