#include "engine/samples/sample_table_builder.h"

#include <algorithm>

namespace tavi::tm {

void buildSampleTable(SamplePool& pool, SampleTable& table,
                      const std::array<SampleSlot, kSampleSlotCount>& slots) {
  table.clear();
  const std::size_t count = std::min(kSampleSlotCount, pool.samples.size());
  for (std::size_t i = 0; i < count; ++i) {
    Sample* sample = pool.samples[i].get();
    if (sample == nullptr || sample->frames < 1) continue;
    // Never let a view claim more frames than the buffers behind it hold.
    std::size_t frames = std::min(static_cast<std::size_t>(sample->frames), sample->left.size());
    if (!sample->right.empty()) frames = std::min(frames, sample->right.size());
    if (frames == 0) continue;

    const std::size_t sliceCount = std::min<std::size_t>(slots[i].sliceCount, kMaxSlices);
    const auto firstSlice = slots[i].slices.begin();
    sample->slices.assign(firstSlice, firstSlice + static_cast<std::ptrdiff_t>(sliceCount));
    // The entry views the table's own copy, never the sample's list: both
    // tables are built from the same samples, and the other table may be
    // playing while this one is built.
    std::copy_n(firstSlice, sliceCount, table.sliceStorage[i].begin());

    SampleTableEntry& entry = table[i];
    entry.left = sample->left.data();
    entry.frames = static_cast<std::int32_t>(frames);
    entry.sampleRate = sample->sampleRate;
    entry.peak = sample->peak;
    entry.slices = sliceCount > 0 ? table.sliceStorage[i].data() : nullptr;
    entry.sliceCount = static_cast<std::uint32_t>(sliceCount);
    entry.right = sample->right.empty() ? nullptr : sample->right.data();
  }
}

}  // namespace tavi::tm
