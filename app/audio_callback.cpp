#include "app/audio_callback.h"

#include <miniaudio.h>

#include <algorithm>
#include <atomic>

#include "engine/host/engine_host.h"
#include "engine/host/process_context.h"
#include "engine/jam/friday_jam.h"

namespace tavi::tm {

namespace {

// The jam plays while it is switched on, it is Friday night (or the program was told to play any time) and the
// transport runs. The editor writes these single bytes from its own thread.
bool jamGateOpen(FridayJam& jam, bool transportPlaying) noexcept {
  const auto flag = [](std::uint8_t& b) { return std::atomic_ref<std::uint8_t>(b).load(std::memory_order_relaxed); };
  return flag(jam.enabled) != 0 && (flag(jam.anytime) != 0 || flag(jam.fridayNow) != 0) && transportPlaying;
}

}  // namespace

void audioCallback(ma_device* device, void* output, const void* /*input*/, std::uint32_t frameCount) noexcept {
  auto& state = *static_cast<AudioCallbackState*>(device->pUserData);
  EngineHost& host = *state.host;
  // One writer: a plain load and store, no locked instruction on the audio thread.
  state.requests.store(state.requests.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);

  ProcessContext context;
  const std::uint8_t running = host.running.load(std::memory_order_relaxed);
  context.transportPlaying = running;
  context.sequencerRuns = running;
  context.tempo = 0.0;  // the part's own tempo

  auto* out = static_cast<float*>(output);
  std::uint32_t remaining = frameCount;
  while (remaining > 0) {
    const int n = static_cast<int>(std::min<std::uint32_t>(remaining, audioBlockFrames));
    std::fill(state.left, state.left + n, 0.0f);
    std::fill(state.right, state.right + n, 0.0f);
    host.engine.process(state.left, state.right, n, context);
    mixPreview(host.preview, state.previewFade, host.sampleRate, state.left, state.right, n);
    if (state.jam != nullptr) {
      FridayJam& jam = *state.jam;
      const double tempo = std::atomic_ref<double>(jam.tempo).load(std::memory_order_relaxed);
      jam.render(state.left, state.right, n, tempo, jamGateOpen(jam, context.transportPlaying != 0));
    }
    for (int i = 0; i < n; ++i) {
      out[2 * i] = state.left[i];
      out[2 * i + 1] = state.right[i];
    }
    out += 2 * n;
    remaining -= static_cast<std::uint32_t>(n);
  }
}

}  // namespace tavi::tm
