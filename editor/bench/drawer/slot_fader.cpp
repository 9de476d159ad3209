/*
 * Converts between three scales: the parameter's own range, the 0..1 share of the bar, and the
 * display range that is shown and typed. draw stores the row, handles the pointer, then paints
 * from the members as they stand after any report. Dragging and typing both end in onChange with a
 * value in the parameter's range. Neither writes `value`, so the thumb moves once setEntry has
 * brought the new one in.
 */
#include "editor/bench/drawer/slot_fader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/bench/common/box_interaction.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"

namespace tavi {
namespace {

constexpr float kLabelColumn = 78.0f;
constexpr float kValueColumn = 62.0f;
constexpr float kBarHeight = 5.0f;
constexpr float kThumbReach = 3.0f;  // above and below the bar
constexpr float kThumbGrab = 4.0f;   // either side of the thumb's centre, where a press grabs it

constexpr std::uint32_t kTrack = 0xFF202C19;
constexpr std::uint32_t kFill = 0xBF8DC63F;
constexpr std::uint32_t kLockBand = 0x4DA4D165;
constexpr std::uint32_t kBaseTick = 0x8C8A8870;
constexpr std::uint32_t kThumb = 0xFF8DC63F;
constexpr std::uint32_t kLockedThumb = 0xFFA4D165;

}  // namespace

SlotFader::SlotFader() {
  entry.onCommit = [this](int id, float typed) { commitEntry(id, typed); };
}

void SlotFader::setEntry(const FaderEntry& e) {
  // A refresh for the same parameter leaves the typed entry open, so typing survives it.
  if (entry.isOpen() && entry.openId() != e.param) entry.close();
  param = e.param;
  label = e.label;
  unit = e.unit;
  min = e.min;
  max = e.max;
  displayLow = e.displayLow;
  displayHigh = e.displayHigh;
  value = e.value;
  base = e.base;
  locked = e.locked;
  continuous = e.continuous;
}

// At scale 1 a row 300 wide gives 78 to the label and 62 to the value; the bar keeps 222 - 62 - 12
// = 148. In a narrow row the bar's width stops at 0.
SlotFader::Row SlotFader::row() const {
  const float s = ui::currentScale();
  Row r{};
  r.labelW = std::min(kLabelColumn * s, rect.w);
  r.restW = rect.w - r.labelW;
  r.valueW = std::min(kValueColumn * s, r.restW);
  r.barX = rect.x + r.labelW + 6 * s;
  r.barW = std::max(r.restW - r.valueW - 12 * s, 0.0f);
  return r;
}

// The floor under the divisor covers an empty range. With 20 to 220, a value of 70 gives 0.25.
float SlotFader::unitOf(float v) const { return std::clamp((v - min) / std::max(max - min, 1e-9f), 0.0f, 1.0f); }

std::string SlotFader::tooltipText() const {
  std::string text = label != nullptr ? label : "";
  text += locked ? " - locked to this hit" : " - the drum's own value";
  if (continuous) text += " - right-click to type";
  return text;
}

std::string SlotFader::valueText() const {
  const float span = std::fabs(displayHigh - displayLow);
  // A display range of 0..100 shows whole numbers, 0..10 one decimal and 0..1 three.
  const int decimals = span >= 100.0f ? 0 : span >= 5.0f ? 1 : 3;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals,
                static_cast<double>(displayLow + (displayHigh - displayLow) * unitOf(value)));
  std::string out = text;
  if (unit != nullptr && unit[0] != '\0') out += std::string(" ") + unit;
  return out;
}

void SlotFader::setFromX(float x) {
  if (param < 0) return;
  const Row r = row();
  // Past either end the end value holds; a bar of no width divides by 1.
  const float t = std::clamp((x - r.barX) / std::max(r.barW, 1.0f), 0.0f, 1.0f);
  if (onChange) onChange(param, min + (max - min) * t);
}

void SlotFader::commitEntry(int id, float typed) {
  // The span keeps its sign, so a range that runs downwards maps too: from 0 to -60, a typed -15
  // gives 0.25.
  const float span = displayHigh - displayLow;
  const float t = std::fabs(span) < 1e-9f ? 0.0f : std::clamp((typed - displayLow) / span, 0.0f, 1.0f);
  // Reports the id the entry hands in, not the fader's current param.
  if (onChange) onChange(id, min + (max - min) * t);
}

void SlotFader::draw(const ui::Rect& r) {
  if (param < 0 || label == nullptr) return;
  rect = r;
  const float s = ui::currentScale();
  tooltip = tooltipText();
  const ui::Interaction in = boxInteraction("row", r, ImGuiMouseCursor_ResizeEW, tooltip.c_str());
  const Row row = this->row();
  if (in.rightClicked && continuous) {
    const float display = displayLow + (displayHigh - displayLow) * unitOf(value);
    entry.open(r.x + row.labelW + row.restW - row.valueW + row.valueW * 0.5f, r.y + r.h * 0.5f,
               NumberEntry::Request{param, display, displayLow, displayHigh, label, unit});
  }
  // A press on the bar sets the value under it; one on the thumb grabs it
  // and changes nothing, and the thumb then moves as far as the pointer does.
  if (in.pressed) {
    const float thumbX = row.barX + row.barW * unitOf(value);
    const bool onThumb = std::fabs(in.pressPos.x - thumbX) <= kThumbGrab * s;
    // With the thumb at 100 and a press at 103 the offset is -3, so a pointer at 113 sets the
    // value under 110.
    grabOffset_ = onThumb ? thumbX - in.pressPos.x : 0.0f;
    if (!onThumb) setFromX(in.pressPos.x);
  } else if ((in.held || in.released) && in.frameDelta.x != 0.0f)
    setFromX(in.pressPos.x + grabOffset_ + in.totalDelta.x);
  // The report may have refreshed the drawer and blanked this fader.
  if (param < 0 || label == nullptr) {
    // The row is no longer painted, but the typed entry still gets its draw call for this frame.
    entry.draw(r);
    return;
  }

  ImDrawList* dl = ImGui::GetWindowDrawList();
  ui::drawText(dl, ui::Rect{r.x, r.y, row.labelW, r.h}, label, ui::TextRole::Small, 0xFF8A8870, ui::Align::Start);
  ui::drawText(dl, ui::Rect{r.x + row.labelW + row.restW - row.valueW, r.y, row.valueW, r.h}, valueText(),
               ui::TextRole::MonoAlt, 0xFFF0EED8, ui::Align::End);

  const float barH = kBarHeight * s;
  const ui::Rect bar{row.barX, r.y + (r.h - barH) * 0.5f, row.barW, barH};
  ui::fillRect(dl, bar, kTrack, 2.5f);
  const float fx = bar.x + bar.w * unitOf(value);
  if (!locked) {
    ui::fillRect(dl, ui::Rect{bar.x, bar.y, fx - bar.x, bar.h}, kFill, 2.5f);
  } else {
    // The band spans from the drum's own value to the lock's, whichever is larger, and is left out
    // when they almost coincide.
    const float gx = bar.x + bar.w * unitOf(base);
    if (std::fabs(fx - gx) > 0.5f * s)
      ui::fillRect(dl, ui::Rect{std::min(fx, gx), bar.y, std::fabs(fx - gx), bar.h}, kLockBand, 0.0f);
    ui::fillRect(dl, ui::Rect{gx - 0.5f * s, bar.y - kThumbReach * s, s, bar.h + 2 * kThumbReach * s}, kBaseTick, 0.0f);
  }
  ui::fillRect(dl, ui::Rect{fx - 2 * s, bar.y - kThumbReach * s, 4 * s, bar.h + 2 * kThumbReach * s},
               locked ? kLockedThumb : kThumb, 2.0f);
  entry.draw(r);
}

}  // namespace tavi
