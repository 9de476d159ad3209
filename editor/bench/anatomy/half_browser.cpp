/*
 * Steps through the presets of a drum part, or through the choices of its type record when no
 * presets are listed, using two arrows around a name and a small waveform. draw lays out the
 * boxes, turns a press into step or a replay, then paints the name and waveform. step moves
 * currentPreset or writes params[0], and both routes end in onHalfApplied, which is how the owner
 * learns that something should be heard. The name and the tooltip are read from the same two
 * places, so they follow whatever step has left there.
 */
#include "editor/bench/anatomy/half_browser.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "editor/bench/common/box_interaction.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/waveform_view.h"

namespace tavi {
namespace {

constexpr std::uint32_t kWave = 0x808DC63F;
constexpr std::uint32_t kName = 0xFFF0EED8;
constexpr std::uint32_t kArrowLit = 0xFF8DC63F;
constexpr std::uint32_t kArrowIdle = 0xFF2A3520;
constexpr float kArrowCell = 26.0f;
constexpr float kWaveShare = 0.42f;  // of the room between the arrows, at its right
constexpr float kLeastWaveRow = 120.0f;  // room between the arrows that shows the waveform beside the name

// An open chevron centred in r, pointing left (-1) or right (+1).
void chevron(ImDrawList* dl, const ui::Rect& r, int direction, std::uint32_t colour, float s) {
  // The sign of direction flips dx: for -1 the outer points land at cx + 2s and the tip at cx -
  // 2s, so the chevron points left.
  const float cx = r.x + r.w * 0.5f, cy = r.y + r.h * 0.5f, dx = 2 * s * static_cast<float>(direction);
  const ImVec2 points[3] = {ImVec2(cx - dx, cy - 4 * s), ImVec2(cx + dx, cy), ImVec2(cx - dx, cy + 4 * s)};
  ui::strokePolyline(dl, points, colour, 2.0f);
}

}  // namespace

// The samples are borrowed, while the peaks are built here once and reused by draw each frame. A
// null pointer or a count below 1 resets the peaks, so no peaks of an earlier half remain.
void HalfBrowser::setPreview(const float* samples, int count) {
  preview.samples = samples;
  preview.count = count;
  if (samples != nullptr && count >= 1)
    preview.peaks = ui::WaveformPeaks(std::span<const float>(samples, static_cast<std::size_t>(count)), 1.0);
  else
    preview.peaks = ui::WaveformPeaks();
}

int HalfBrowser::choiceCount() const {
  if (params.empty() || params[0].info.kind != tm::paramChoice) return 0;
  // The range includes both ends, hence + 1; the extra 0.5 makes the truncation round. A range of
  // 0 to 2 gives 3.5 and so 3 choices.
  return static_cast<int>(params[0].info.maxValue - params[0].info.minValue + 1.5f);
}

int HalfBrowser::choiceIndex() const {
  const int n = choiceCount();
  // Leaves before the clamp, whose upper bound n - 1 would fall below 0 without choices.
  if (n < 1) return 0;
  return std::clamp(static_cast<int>(std::lround(params[0].value)), 0, n - 1);
}

const char* HalfBrowser::choiceLabel(int index) const {
  const int n = choiceCount();
  if (n < 1 || params[0].info.labels == nullptr || index < 0 || index >= n) return nullptr;
  return params[0].info.labels[index];
}

void HalfBrowser::step(int direction) {
  if (params.empty()) return;
  const int n = static_cast<int>(presets.size());
  if (n >= 1) {
    // The double modulo wraps both ways: of 5 presets, stepping back from 0 gives (-1 % 5 + 5) % 5
    // = 4. With no current preset, forward lands on the first and back on the last.
    const int next = currentPreset >= 0 ? ((currentPreset + direction) % n + n) % n : (direction > 0 ? 0 : n - 1);
    const int before = currentPreset;
    // Moved before applyPreset, since that call runs onHalfApplied, which then already finds the
    // new position.
    currentPreset = next;
    // A copy, so the preset stays valid if a callback replaces the list while it is being applied.
    const ResolvedPreset chosen = presets[static_cast<std::size_t>(next)];
    // A refused half (no room in the pool) leaves the browser on what the sound still is.
    if (!applyPreset(chosen)) currentPreset = before;
    return;
  }
  const int choices = choiceCount();
  if (choices < 1) return;
  // Wraps like the preset step: of 3 choices, back from 0 gives (3 - 1) % 3 = 2.
  setParam(0, static_cast<float>((choices + (choiceIndex() + direction) % choices) % choices));
  if (onHalfApplied) onHalfApplied();
}

std::string HalfBrowser::helpText() const {
  // An index beyond the list counts as no preset, so a list that got shorter falls back to the
  // type's label.
  const bool fromPreset = currentPreset >= 0 && currentPreset < static_cast<int>(presets.size());
  std::string name;
  if (fromPreset) {
    name = presets[static_cast<std::size_t>(currentPreset)].name;
  } else if (const char* label = choiceLabel(choiceIndex())) {
    name = label;
  } else {
    return ParamWidget::helpText();
  }
  std::string text = title + ": " + name;
  if (!fromPreset) text += " (tweaked - between halves)";
  text += " - arrow through the halves; each one plays as you land on it.";
  return text;
}

ImVec2 HalfBrowser::handlePos(int, float t) const {
  const ui::Rect c = contentRect();
  return ImVec2(c.x + c.w * std::clamp(t, 0.0f, 1.0f), c.y + c.h * 0.5f);
}

bool HalfBrowser::applyPreset(const ResolvedPreset& preset) {
  const bool applied = ParamWidget::applyPreset(preset);
  // Reported whether or not the base class took the preset; the result goes back to step, which
  // restores currentPreset on false.
  if (onHalfApplied) onHalfApplied();
  return applied;
}

void HalfBrowser::draw(const ui::Rect& rect) {
  const float s = ui::currentScale();
  ImGui::PushID(this);
  drawFrame(rect);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Rect c = contentRect();
  // Kept in a member so that the text outlives the three interaction calls that take its c_str().
  hint = helpText();

  const ui::Rect prevCell{c.x, c.y, kArrowCell * s, c.h};
  const ui::Rect nextCell{c.x + c.w - kArrowCell * s, c.y, kArrowCell * s, c.h};
  const float fieldTop = c.y - 6 * s;
  const ui::Rect field{rect.x, fieldTop, rect.w, std::max(rect.y + rect.h - fieldTop, 0.0f)};
  // Under the title the content is only a few pixels high; the arrows take
  // the pointer over the whole height of the field, where they are seen.
  const ui::Rect prevHit{prevCell.x, field.y, prevCell.w, field.h};
  const ui::Rect nextHit{nextCell.x, field.y, nextCell.w, field.h};
  const ui::Interaction prev = boxInteraction("prev", prevHit, ImGuiMouseCursor_Hand, hint.c_str());
  const ui::Interaction next = boxInteraction("next", nextHit, ImGuiMouseCursor_Hand, hint.c_str());
  const ui::Interaction whole = boxInteraction("field", field, -1, hint.c_str());
  // The field lies under both arrows, so they are tested first; a press on an arrow steps and does
  // not replay as well.
  if (prev.pressed)
    step(-1);
  else if (next.pressed)
    step(+1);
  else if (whole.pressed && onHalfApplied)
    onHalfApplied();

  if (choiceCount() >= 1) {
    // 32 px a side is the 26 px arrow cell plus a 6 px gap. At scale 1, content 184 px wide leaves
    // exactly the 120 px that still shows the waveform.
    const ui::Rect inner{c.x + 32 * s, c.y, std::max(c.w - 64 * s, 0.0f), c.h};
    // In a narrow browser the name takes the row and the waveform gives way.
    const bool waveRow = inner.w >= kLeastWaveRow * s;
    if (waveRow && preview.count >= 1) {
      const float w = std::min(inner.w * kWaveShare, inner.w);
      ui::drawWholeWaveform(dl, ui::Rect{inner.x + inner.w - w, inner.y, w, inner.h}, preview.peaks, kWave, 0.8f);
    }
    const char* name = nullptr;
    if (currentPreset >= 0 && currentPreset < static_cast<int>(presets.size()))
      name = presets[static_cast<std::size_t>(currentPreset)].name.c_str();
    else
      name = choiceLabel(choiceIndex());
    // Beside a waveform the name gets the left half; the waveform takes the right 42%, which
    // leaves 8% between them.
    if (name != nullptr)
      ui::drawText(dl, ui::Rect{inner.x, inner.y, waveRow ? inner.w * 0.5f : inner.w, inner.h}, name,
                   ui::TextRole::Body, kName, ui::Align::Start);
    chevron(dl, prevCell, -1, prev.hovered || prev.held ? kArrowLit : kArrowIdle, s);
    chevron(dl, nextCell, +1, next.hovered || next.held ? kArrowLit : kArrowIdle, s);
    drawModOverlay(dl, 0);
  }
  drawPresetsMenu();
  ImGui::PopID();
}

}  // namespace tavi
