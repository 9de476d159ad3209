#pragma once

#include <atomic>
#include <cstdint>

#include "app/preview_voice.h"

struct ma_device;

namespace tavi {
struct EngineHost;
}

namespace tavi::tm {

struct FridayJam;

// The callback renders in blocks of at most this many frames, the size the engine and the jam are prepared for.
inline constexpr std::int32_t audioBlockFrames = 512;

// The playback device's user data: what the callback plays and the two block buffers everything is mixed into before it
// is interleaved.
struct AudioCallbackState {
  tavi::EngineHost* host = nullptr;
  FridayJam* jam = nullptr;  // none: nothing plays along
  float left[audioBlockFrames] = {};
  float right[audioBlockFrames] = {};
  PreviewFade previewFade;  // what is left of previews cut short by newer ones
  // Device requests served so far, written by the callback alone: the interface thread watches it move to tell a
  // device that still calls back from one that has gone quiet.
  std::atomic<std::uint32_t> requests{0};
};

/// The device's data callback: engine, preview voice and jam for every block of at most 512 frames, interleaved into
/// the stereo f32 `output`. `input` is not read.
void audioCallback(ma_device* device, void* output, const void* input, std::uint32_t frameCount) noexcept;

}  // namespace tavi::tm
