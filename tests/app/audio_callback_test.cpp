// The callback driven directly, through a device record whose user data is our own state, so every request size and
// every field it reads is ours.
#include "app/audio_callback.h"

#include <gtest/gtest.h>
#include <miniaudio.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "editor/audition_level.h"
#include "editor/editor_view.h"
#include "engine/factory/demo_project.h"
#include "engine/host/engine_host.h"
#include "engine/jam/friday_jam.h"
#include "engine/param_catalogue.h"

namespace tavi::tm {
namespace {

constexpr double rate = 48000.0;
// A centred track at gain 1 in the groove: its headroom times cos 45 degrees, on each side.
constexpr float level = 0.55f * 0.70710678f;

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

  // Starts again from a fresh host and callback state at `deviceRate`, the groove stopped, so only previews sound.
  void previewsAlone(double deviceRate) {
    host = std::make_unique<EngineHost>();
    state = std::make_unique<AudioCallbackState>();
    SetUp();
    host->running.store(0);
    host->sampleRate = deviceRate;
  }

  // Plays `frames` frames in device requests of at most `block`, appending the interleaved output to `out`.
  void play(std::uint32_t frames, std::uint32_t block, std::vector<float>& out) {
    for (std::uint32_t done = 0; done < frames; done += block) {
      const std::vector<float> part = request(std::min(block, frames - done));
      out.insert(out.end(), part.begin(), part.end());
    }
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
    ASSERT_FLOAT_EQ(out[2 * i], level * buffer[i]) << i;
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
         for (float& x : e) x *= level;
         return e;
       }()},
      {"half speed interpolates", 100, false, 0.5, {level * b[0], level * (b[0] + b[1]) * 0.5f, level * b[1]}},
      {"one frame never sounds", 1, false, 1.0, {}},
      {"no buffer is skipped", 100, true, 1.0, {}},
      {"a backward step never reads before the buffer", 100, false, -1.0, {level * b[0]}},
      {"a step past the end stops at once", 100, false, 1000.0, {level * b[0]}},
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
  preview(&b, 1.0);
  request(300);
  EXPECT_EQ(host->preview.position, 100.0);
}

TEST_F(AudioCallbackTest, ANewRequestStartsAtOnceWhileTheOneItCutsShortFadesOut) {
  host->running.store(0);
  const auto constant = [](std::size_t frames, float v) { return std::vector<float>(frames, v); };
  const auto fall = [](int frames, int i) { return i < frames ? static_cast<float>(frames - 1 - i) / frames : 0.0f; };
  const std::vector<float> ones = constant(1000, 1.0f), halves = constant(1000, 0.5f), zeros = constant(1000, 0.0f);
  const std::vector<float> shortOnes = constant(100, 1.0f), rising = ramp(1000);
  struct Case {
    const char* name;
    double deviceRate;
    std::vector<const std::vector<float>*> previews;  // handed over in turn, the last one heard
    std::vector<std::uint32_t> playedBefore;          // frames each earlier one plays before the next comes
    std::function<float(int)> expected;               // frame i from the last request on, before the level
    float largestStep;                                // between consecutive output frames, the request's included
  };
  const Case cases[] = {
      {"a sounding preview falls to silence in 132 frames at 44.1 kHz", 44100.0, {&ones, &zeros}, {50},
       [&](int i) { return fall(132, i); }, level / 132},
      {"and in 144 at 48 kHz", 48000.0, {&ones, &zeros}, {50}, [&](int i) { return fall(144, i); }, level / 144},
      {"the new one is heard whole from the request's frame on", 48000.0, {&zeros, &rising}, {50},
       [&](int i) { return rising[static_cast<std::size_t>(i)]; }, 0.001f * level},
      {"a parked one has nothing to fade", 48000.0, {&shortOnes, &rising}, {200},
       [&](int i) { return rising[static_cast<std::size_t>(i)]; }, level},
      {"a request within a fade carries the rest of it on", 48000.0, {&ones, &halves, &zeros}, {50, 20},
       [&](int i) { return fall(144, i + 20) + 0.5f * fall(144, i); }, 1.5f * level / 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    previewsAlone(c.deviceRate);
    std::vector<float> out;
    for (std::size_t p = 0; p < c.previews.size(); ++p) {
      preview(c.previews[p], 1.0);
      // Small device requests, so the fade runs on over several of them.
      play(p < c.playedBefore.size() ? c.playedBefore[p] : 300, 100, out);
    }
    const std::size_t start = out.size() / 2 - 300;
    for (std::size_t i = 0; i < 300; ++i)
      ASSERT_NEAR(out[2 * (start + i)], level * c.expected(static_cast<int>(i)), 1e-6f) << i;
    float largest = 0.0f;
    for (std::size_t i = start; i < start + 300; ++i) largest = std::max(largest, std::fabs(out[2 * i] - out[2 * i - 2]));
    EXPECT_LE(largest, c.largestStep + 1e-6f);
  }
}

// Sounds that reach full scale alone, restarted faster than the fade: the new one is heard from its request's frame as
// it would be alone, and the ones it cuts short fade out beside it only as far as the sum stays within full scale.
TEST_F(AudioCallbackTest, RestartsOfASoundAtFullScaleNeverPassIt) {
  constexpr int fadeFrames = 144;  // 3 ms at 48 kHz
  // Buffers as the editor hands over sounds too loud to play whole: lowered to full scale at the preview level.
  const auto atFullScale = [](std::vector<float> buffer) {
    for (float& x : buffer) x *= 3.0f;
    levelAudition(buffer, 1.0f);
    return buffer;
  };
  const std::vector<float> up = atFullScale(std::vector<float>(4800, 1.0f));
  const std::vector<float> down = atFullScale(std::vector<float>(4800, -1.0f));
  std::vector<float> halfUp = up;
  for (float& x : halfUp) x *= 0.5f;
  std::vector<float> quiet = up;
  for (float& x : quiet) x *= 0.01f;
  // A 1 kHz tone at once at its loudest, dying away.
  const std::vector<float> tone = atFullScale([] {
    std::vector<float> buffer(4800);
    for (std::size_t k = 0; k < buffer.size(); ++k)
      buffer[k] = std::cos(2.0f * std::numbers::pi_v<float> * 1000.0f * static_cast<float>(k) / 48000.0f) *
                  std::exp(-static_cast<float>(k) / 2400.0f);
    return buffer;
  }());
  const float full = level * up[0];  // one of them, alone
  struct Case {
    const char* name;
    std::vector<const std::vector<float>*> previews;  // handed over in turn, over and over
    std::uint32_t every;                              // frames between requests
    std::uint32_t block;                              // frames per device request
    std::function<float(int)> expected;  // frame i after a request, on the side of the one requested; NAN: unknown
    float largestStep;                   // between frames that are not a request's
  };
  const Case cases[] = {
      {"restarted every block", {&up}, 512, 512, [&](int) { return full; }, 0.0f},
      {"every 5 ms", {&up}, 240, 48, [&](int) { return full; }, 0.0f},
      {"every 1 ms, each within the fades of the two before", {&up}, 48, 48, [&](int) { return full; }, 0.0f},
      // The one cut short falls from the other side, so the sum rises from zero and is never lowered.
      {"opposite signs every 5 ms", {&up, &down}, 240, 48,
       [&](int i) { return i < fadeFrames ? full * static_cast<float>(i + 1) / fadeFrames : full; }, full / fadeFrames},
      {"opposite signs every 1 ms", {&up, &down}, 48, 48, [](int) { return NAN; }, 3.0f * full / fadeFrames},
      // A half-scale one leaves the fade of a full one only the room up to full scale; a full one leaves none.
      {"requests during fades, at full and half scale", {&up, &halfUp, &up}, 20, 20, [](int) { return NAN; },
       full / fadeFrames},
      {"a tone every 1 ms", {&tone}, 48, 48, [](int) { return NAN; }, INFINITY},  // its steps are the tone's
      // The fade's first frame, 143/144 of full scale, and the quiet one's hundredth pass full scale by only 0.3 %.
      {"a full-scale one cut short by a quiet one", {&up, &quiet}, 240, 48, [](int) { return NAN; }, full / fadeFrames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    previewsAlone(rate);
    std::vector<float> out;
    std::vector<std::size_t> requestFrames;
    for (std::size_t r = 0; r < 24; ++r) {
      preview(c.previews[r % c.previews.size()], 1.0);
      requestFrames.push_back(out.size() / 2);
      play(c.every, c.block, out);
    }
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
      ASSERT_LE(std::fabs(out[2 * i]), 1.0f) << "frame " << i;
      ASSERT_EQ(out[2 * i + 1], out[2 * i]) << "frame " << i;
    }
    // From the second request on, where the fades begin.
    for (std::size_t r = 1; r < requestFrames.size(); ++r)
      for (std::size_t i = 0; i < c.every; ++i) {
        const float side = std::copysign(1.0f, c.previews[r % c.previews.size()]->front());
        const float want = side * c.expected(static_cast<int>(i));
        if (!std::isnan(want)) {
          ASSERT_NEAR(out[2 * (requestFrames[r] + i)], want, 1e-6f) << r << " " << i;
        }
      }
    float largest = 0.0f;
    for (std::size_t i = 1; i < out.size() / 2; ++i)
      if (std::find(requestFrames.begin(), requestFrames.end(), i) == requestFrames.end())
        largest = std::max(largest, std::fabs(out[2 * i] - out[2 * i - 2]));
    EXPECT_LE(largest, c.largestStep + 1e-6f);
  }
}

TEST_F(AudioCallbackTest, AnAuditionPlaysAtTheGroovesLevelAndNeverPastFullScale) {
  host->running.store(0);
  struct Case {
    float peak, gain;
    float expected;  // the output's peak
  };
  const Case cases[] = {
      {3.0f, 1.0f, 1.0f},           {3.0f, 2.0f, 1.0f},          {0.5f, 1.0f, 0.5f * level},
      {0.5f, 1.8f, 0.9f * level},   {3.0f, 0.2f, 0.6f * level},  {0.5f, 3.0f, 1.0f * level},  // the gain held to 2
      {0.5f, NAN, 0.0f},            {0.5f, -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "peak " << c.peak << " gain " << c.gain);
    // A shape with its peak on a negative sample, which must keep its proportions.
    std::vector<float> buffer = {0.0f, 0.5f * c.peak, -c.peak, 0.25f * c.peak, 0.1f * c.peak, 0.0f, 0.0f};
    levelAudition(buffer, c.gain);
    preview(&buffer, 1.0);
    const std::vector<float> out = request(8);
    EXPECT_NEAR(out[4], -c.expected, 1e-6f);
    EXPECT_GE(out[4], -1.0f) << "never past full scale";
    EXPECT_NEAR(out[2], 0.5f * -out[4], 1e-6f);
    EXPECT_NEAR(out[6], 0.25f * -out[4], 1e-6f);
  }
}

// A sound without a room, auditioned and played by the engine on a centred track at gain 1, at full velocity and the
// audition's own rate: the two peaks agree within 0.1 %.
TEST_F(AudioCallbackTest, AnAuditionIsAsLoudAsTheGroovePlaysTheSound) {
  constexpr double auditionRate = 44100.0;
  Project project{};
  project.part.numTracks = 1;
  resetSound(project.part.sounds[0], MachineKind::Va);
  Track& track = project.part.tracks[0];
  track.soundIndex = 0;
  track.steps[0].on = 1;
  track.steps[0].velocity = 127;
  const auto peakOf = [](const std::vector<float>& out, std::size_t channel) {
    float peak = 0.0f;
    for (std::size_t i = channel; i < out.size(); i += 2) peak = std::max(peak, std::fabs(out[i]));
    return peak;
  };

  host->project = project;
  host->sampleRate = auditionRate;
  host->engine.prepare(auditionRate, audioBlockFrames);
  host->engine.loadProject(project);
  state->jam = nullptr;
  const std::vector<float> groove = request(22050);  // half a second: the hit and none after it
  const float groovePeak = peakOf(groove, 0);
  ASSERT_GT(groovePeak, 0.05f);
  EXPECT_FLOAT_EQ(peakOf(groove, 1), groovePeak);

  host->running.store(0);
  request(44100);  // the groove's note rings out
  EditorView view(*host, nullptr, 0);
  view.audition(project.part.sounds[0], 1.0f, 1.0f);
  const std::vector<float> audition = request(22050);
  EXPECT_NEAR(peakOf(audition, 0), groovePeak, 0.001f * groovePeak);
  EXPECT_FLOAT_EQ(peakOf(audition, 1), peakOf(audition, 0));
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
