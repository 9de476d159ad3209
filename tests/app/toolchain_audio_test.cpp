// The audio toolchain end to end: a miniaudio playback device on the null
// back end (so it runs on machines without sound) calls our data callback.
#include <gtest/gtest.h>
#include <miniaudio.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct CallbackCount {
  std::atomic<int> calls{0};
  std::atomic<unsigned> frames{0};
};

// Runs on the device's own thread, so it reaches the test's counters only through pUserData and
// changes them atomically.
void onData(ma_device* device, void* output, const void*, ma_uint32 frameCount) {
  auto* count = static_cast<CallbackCount*>(device->pUserData);
  auto* out = static_cast<float*>(output);
  // Two interleaved floats a frame, matching the stereo f32 format asked for below: 480 frames are
  // 960 samples.
  for (ma_uint32 i = 0; i < frameCount * 2; ++i) out[i] = 0.0f;
  count->calls.fetch_add(1, std::memory_order_relaxed);
  count->frames.fetch_add(frameCount, std::memory_order_relaxed);
}

TEST(ToolchainAudio, NullBackendCallsTheDataCallbackRepeatedly) {
  ma_backend backends[] = {ma_backend_null};
  ma_context context;
  ASSERT_EQ(ma_context_init(backends, 1, nullptr, &context), MA_SUCCESS);

  CallbackCount count;
  ma_device_config config = ma_device_config_init(ma_device_type_playback);
  config.playback.format = ma_format_f32;
  config.playback.channels = 2;
  config.dataCallback = onData;
  config.pUserData = &count;
  ma_device device;
  ASSERT_EQ(ma_device_init(&context, &config, &device), MA_SUCCESS);
  EXPECT_GT(device.sampleRate, 0u);
  EXPECT_EQ(device.playback.format, ma_format_f32);
  EXPECT_EQ(device.playback.channels, 2u);
  ASSERT_EQ(ma_device_start(&device), MA_SUCCESS);

  // Callbacks arrive on another thread, so the test polls; the deadline turns a silent back end
  // into a failed expectation instead of a hang.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (count.calls.load() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // The device goes before the context it was made from, and the counts are checked once no
  // callback can still change them.
  ma_device_stop(&device);
  ma_device_uninit(&device);
  ma_context_uninit(&context);
  EXPECT_GE(count.calls.load(), 3);
  EXPECT_GT(count.frames.load(), 0u);
}

}  // namespace
