#include "app/audio_output.h"

#include <dlfcn.h>

#include <array>
#include <atomic>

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
ma_device sharedDevice;
AudioCallbackState callbackState;
// The output holding the device, if any; taken by whichever thread opens one.
std::atomic<AudioOutput*> owner{nullptr};
// The back end's word that the device stopped (a server gone, a stream suspended) or runs again. Set on whatever thread
// the back end tells it on, read by the interface thread.
std::atomic<bool> backendStopped{false};

void onNotification(const ma_device_notification* notification) {
  if (notification->type == ma_device_notification_type_stopped) backendStopped.store(true, std::memory_order_relaxed);
  if (notification->type == ma_device_notification_type_started) backendStopped.store(false, std::memory_order_relaxed);
}

// Whether `prepare` has run for this rate and the callback's block size (unprepared, there are no scratch buffers).
bool preparedFor(const Engine& engine, double rate) {
  return engine.sampleRate == rate && engine.blockSize == audioBlockFrames &&
         engine.scratchLeft.size() == static_cast<std::size_t>(audioBlockFrames);
}
bool preparedFor(const FridayJam& jam, double rate) {
  return jam.sampleRate == rate && jam.scratch.size() == static_cast<std::size_t>(audioBlockFrames);
}

// How much audio the device holds ahead of the speaker: enough that the groove plays on while the audio thread waits a
// moment for a busy machine, little enough that a pressed pad still sounds at once (at most 40 ms in all). Sound servers
// of the PulseAudio kind take the period as the stream's target fill and ask for more as soon as a quarter of it has
// played, so one period of 40 ms keeps the most in hand; a sound card direct wants at least two periods.
struct Buffering {
  ma_uint32 periodMs;
  ma_uint32 periods;
};

Buffering bufferingFor(ma_backend backend) {
  if (backend == ma_backend_pulseaudio) return {40, 1};
  return {20, 2};
}

void releaseDevice() {
  ma_device_stop(&sharedDevice);
  ma_device_uninit(&sharedDevice);
  ma_context_uninit(&context);
}

// ALSA's error handler: the file, line, function and error code of the complaint, then its printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietSystemAudioErrors() {
  static bool done = false;
  if (done) return;
  done = true;
  // The same library that miniaudio loads for its ALSA back end, kept loaded so the handler stays in place.
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  const auto setHandler = reinterpret_cast<SetAlsaErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler != nullptr) setHandler(ignoreAlsaError);
}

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
  if (isOpen || waiting) return true;
  if (!initDevice(backends)) return false;
  if (!startLater) return startDevice(host, jam);
  waitingHost_ = &host;
  waitingJam_ = &jam;
  waiting = true;
  return true;
}

bool AudioOutput::start() {
  if (isOpen) return true;
  if (!waiting) {
    lastError = noDeviceText;
    return false;
  }
  waiting = false;
  return startDevice(*waitingHost_, *waitingJam_);
}

bool AudioOutput::initDevice(std::span<const ma_backend> backends) {
  AudioOutput* none = nullptr;
  if (!owner.compare_exchange_strong(none, this)) {
    // Initialising the shared device again would tear it from under the output that runs it.
    lastError = inUseText;
    return false;
  }
  // The device's thread runs in real time where the system allows it, so other work on the same cores cannot hold the
  // next block back; where it is refused miniaudio starts the thread at normal priority instead.
  ma_context_config contextConfig = ma_context_config_init();
  contextConfig.threadPriority = ma_thread_priority_realtime;
  // An empty list would let miniaudio fall back to its defaults, null included.
  if (backends.empty() ||
      ma_context_init(backends.data(), static_cast<ma_uint32>(backends.size()), &contextConfig, &context) != MA_SUCCESS) {
    owner.store(nullptr);
    lastError = noDeviceText;
    return false;
  }
  ma_device_config config = ma_device_config_init(ma_device_type_playback);
  config.playback.format = ma_format_f32;
  config.playback.channels = 2;
  config.dataCallback = audioCallback;
  config.pUserData = &callbackState;
  config.notificationCallback = onNotification;
  const Buffering buffering = bufferingFor(context.backend);
  config.periodSizeInMilliseconds = buffering.periodMs;
  config.periods = buffering.periods;
  if (ma_device_init(&context, &config, &sharedDevice) != MA_SUCCESS) {
    ma_context_uninit(&context);
    owner.store(nullptr);
    lastError = noDeviceText;
    return false;
  }
  return true;
}

bool AudioOutput::startDevice(tavi::EngineHost& host, FridayJam& jam) {
  // The device is not started yet, so nothing below races the callback.
  callbackState.host = &host;
  callbackState.jam = &jam;
  const auto rate = static_cast<double>(sharedDevice.sampleRate);
  // A device that comes back at the rate the engine and the jam were prepared for finds them as the last device left
  // them, between two blocks, with their buffers in place: preparing them again (the longest part of opening) is
  // skipped. Voices still ringing then ring on, as after a pause.
  if (!preparedFor(host.engine, rate)) host.engine.prepare(rate, audioBlockFrames);
  host.sampleRate = rate > 0.0 ? rate : fallbackRate;
  // Once a table is out the project's slots are the user's: a device that comes back must not refill them.
  if (host.engine.sampleTable.load() == nullptr) loadFactorySamples(host.project, host.pool);
  host.publishSampleTable();
  // Nothing has played since the editor's hand-overs of a device that went away: its project holds them all, so a copy
  // or commands still waiting (the ring may have filled meanwhile) must not replay over it.
  delete host.engine.snapshot.exchange(nullptr);
  host.engine.commandRead.store(host.engine.commandWrite.load(std::memory_order_acquire), std::memory_order_release);
  host.engine.loadProject(host.project);
  if (!preparedFor(jam, rate)) jam.prepare(rate, audioBlockFrames);
  const double periodFrames = static_cast<double>(sharedDevice.playback.internalPeriodSizeInFrames) *
                              static_cast<double>(sharedDevice.playback.internalPeriods);
  host.outputLatencyMs = periodFrames * 1000.0 / host.sampleRate;

  backendStopped.store(false, std::memory_order_relaxed);
  if (ma_device_start(&sharedDevice) != MA_SUCCESS) {
    releaseDevice();
    owner.store(nullptr);
    lastError = noStartText;
    return false;
  }
  isOpen = true;
  stopped_ = false;
  watch_.restart(callbackState.requests.load(std::memory_order_relaxed), StallWatch::Clock::now());
  return true;
}

void AudioOutput::close() {
  if (!isOpen && !waiting) return;
  releaseDevice();
  isOpen = false;
  waiting = false;
  owner.store(nullptr);
}

bool AudioOutput::stopped(StallWatch::Clock::time_point now) {
  if (!isOpen) return false;
  if (!stopped_) {
    const bool quiet = watch_.stalled(callbackState.requests.load(std::memory_order_relaxed), now);
    stopped_ = quiet || backendStopped.load(std::memory_order_relaxed) ||
               ma_device_get_state(&sharedDevice) != ma_device_state_started;
  }
  return stopped_;
}

ma_device* AudioOutput::device() const { return isOpen ? &sharedDevice : nullptr; }

std::uint32_t AudioOutput::requestsServed() { return callbackState.requests.load(std::memory_order_relaxed); }

}  // namespace tavi::tm
