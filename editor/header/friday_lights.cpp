// The Friday Night lights: a 30 Hz light clock that also checks the local
// time, beams that sweep behind the interface, a ring of bulbs over it that
// pulses with the steps, and the header's switch.
//
// The audio thread gates the jam on `enabled`, `fridayNow`, `anytime` and
// the transport, and paces it with `tempo`, reading them while this thread
// writes them; the writes therefore go through atomic references.
//
// Index
// [SECTION] Clock and state
// [SECTION] Beams
// [SECTION] Bulbs
// [SECTION] Switch
#include "editor/header/friday_lights.h"

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/widgets/buttons.h"

namespace tavi {
namespace {

// Light ticks between two looks at the clock: about half a second, so the
// switch wakes up soon after 20:00 without asking the system every frame.
constexpr std::int32_t kClockCheckTicks = 14;
constexpr int kFriday = 5;
constexpr int kFridayNightHour = 20;

// Colours turn once in about 2.8 s at 30 ticks per second.
constexpr float kHueStep = 0.012f;
// A step's flash falls to about a tenth within 12 ticks.
constexpr float kFlashDecay = 0.82f;
constexpr float kBeatFlash = 1.0f;
constexpr float kOffbeatFlash = 0.6f;

constexpr int kBeamCount = 4;
constexpr float kBeamHalfAngle = 0.26f;  // radians either side of a beam's axis
constexpr float kBeamHueSpeed = 1.3f;    // beams turn colour faster than they sweep

constexpr int kBulbCount = 64;
constexpr float kBulbBand = 34.0f;    // the header's strip, kept free of bulbs
constexpr float kBulbMargin = 10.0f;  // between the window's edge and the bulbs
constexpr float kBulbRadius = 2.0f;
constexpr float kGlowRadius = 7.0f;       // without a flash
constexpr float kGlowFlashRadius = 4.0f;  // added at a full flash
constexpr std::uint32_t kGlowAlpha = 0xD9;

constexpr float kSaturation = 0.95f;

template <class T>
void publish(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

std::uint32_t replaceAlpha(std::uint32_t argb, std::uint32_t alpha) { return (argb & 0x00FFFFFFu) | (alpha << 24); }

bool positive(const ui::Rect& r) { return r.w > 0.0f && r.h > 0.0f; }

}  // namespace

// [SECTION] Clock and state

std::tm systemLocalTime() {
  std::tm out{};
  const std::time_t now = std::time(nullptr);
  // A clock that cannot be read counts as Sunday, which keeps the switch off.
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &out) == nullptr) out = std::tm{};
  return out;
}

bool isFridayNight(const std::tm& t) { return t.tm_wday == kFriday && t.tm_hour >= kFridayNightHour; }

bool fridayLightsActive(const tm::FridayJam& jam) {
  return jam.enabled != 0 && (jam.anytime != 0 || jam.fridayNow != 0) && jam.playing != 0;
}

void updateFridayLights(tm::FridayJam& jam, const ui::FrameInfo& frame, bool playing, std::uint32_t engineStep,
                        double tempo) {
  static const LocalClock kSystemClock = systemLocalTime;
  updateFridayLights(jam, frame, playing, engineStep, tempo, kSystemClock);
}

void updateFridayLights(tm::FridayJam& jam, const ui::FrameInfo& frame, bool playing, std::uint32_t engineStep,
                        double tempo, const LocalClock& clock) {
  publish(jam.tempo, tempo);
  publish(jam.playing, static_cast<std::uint8_t>(playing ? 1 : 0));

  if (jam.nextLightTick > frame.time) return;
  // One tick per frame at most: a slow frame does not bring a burst of them.
  jam.nextLightTick += jam.lightPeriod;
  if (jam.nextLightTick <= frame.time) jam.nextLightTick = frame.time + jam.lightPeriod;

  const std::int32_t before = jam.clockCounter++;
  if (before == 0 || jam.clockCounter > kClockCheckTicks) {
    jam.clockCounter = 1;
    publish(jam.fridayNow, static_cast<std::uint8_t>(isFridayNight(clock()) ? 1 : 0));
  }

  if (!fridayLightsActive(jam)) {
    jam.flash = 0.0f;
    jam.lastStep = -1;
    return;
  }
  jam.hue += kHueStep;
  if (jam.hue > 1.0f) jam.hue -= 1.0f;

  const auto step = static_cast<std::int32_t>(engineStep);
  if (step >= 0 && step != jam.lastStep) {
    jam.lastStep = step;
    jam.flash = step % 4 == 0 ? kBeatFlash : kOffbeatFlash;
  }
  jam.flash *= kFlashDecay;
}

// [SECTION] Beams

void drawDiscoLights(const tm::FridayJam& jam, ImDrawList* drawList, const ui::Rect& display) {
  if (drawList == nullptr || !fridayLightsActive(jam) || !positive(display)) return;
  drawList->PushClipRect(ImVec2(display.x, display.y), ImVec2(display.x + display.w, display.y + display.h), true);

  const ImVec2 c(display.x + display.w * 0.5f, display.y + display.h * 0.5f);
  const float reach = std::hypot(display.w, display.h);
  const float alpha = std::clamp(jam.flash * 0.3f + 0.45f, 0.0f, 1.0f);
  const ImVec2 uv = drawList->_Data->TexUvWhitePixel;
  const auto edge = [&](float angle) { return ImVec2(c.x + reach * std::cos(angle), c.y + reach * std::sin(angle)); };

  // Each beam fades out from the centre towards the far corners: the centre vertex
  // carries the colour, the two far ones the same colour fully transparent.
  drawList->PrimReserve(3 * kBeamCount, 3 * kBeamCount);
  for (int i = 0; i < kBeamCount; ++i) {
    const float angle =
        static_cast<float>(i) * std::numbers::pi_v<float> * 0.5f + jam.hue * 2.0f * std::numbers::pi_v<float>;
    const std::uint32_t colour =
        ui::hsvColour(static_cast<float>(i) * 0.25f + jam.hue * kBeamHueSpeed, kSaturation, 1.0f, alpha);
    const ImU32 centre = ui::toDrawColour(colour);
    const ImU32 rim = ui::toDrawColour(replaceAlpha(colour, 0));
    drawList->PrimVtx(c, uv, centre);
    drawList->PrimVtx(edge(angle - kBeamHalfAngle), uv, rim);
    drawList->PrimVtx(edge(angle + kBeamHalfAngle), uv, rim);
  }
  drawList->PopClipRect();
}

// [SECTION] Bulbs

ui::Rect discoBulbTrack(const ui::Rect& display) {
  const float s = ui::currentScale();
  const float band = std::min(std::max(kBulbBand * s, 0.0f), display.h);
  const float margin = kBulbMargin * s;
  return {display.x + margin, display.y + band + margin, std::max(display.w - 2.0f * margin, 0.0f),
          std::max(display.h - band - 2.0f * margin, 0.0f)};
}

ImVec2 discoBulbCentre(const ui::Rect& track, int index) {
  const float w = track.w, h = track.h;
  float d = static_cast<float>(index) / static_cast<float>(kBulbCount) * (2.0f * (w + h));
  if (d < w) return {track.x + d, track.y};  // along the top, to the right
  d -= w;
  if (d < h) return {track.x + w, track.y + d};  // down the right edge
  d -= h;
  if (d < w) return {track.x + w - d, track.y + h};  // along the bottom, to the left
  d -= w;
  return {track.x, track.y + h - std::min(d, h)};  // up the left edge
}

void drawDiscoStrip(const tm::FridayJam& jam, ImDrawList* drawList, const ui::Rect& display) {
  if (drawList == nullptr || !fridayLightsActive(jam) || !positive(display)) return;
  const float s = ui::currentScale();
  const ui::Rect track = discoBulbTrack(display);
  // Bulbs sit at 55 % brightness between steps and light fully on a flash.
  const float darken = 1.0f - (jam.flash * 0.45f + 0.55f);
  const float glow = s * (jam.flash * kGlowFlashRadius + kGlowRadius);
  for (int i = 0; i < kBulbCount; ++i) {
    const std::uint32_t bright =
        ui::hsvColour(static_cast<float>(i) / static_cast<float>(kBulbCount) + jam.hue, kSaturation, 1.0f, 1.0f);
    const std::uint32_t colour = ui::lerpColour(bright, bright & 0xFF000000u, darken);
    const ImVec2 centre = discoBulbCentre(track, i);
    ui::glowDisc(drawList, centre, glow, replaceAlpha(colour, kGlowAlpha), replaceAlpha(colour, 0));
    ui::fillCircle(drawList, centre, kBulbRadius * s, colour);
  }
}

// [SECTION] Switch

void drawFridayToggle(tm::FridayJam& jam, const ui::Rect& r) {
  ui::ButtonStyle style;
  style.kind = ui::ButtonKind::Accent;
  style.disabled = jam.anytime == 0 && jam.fridayNow == 0;
  style.tooltip = "Friday Night mode - chip jam + disco lights (Fridays 20:00-23:59)";
  bool on = jam.enabled != 0;
  if (ui::toggleButton("friday", r, "FRI", &on, style)) publish(jam.enabled, static_cast<std::uint8_t>(on ? 1 : 0));
}

}  // namespace tavi
