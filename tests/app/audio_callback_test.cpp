// The callback driven directly, through a device record whose user data is our own state, so every request size and
// every field it reads is ours.
#include "app/audio_callback.h"

#include <gtest/gtest.h>
#include <miniaudio.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/factory/demo_project.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"

namespace tavi::tm {
namespace {

constexpr double rate = 48000.0;

class AudioCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->project = buildDemoProject();
    host->engine.prepare(rate, audioBlockFrames);
    host->engine.loadProject(host->project);
    jam->prepare(rate, audioBlockFrames);
    state->host = host.get();
    state->jam = jam.get();
    device->pUserData = state.get();
  }

  // Runs one device request; returns the interleaved output.
  std::vector<float> request(std::uint32_t frames, float fill = 0.0f) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames), fill);
    audioCallback(device.get(), out.data(), nullptr, frames);
    return out;
  }

  // Hands a mono buffer to the preview voice the way the editor does.
  void preview(const std::vector<float>* buffer, double step) {
    PreviewSlot& slot = host->preview.writable();
    slot.step = step;
    slot.length = buffer != nullptr ? static_cast<std::uint32_t>(buffer->size()) : 0u;
    slot.buffer = buffer != nullptr ? buffer->data() : nullptr;
    host->preview.publish();
  }

  std::unique_ptr<EngineHost> host = std::make_unique<EngineHost>();
  std::unique_ptr<FridayJam> jam = std::make_unique<FridayJam>();
  std::unique_ptr<AudioCallbackState> state = std::make_unique<AudioCallbackState>();
  std::unique_ptr<ma_device> device = std::make_unique<ma_device>();
};

std::vector<float> ramp(std::size_t frames) {
  std::vector<float> buffer(frames);
  for (std::size_t k = 0; k < frames; ++k) buffer[k] = 0.001f * static_cast<float>(k + 1);
  return buffer;
}

TEST_F(AudioCallbackTest, LongRequestIsServedInBlocksOf512AndTheRest) {
  host->running.store(0);  // only the preview sounds, so every output frame is known
  const std::vector<float> buffer = ramp(2000);
  preview(&buffer, 1.0);
  const std::vector<float> out = request(1200);
  for (std::size_t i = 0; i < 1200; ++i) {
    ASSERT_FLOAT_EQ(out[2 * i], 0.8f * buffer[i]) << i;
    ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
  }
  // The block buffers still hold the last block (176 frames, from frame 1024) over the tail of the one before it (512
  // frames, from frame 512).
  for (std::size_t j = 0; j < 512; ++j) {
    const std::size_t frame = j < 176 ? 1024 + j : 512 + j;
    ASSERT_EQ(state->left[j], out[2 * frame]) << j;
  }
  EXPECT_EQ(host->engine.sampleClock, 1200u);
}

TEST_F(AudioCallbackTest, EmptyRequestTouchesNothing) {
  const std::vector<float> buffer = ramp(100);
  preview(&buffer, 1.0);
  float sentinel = 7.0f;
  audioCallback(device.get(), &sentinel, nullptr, 0);
  EXPECT_EQ(sentinel, 7.0f);
  EXPECT_EQ(host->engine.sampleClock, 0u);
  EXPECT_TRUE(host->preview.take()) << "the request still waits for a block that plays";
}

TEST_F(AudioCallbackTest, PreviewPlaysEachRequestOnceAndParksAtItsEnd) {
  host->running.store(0);
  struct Case {
    const char* name;
    std::size_t length;
    bool nullBuffer;
    double step;
    std::vector<float> expected;  // frames of the output, all later frames silent
  };
  const std::vector<float> b = ramp(100);
  const Case cases[] = {
      {"plays frames 0 to 98 of 100", 100, false, 1.0,
       [&] {
         std::vector<float> e(b.begin(), b.end() - 1);
         for (float& x : e) x *= 0.8f;
         return e;
       }()},
      {"half speed interpolates", 100, false, 0.5, {0.8f * b[0], 0.8f * (b[0] + b[1]) * 0.5f, 0.8f * b[1]}},
      {"one frame never sounds", 1, false, 1.0, {}},
      {"no buffer is skipped", 100, true, 1.0, {}},
      {"a backward step never reads before the buffer", 100, false, -1.0, {0.8f * b[0]}},
      {"a step past the end stops at once", 100, false, 1000.0, {0.8f * b[0]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> buffer(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(c.length));
    preview(c.nullBuffer ? nullptr : &buffer, c.step);
    const std::vector<float> out = request(700);
    const std::size_t checked = c.step == 0.5 ? c.expected.size() : 700;
    for (std::size_t i = 0; i < checked; ++i) {
      const float want = i < c.expected.size() ? c.expected[i] : 0.0f;
      ASSERT_FLOAT_EQ(out[2 * i], want) << i;
    }
  }

  // A new request of the same buffer starts again from its first frame.
  preview(&b, 1.0);
  request(300);
  EXPECT_EQ(host->preview.position, 100.0);
  preview(&b, 1.0);
  EXPECT_FLOAT_EQ(request(1)[0], 0.8f * b[0]);
}

TEST_F(AudioCallbackTest, TransportAndFridayFlagsGateTheJamAndTheSequencer) {
  struct Case {
    std::uint8_t running, enabled, anytime, fridayNow;
    bool jamPlays;
  };
  const Case cases[] = {
      {1, 1, 1, 0, true},  {1, 1, 0, 1, true},  {1, 1, 0, 0, false},
      {1, 0, 1, 1, false}, {0, 1, 1, 1, false},  // a stopped transport silences
                                                 // the jam even on a Friday night
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.running) << int(c.enabled) << int(c.anytime) << int(c.fridayNow));
    host = std::make_unique<EngineHost>();
    jam = std::make_unique<FridayJam>();
    SetUp();
    host->running.store(c.running);
    jam->enabled = c.enabled;
    jam->anytime = c.anytime;
    jam->fridayNow = c.fridayNow;
    // 0.3 s: past the second step of the groove and of the jam at 120 bpm.
    std::vector<float> out;
    for (int r = 0; r < 3; ++r) out = request(4800);
    EXPECT_EQ(jam->running != 0, c.jamPlays);
    EXPECT_EQ(jam->stepIndex > 0, c.jamPlays);
    EXPECT_EQ(host->engine.currentStep.load() > 0, c.running != 0);
    float peak = 0.0f;
    for (const float x : out) {
      ASSERT_TRUE(std::isfinite(x));
      peak = std::max(peak, std::fabs(x));
    }
    EXPECT_EQ(peak > 0.0f, c.running != 0 || c.jamPlays);
  }
}

}  // namespace
}  // namespace tavi::tm
