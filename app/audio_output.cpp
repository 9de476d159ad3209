#include "app/audio_output.h"

#include <array>

#include "app/audio_callback.h"
#include "engine/factory/factory_slots.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"

namespace tavi::tm {

namespace {

constexpr double fallbackRate = 44100.0;
constexpr const char* noDeviceText = "no output device could be opened";
constexpr const char* noStartText = "the output device would not start";
constexpr const char* inUseText = "the output device is already in use";

// One device per process; the callback state outlives every block it serves.
ma_context context;
ma_device device;
AudioCallbackState callbackState;
AudioOutput* owner = nullptr;  // the output holding the device, if any

void releaseDevice() {
  ma_device_stop(&device);
  ma_device_uninit(&device);
  ma_context_uninit(&context);
}

}  // namespace

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(tavi::EngineHost& host, FridayJam& jam) {
  // The null back end "plays" on a machine without sound, which would hide that nothing can be heard; it is never one
  // of the system's choices.
  std::array<ma_backend, MA_BACKEND_COUNT> enabled{};
  std::size_t enabledCount = 0;
  if (ma_get_enabled_backends(enabled.data(), enabled.size(), &enabledCount) != MA_SUCCESS) enabledCount = 0;
  std::array<ma_backend, MA_BACKEND_COUNT> system{};
  std::size_t systemCount = 0;
  for (std::size_t i = 0; i < enabledCount; ++i) {
    if (enabled[i] != ma_backend_null) system[systemCount++] = enabled[i];
  }
  return open(host, jam, std::span<const ma_backend>(system.data(), systemCount));
}

bool AudioOutput::open(tavi::EngineHost& host, FridayJam& jam, std::span<const ma_backend> backends) {
  if (isOpen) return true;
  if (owner != nullptr) {
    // Initialising the shared device again would tear it from under the output that runs it.
    lastError = inUseText;
    return false;
  }
  // An empty list would let miniaudio fall back to its defaults, null included.
  if (backends.empty() ||
      ma_context_init(backends.data(), static_cast<ma_uint32>(backends.size()), nullptr, &context) != MA_SUCCESS) {
    lastError = noDeviceText;
    return false;
  }
  callbackState.host = &host;
  callbackState.jam = &jam;

  ma_device_config config = ma_device_config_init(ma_device_type_playback);
  config.playback.format = ma_format_f32;
  config.playback.channels = 2;
  config.dataCallback = audioCallback;
  config.pUserData = &callbackState;
  if (ma_device_init(&context, &config, &device) != MA_SUCCESS) {
    ma_context_uninit(&context);
    lastError = noDeviceText;
    return false;
  }

  // The device is not started yet, so nothing below races the callback.
  const auto rate = static_cast<double>(device.sampleRate);
  host.engine.prepare(rate, audioBlockFrames);
  host.sampleRate = rate > 0.0 ? rate : fallbackRate;
  loadFactorySamples(host.project, host.pool);
  host.publishSampleTable();
  host.engine.loadProject(host.project);
  jam.prepare(rate, audioBlockFrames);
  const double periodFrames = static_cast<double>(device.playback.internalPeriodSizeInFrames) *
                              static_cast<double>(device.playback.internalPeriods);
  host.outputLatencyMs = periodFrames * 1000.0 / host.sampleRate;

  if (ma_device_start(&device) != MA_SUCCESS) {
    releaseDevice();
    lastError = noStartText;
    return false;
  }
  isOpen = true;
  owner = this;
  return true;
}

void AudioOutput::close() {
  if (!isOpen) return;
  releaseDevice();
  isOpen = false;
  owner = nullptr;
}

}  // namespace tavi::tm
