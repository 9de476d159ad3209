#pragma once

#include <vector>

#include "engine/model/sample_table.h"
#include "engine/model/sound.h"

namespace tavi::tm {

// Renders one fresh note of `sound` (note 60) into `out`, mono, exactly as a
// voice plays it through its machine and the whole chain, backwards when the
// sound asks for it; no track modulation, locks or macros. `out` ends with
// max(frames, 0) samples. `table` may be null: sample-based material is then
// silent. Builds its own voice, so calls are independent; not for the audio
// thread (it allocates).
void renderSoundOffline(const Sound& sound, const SampleTable* table, double sampleRate, int frames,
                        std::vector<float>& out, float velocity);

}  // namespace tavi::tm
