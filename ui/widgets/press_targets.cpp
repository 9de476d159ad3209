/*
 * Collects the press targets of one frame in a single static record that all callers share. The
 * two helpers build a PressTarget and pass it to notePressTarget(), which empties the list when
 * the ImGui frame number has changed. pressTargets() gives a view into the record, so its contents
 * change once a later frame notes a target.
 */
#include "ui/widgets/press_targets.h"

#include <array>

namespace tavi::ui {
namespace {

constexpr std::size_t kMostTargets = 512;

struct Record {
  bool on = false;
  int frame = -1;
  std::size_t count = 0;
  std::array<PressTarget, kMostTargets> targets{};
};

Record& record() {
  static Record r;
  return r;
}

}  // namespace

void recordPressTargets(bool on) {
  Record& r = record();
  r.on = on;
  // No ImGui frame has the number -1, so the first target noted after this starts a new list.
  r.frame = -1;
  r.count = 0;
}

bool recordingPressTargets() { return record().on; }

void notePressTarget(const PressTarget& target) {
  Record& r = record();
  if (!r.on) return;
  const int frame = ImGui::GetFrameCount();
  if (frame != r.frame) {
    r.frame = frame;
    r.count = 0;
  }
  // Targets past the 512th of a frame are dropped. The names are kept as pointers, so their
  // strings must live until the list has been read.
  if (r.count < r.targets.size()) r.targets[r.count++] = target;
}

void notePressHandle(const void* owner, const char* view, const char* name, int index, ImVec2 centre, float reach,
                     float disc, const Rect& area, int param) {
  if (!record().on) return;
  notePressTarget({owner, view, name, index, param, PressTargetKind::Handle, centre, reach, disc,
                   Rect{centre.x - reach, centre.y - reach, 2 * reach, 2 * reach}, area});
}

void notePressControl(const void* owner, const char* view, const char* name, int index, const Rect& box, int param) {
  if (!record().on) return;
  notePressTarget({owner, view, name, index, param, PressTargetKind::Control, ImVec2(box.x + box.w / 2, box.y + box.h / 2),
                   0.0f, 0.0f, box, box});
}

std::span<const PressTarget> pressTargets() {
  const Record& r = record();
  return std::span<const PressTarget>(r.targets.data(), r.count);
}

}  // namespace tavi::ui
