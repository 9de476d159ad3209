// Slice markers of the current sample sound's slot. The markers live in the
// project's sample slots and no edit command carries them, so each change is
// made directly, framed by an undo snapshot, and the whole project and the
// sample table go to the engine afterwards. Marker 0 never moves.
// The sample panel holds the marker count of the last refresh, so every
// change of the count refreshes the bench.
#include "editor/bench/controller/slice_edits.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/sampler/sample_view.h"
#include "engine/param_catalogue.h"

namespace tavi {
namespace {

constexpr int kMaxMarkers = 64;
constexpr float kLastMarkerEnd = 0.999f;
constexpr float kAddSpacing = 0.002f;  // an added marker this close to another is refused
constexpr float kFastSeconds = 0.003f, kSlowSeconds = 0.05f;
constexpr double kOnsetGapSeconds = 0.03;

// Gives a writable pointer into the project, and the slot number through the reference. Null goes
// with a slot of -1, so callers test the pointer before using either.
tm::SampleSlot* sliceSlot(EditorContext& context, int& slot) {
  slot = currentSampleSlot(context);
  return slot < 0 ? nullptr : &context.project().slots[static_cast<std::size_t>(slot)];
}

// Runs after the markers have been written, since it sends the project and sample table as they
// stand. The undo snapshot is the caller's task and must be taken before the write.
void commitSlices(EditorContext& context) {
  context.commitProject(true);
  context.publishSampleTable();
  context.onEdited();
}

}  // namespace

// Returns a slot only when the current sound is a sample machine in slice mode, so every edit
// below does nothing for other sounds or in the start/end window.
int currentSampleSlot(EditorContext& context) {
  const int s = context.currentSound();
  if (s < 0 || s > 7) return -1;
  const tm::Sound& sound = context.project().part.sounds[static_cast<std::size_t>(s)];
  if (sound.machine != tm::MachineKind::Sample) return -1;
  const int mode = tm::paramIndexById(tm::MachineKind::Sample, "window_mode");
  if (mode < 0 || sound.params[static_cast<std::size_t>(mode)] < 0.5f) return -1;
  const int slotParam = tm::paramIndexById(tm::MachineKind::Sample, "slot");
  if (slotParam < 0) return -1;
  const float v = sound.params[static_cast<std::size_t>(slotParam)] + 0.5f;
  // Written as a negated range so that NaN fails it too. A stored 63.5 becomes 64 after rounding
  // and is refused.
  if (!(v >= 0.0f && v < 64.0f)) return -1;
  return static_cast<int>(v);
}

void setSliceTable(EditorContext& context, int slot, const float* positions, int count) {
  if (slot < 0 || slot >= kMaxMarkers) return;
  tm::SampleSlot& s = context.project().slots[static_cast<std::size_t>(slot)];
  // The snapshot must hold the old markers, so it comes before the count and positions change.
  context.pushUndo();
  const int n = std::clamp(count, 0, kMaxMarkers);
  s.sliceCount = static_cast<std::uint16_t>(n);
  // With null positions only the count changes and the stored positions stay.
  if (positions != nullptr) std::copy(positions, positions + n, s.slices.begin());
  commitSlices(context);
}

// Two envelopes follow the signal's magnitude, one quick and one slow, and an onset is where the
// quick one jumps clear of the slow one. Positions are written as fractions of the length, with 0
// always first. The output must have room for max values, and bad input returns 0 without writing.
int detectTransients(const float* data, int frames, double sampleRate, float* out, int max) {
  if (out == nullptr || data == nullptr || max < 1 || frames < 1 || !(sampleRate > 0.0)) return 0;
  const auto r = static_cast<float>(sampleRate);
  // One-pole smoothing coefficients. At 44100 Hz the fast time spans about 132 samples, giving
  // roughly 0.0075 per sample, and the slow one about 0.00045.
  const float fast = 1.0f - std::exp(-1.0f / (r * kFastSeconds));
  const float slow = 1.0f - std::exp(-1.0f / (r * kSlowSeconds));
  const int gap = std::max(static_cast<int>(sampleRate * kOnsetGapSeconds), 1);
  out[0] = 0.0f;
  int count = 1;
  int last = 0;
  bool armed = true;
  float fastEnv = 0.0f, slowEnv = 0.0f;
  for (int i = 0; i < frames && count < max; ++i) {
    const float x = std::fabs(data[i]);
    slowEnv += (x - slowEnv) * slow;
    fastEnv += (x - fastEnv) * fast;
    if (armed) {
      // With the slow envelope at 0.1 the fast one must pass 0.165. The constant 0.005 keeps tiny
      // ripples in near silence from counting. The gap is measured from sample 0 at first, so an
      // onset within the first 30 ms adds no second marker beside the one at 0.
      if (fastEnv > slowEnv * 1.6f + 0.005f && i - last > gap) {
        out[count++] = std::clamp(static_cast<float>(i) / static_cast<float>(frames), 0.0f, 1.0f);
        last = i;
        armed = false;
      }
    } else {
      // The sample that re-arms is not also tested for an onset.
      armed = slowEnv * 1.2f > fastEnv;
    }
  }
  return count;
}

// Four parts give 0, 0.25, 0.5 and 0.75. The request is held to 1 to 64, so the output needs room
// for 64 values.
void divideEvenly(float* out, int* count, int n) {
  const int m = std::clamp(n, 1, kMaxMarkers);
  for (int i = 0; i < m; ++i) out[i] = static_cast<float>(i) / static_cast<float>(m);
  *count = m;
}

void addSlicePoint(EditorContext& context, float position) {
  int slot = -1;
  const tm::SampleSlot* s = sliceSlot(context, slot);
  if (s == nullptr || s->sliceCount >= kMaxMarkers) return;
  const float p = std::clamp(position, 0.0f, 1.0f);
  // Works on a copy with one spare place, so a refused point leaves the project and its undo
  // history untouched.
  std::array<float, kMaxMarkers + 1> list{};
  int n = std::min<int>(s->sliceCount, kMaxMarkers);
  std::copy(s->slices.begin(), s->slices.begin() + n, list.begin());
  // An empty table first gets its fixed marker at 0, so adding 0.5 yields 0 and 0.5.
  if (n == 0) list[n++] = 0.0f;
  for (int i = 0; i < n; ++i)
    if (std::fabs(list[static_cast<std::size_t>(i)] - p) < kAddSpacing) return;
  // Finds the first marker not below the new one, which keeps the list sorted: 0.4 added to 0,
  // 0.25, 0.5 goes in at index 2. The tail must shift up before the value is written.
  const auto at = std::find_if(list.begin(), list.begin() + n, [p](float x) { return !(x < p); });
  std::copy_backward(at, list.begin() + n, list.begin() + n + 1);
  *at = p;
  setSliceTable(context, slot, list.data(), n + 1);
}

void BenchController::moveSlice(int marker, float position) {
  int slot = -1;
  tm::SampleSlot* s = sliceSlot(*context_, slot);
  if (s == nullptr || marker < 1 || marker >= s->sliceCount) return;
  const auto i = static_cast<std::size_t>(marker);
  const float lo = s->slices[i - 1] + SampleView::kSliceSpacing;
  const float hi = marker + 1 < s->sliceCount ? s->slices[i + 1] - SampleView::kSliceSpacing : kLastMarkerEnd;
  // Successive moves, as in a drag, go through the coalescing form of the snapshot rather than
  // pushUndo.
  context_->pushUndoCoalesced();
  // The upper limit is tested first, so it wins when the neighbours are too close for both
  // spacings to fit.
  s->slices[i] = position > hi ? hi : std::max(lo, position);
  commitSlices(*context_);
}

void BenchController::removeSlice(int marker) {
  int slot = -1;
  tm::SampleSlot* s = sliceSlot(*context_, slot);
  if (s == nullptr || marker < 1 || marker >= s->sliceCount) return;
  context_->pushUndo();
  // Closes the gap by moving later markers down one place: removing marker 2 of 5 puts 3 and 4 at
  // 2 and 3.
  std::copy(s->slices.begin() + marker + 1, s->slices.begin() + s->sliceCount, s->slices.begin() + marker);
  --s->sliceCount;
  commitSlices(*context_);
  requestRefresh();
}

void BenchController::clearChops() {
  int slot = -1;
  tm::SampleSlot* s = sliceSlot(*context_, slot);
  if (s == nullptr) return;
  context_->pushUndo();
  // Only the count is reset; the old positions stay in the array but are no longer counted.
  s->sliceCount = 0;
  commitSlices(*context_);
  requestRefresh();
}

void BenchController::divideSlices(int n) {
  int slot = -1;
  if (sliceSlot(*context_, slot) == nullptr) return;
  std::array<float, kMaxMarkers> positions{};
  int count = 0;
  divideEvenly(positions.data(), &count, n);
  setSliceTable(*context_, slot, positions.data(), count);
  requestRefresh();
}

void BenchController::detectSlices() {
  int slot = -1;
  if (sliceSlot(*context_, slot) == nullptr) return;
  const auto& samples = context_->pool().samples;
  if (slot >= static_cast<int>(samples.size()) || !samples[static_cast<std::size_t>(slot)]) return;
  const tm::Sample& sample = *samples[static_cast<std::size_t>(slot)];
  // The detector reads as many values as there are frames, so the left channel must really hold
  // that many.
  if (sample.frames < 1 || static_cast<int>(sample.left.size()) < sample.frames) return;
  std::array<float, kMaxMarkers> onsets{};
  const int count = detectTransients(sample.left.data(), sample.frames, sample.sampleRate, onsets.data(), kMaxMarkers);
  if (count < 1) return;
  setSliceTable(*context_, slot, onsets.data(), count);
  requestRefresh();
}

}  // namespace tavi
