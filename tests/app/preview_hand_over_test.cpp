// The preview voice's hand-over while the callback runs on a real device thread (miniaudio's null back end): the
// interface thread hands over previews far faster than the callback takes them, each a constant value of its own in a
// freshly allocated buffer, and every block the callback mixed must come whole from one of them, with at most the one
// it cut short fading out under it. Under ThreadSanitizer this also shows that no buffer is written while the callback
// may read it, the fading one included.
#include "engine/host/preview_hand_over.h"

#include <gtest/gtest.h>
#include <miniaudio.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "app/audio_callback.h"
#include "engine/host/engine_host.h"

namespace tavi::tm {
namespace {

constexpr double deviceRate = 48000.0;
constexpr int fadeFrames = 144;  // 3 ms at 48 kHz
// The device's period: longer than the fade, so a fade starts and ends within one block.
constexpr std::uint32_t periodFrames = 480;

// What the device thread saw, written by it alone and read once the device has stopped.
struct BlockCheck {
  AudioCallbackState state;
  std::atomic<int> blocksWithPreview{0};
  int blocksMixingMore = 0;
  int blocksOfNoPreview = 0;
};

// The preview number a value at the preview level stands for, or -1 when it is none: previews are whole numbers from
// 1 up, so any other value came from a buffer half written.
long wholePreview(float value) {
  const long preview = std::lround(value / previewLevel);
  return preview >= 1 && static_cast<float>(preview) * previewLevel == value ? preview : -1;
}

// One block of `n` frames (left channel at stride 2) is one preview, silent once it has ended, plus at most one that
// it cut short, falling along the fade's line to silence or to its own end. Returns false when it is not, with `heard`
// -1 where a value came from no preview at all.
bool onePreviewAndOneFading(const float* out, int n, long& heard) {
  heard = 0;
  // Past the fade: one preview whole, then silence if it ends.
  bool ended = false;
  for (int i = fadeFrames; i < n; ++i) {
    const float v = out[2 * i];
    if (v == 0.0f) {
      ended = true;
      continue;
    }
    const long p = wholePreview(v);
    if (p < 0 || ended || (heard != 0 && p != heard)) return heard = std::min(p, 0L), false;
    heard = p;
  }
  if (heard == 0) {
    // Nothing past the fade: a preview that ended before it, with no request in this block (one that came would still
    // sound, every preview being longer than the fade).
    ended = false;
    for (int i = 0; i < std::min(n, fadeFrames); ++i) {
      if (out[2 * i] == 0.0f) {
        ended = true;
        continue;
      }
      const long p = wholePreview(out[2 * i]);
      if (p < 0 || ended || (heard != 0 && p != heard)) return heard = std::min(p, 0L), false;
      heard = p;
    }
    return true;
  }
  // Over the fade: the preview heard plus one cut short under the fall, until the cut one ends.
  const auto weight = [](int i) { return static_cast<float>(fadeFrames - 1 - i) / fadeFrames; };
  const float cut = (out[0] / previewLevel - static_cast<float>(heard)) / weight(0);
  if (std::fabs(cut - std::round(cut)) > 0.05f || std::round(cut) < 0.0f) return false;
  bool cutEnded = false;
  for (int i = 0; i < std::min(n, fadeFrames); ++i) {
    const float rest = out[2 * i] / previewLevel - static_cast<float>(heard);
    if (std::fabs(rest) < 0.05f) {
      cutEnded = true;
      continue;
    }
    if (cutEnded || std::fabs(rest - std::round(cut) * weight(i)) > 0.05f) return false;
  }
  return true;
}

// The device's callback: the program's own, fed at most one block at a time so each block can be looked at.
void checkedCallback(ma_device* device, void* output, const void* input, std::uint32_t frameCount) {
  auto& check = *static_cast<BlockCheck*>(device->pUserData);
  auto* out = static_cast<float*>(output);
  while (frameCount > 0) {
    const std::uint32_t n = std::min<std::uint32_t>(frameCount, audioBlockFrames);
    audioCallback(device, out, input, n);
    long heard = 0;
    bool sideAlike = true;
    for (std::uint32_t i = 0; i < n; ++i) sideAlike = sideAlike && out[2 * i] == out[2 * i + 1];
    const bool explained = onePreviewAndOneFading(out, static_cast<int>(n), heard);
    if (heard < 0)
      ++check.blocksOfNoPreview;
    else if (!explained || !sideAlike)
      ++check.blocksMixingMore;
    if (heard != 0) check.blocksWithPreview.fetch_add(1, std::memory_order_relaxed);
    out += 2 * n;
    frameCount -= n;
  }
}

TEST(PreviewHandOver, EveryMixedBlockIsOnePreviewOverAtMostOneFadingOut) {
  auto host = std::make_unique<EngineHost>();
  auto check = std::make_unique<BlockCheck>();
  host->sampleRate = deviceRate;
  // An empty project: the sequencer runs, but only the preview sounds.
  host->engine.prepare(deviceRate, audioBlockFrames);
  host->engine.loadProject(host->project);
  check->state.host = host.get();

  ma_context context;
  const ma_backend null = ma_backend_null;
  ASSERT_EQ(ma_context_init(&null, 1, nullptr, &context), MA_SUCCESS);
  ma_device_config config = ma_device_config_init(ma_device_type_playback);
  config.playback.format = ma_format_f32;
  config.playback.channels = 2;
  config.sampleRate = static_cast<ma_uint32>(deviceRate);
  config.periodSizeInFrames = periodFrames;
  config.dataCallback = checkedCallback;
  config.pUserData = check.get();
  ma_device device;
  ASSERT_EQ(ma_device_init(&context, &config, &device), MA_SUCCESS);

  // The editor's storage behind the three slots, by slot; each preview replaces it with a new allocation, so a buffer
  // still read after its preview was replaced would be read after it was freed.
  std::array<std::vector<float>, PreviewHandOver::slotCount> storage;
  PreviewHandOver& preview = host->preview;
  int handedOver = 0;
  const auto handOver = [&] {
    ++handedOver;
    const std::size_t frames = 300 + static_cast<std::size_t>(handedOver % 7) * 150;
    std::vector<float>& buffer = storage[preview.writableIndex()];
    buffer = std::vector<float>(frames, static_cast<float>(handedOver));
    PreviewSlot& slot = preview.writable();
    slot.buffer = buffer.data();
    slot.length = static_cast<std::uint32_t>(buffer.size());
    slot.step = 1.0;
    preview.publish();
  };

  ASSERT_EQ(ma_device_start(&device), MA_SUCCESS);
  // Bursts of previews with no pause, then a short wait so that some play to their end: until enough blocks have
  // carried a preview, or a time that a loaded machine's device still fills.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (check->blocksWithPreview.load(std::memory_order_relaxed) < 200 && std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < 50; ++i) handOver();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ma_device_uninit(&device);
  ma_context_uninit(&context);

  EXPECT_GE(check->blocksWithPreview.load(), 200) << "the device played too few previews to tell";
  EXPECT_EQ(check->blocksMixingMore, 0);
  EXPECT_EQ(check->blocksOfNoPreview, 0);
  EXPECT_EQ(preview.requestCount(), static_cast<std::uint32_t>(handedOver));
}

TEST(PreviewHandOver, TheNewestRequestWinsAndNoSlotIsSharedBetweenTheSides) {
  PreviewHandOver preview;
  EXPECT_FALSE(preview.take()) << "nothing to take before the first request";
  EXPECT_EQ(preview.playable().buffer, nullptr);

  const float a = 1.0f, b = 2.0f, c = 3.0f;
  preview.writable() = {&a, 1, 1.0};
  preview.publish();
  preview.writable() = {&b, 1, 1.0};
  preview.publish();  // replaces the request the callback never took
  EXPECT_NE(preview.writableIndex(), preview.playableIndex());
  ASSERT_TRUE(preview.take());
  EXPECT_EQ(preview.playable().buffer, &b);
  EXPECT_FALSE(preview.take()) << "each request is taken once";

  // However many requests follow, the editor never holds the slot the callback plays.
  for (int i = 0; i < 10; ++i) {
    EXPECT_NE(preview.writableIndex(), preview.playableIndex());
    preview.writable() = {&c, 1, 1.0};
    preview.publish();
    EXPECT_EQ(preview.playable().buffer, &b) << "the playing slot is untouched until the callback takes another";
  }
  ASSERT_TRUE(preview.take());
  EXPECT_EQ(preview.playable().buffer, &c);
  EXPECT_EQ(preview.requestCount(), 12u);
}

}  // namespace
}  // namespace tavi::tm
