/*
 * Draws the card, title strip, presets menu and modulation marks that bench panels share, and
 * keeps the values they show. drawFrame stores the rectangle from which contentRect and
 * drawPresetsMenu take their measurements, so it has to run before them. A gesture ends in
 * setParam and a menu choice in applyPreset; both update the records here first and then report
 * through onParamChanged. setParams goes the other way: it takes in fresh records and reports
 * nothing. normalise and denormalise convert between parameter units and 0..1, and drawModOverlay
 * passes the former's result to the panel's own handlePos to find a screen point.
 */
#include "editor/bench/common/param_widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "editor/common/bench_colours.h"
#include "editor/common/layout_rects.h"
#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/buttons.h"

namespace tavi {
namespace {

using bench::kPanelBody;
using bench::kOutline;
using bench::kLabelGrey;
constexpr std::uint32_t kLfoRange = 0x334A9EFF;
constexpr std::uint32_t kLfoEnds = 0x8C4A9EFF;
constexpr std::uint32_t kMacroMark = 0xFFFF9A4A;
constexpr std::uint32_t kLockMark = 0x8CA4D165;

// Rows of one menu column before the presets continue in the next.
constexpr int kMenuColumnRows = 16;
// Lengths here are in unscaled pixels; each use multiplies them by the current UI scale.
constexpr float kTitleStrip = 16.0f;
constexpr float kContentTop = 18.0f;  // two pixels below the drawn strip
constexpr float kContentInset = 6.0f;

// Display names of parameter ids, in lookup order.
struct LabelRow {
  const char* id;
  const char* label;
};
constexpr LabelRow kLabels[] = {
    {"tune", "Tune"},
    {"decay", "Decay"},
    {"level", "Level"},
    {"cutoff", "Cutoff"},
    {"reso", "Resonance"},
    {"mode", "Filter Mode"},
    {"attack", "Attack"},
    {"spread", "Spread"},
    {"ts_attack", "Transient Attack"},
    {"ts_sustain", "Transient Sustain"},
    {"flt_cutoff", "Filter Cutoff"},
    {"flt_reso", "Filter Resonance"},
    {"flt_type", "Filter Type"},
    {"amp_attack", "Amp Attack"},
    {"amp_hold", "Amp Hold"},
    {"amp_decay", "Amp Decay"},
    {"amp_sync", "Amp Tempo Sync"},
    {"amp_atk_div", "Amp Attack Division"},
    {"amp_dec_div", "Amp Decay Division"},
    {"fx_drive", "Drive"},
    {"fx_shape", "Drive Shape"},
    {"fx_crush", "Bit Crush"},
    {"fx_srr", "Rate Reduce"},
    {"flt2_cutoff", "Filter 2 Cutoff"},
    {"flt2_reso", "Filter 2 Resonance"},
    {"flt2_type", "Filter 2 Type"},
};

// Scans the table from the top. An id without a row is returned as it came, so the result may be
// the caller's own pointer and lives only as long as that id.
const char* labelOf(const char* id) {
  for (const LabelRow& row : kLabels)
    if (std::strcmp(row.id, id) == 0) return row.label;
  return id;
}

// The inner card: the frame less one pixel all round.
ui::Rect innerOf(const ui::Rect& frame, float s) { return insetRect(frame, s, s); }

}  // namespace

// Records without an id are left out, and a label shared by several records appears once, at its
// first place. With the title "Tone" and the ids flt_cutoff and flt_reso the text is "Tone: Filter
// Cutoff / Filter Resonance".
std::string ParamWidget::helpText() const {
  std::vector<std::string_view> kept;
  for (const ParamRecord& r : params) {
    if (r.info.id == nullptr || r.info.id[0] == '\0') continue;
    const std::string_view label = labelOf(r.info.id);
    if (std::find(kept.begin(), kept.end(), label) == kept.end()) kept.push_back(label);
  }
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) joined += " / ";
    joined += kept[i];
  }
  if (title.empty()) return joined;
  if (joined.empty()) return title;
  return title + ": " + joined;
}

bool ParamWidget::applyPreset(const ResolvedPreset& preset) {
  // Copies: the hook and every report may refresh the bench and replace the
  // presets this one came from.
  ValuePairs values = preset.values;
  const std::function<bool(ValuePairs&)> hook = preset.hook;
  if (hook && !hook(values)) return false;
  for (const auto& [index, value] : values) {
    // Every record showing this index takes the value before the report goes out. The callback may
    // replace params, so no reference into it is held across the call.
    for (ParamRecord& r : params)
      if (r.paramIndex == index) r.value = value;
    if (onParamChanged) onParamChanged(index, value);
  }
  return true;
}

void ParamWidget::setParams(std::vector<ParamRecord>&& records) {
  params = std::move(records);
  // drawModOverlay pairs records and overlays by position, so both lists must change length
  // together. Marks have to be filled in again after this.
  overlays.assign(params.size(), ParamOverlay{});
}

void ParamWidget::setParam(int i, float v) {
  if (i < 0 || i >= static_cast<int>(params.size())) return;
  ParamRecord& r = params[static_cast<std::size_t>(i)];
  if (v < r.info.minValue) v = r.info.minValue;
  if (v > r.info.maxValue) v = r.info.maxValue;
  r.value = v;
  // Copied out first: the callback may replace params, which would leave r dangling.
  const int index = r.paramIndex;
  if (onParamChanged && index >= 0) onParamChanged(index, v);
}

// Maps a value to its place in the range, clamped to 0..1. On a logarithmic range of 20 to 20000,
// 200 lands at a third, where the linear branch would give about 0.009. An empty or reversed range
// yields 0, which also avoids a division by zero.
float ParamWidget::normalise(const ParamRecord& r, float v) {
  const float lo = r.info.minValue, hi = r.info.maxValue;
  if (lo >= hi) return 0.0f;
  float t;
  if (r.logScale && lo > 0.0f) {
    // The logarithm of zero or a negative number is not finite, so v is raised to the minimum
    // first.
    v = std::max(v, lo);
    t = (std::log(v) - std::log(lo)) / (std::log(hi) - std::log(lo));
  } else {
    t = (v - lo) / (hi - lo);
  }
  return std::clamp(t, 0.0f, 1.0f);
}

// The inverse of normalise, with the same condition for the logarithmic branch; the two must agree
// or a handle would jump when dragged. Half way along a logarithmic 20 to 20000 gives about 632,
// along a linear one 10010.
float ParamWidget::denormalise(const ParamRecord& r, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  const float lo = r.info.minValue, hi = r.info.maxValue;
  if (r.logScale && lo > 0.0f) return std::exp(std::log(lo) + (std::log(hi) - std::log(lo)) * t);
  return lo + (hi - lo) * t;
}

void ParamWidget::drawFrame(const ui::Rect& rect) {
  frame = rect;
  const float s = ui::currentScale();
  const ui::Rect inner = innerOf(rect, s);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ui::fillRect(dl, inner, kPanelBody, 4.0f);
  ui::strokeRect(dl, inner, kOutline, 4.0f, 1.0f);
  if (title.empty()) return;
  // A card lower than the strip limits it to the card's own height, and the text rectangle below
  // is kept from going negative.
  const float strip = std::clamp(kTitleStrip * s, 0.0f, inner.h);
  const ui::Rect titleRect{inner.x + 8 * s, inner.y + s, std::max(inner.w - 16 * s, 0.0f),
                           std::max(strip - 2 * s, 0.0f)};
  ui::drawText(dl, titleRect, title, ui::TextRole::Small, kLabelGrey, ui::Align::Start);
}

// At scale 1 a titled frame of 200 by 100 leaves 186 by 68: one pixel off each side, 18 off the
// top, then 6 off each side.
ui::Rect ParamWidget::contentRect() const {
  const float s = ui::currentScale();
  ui::Rect inner = innerOf(frame, s);
  if (!title.empty()) takeTop(inner, kContentTop * s);
  return insetRect(inner, kContentInset * s, kContentInset * s);
}

std::vector<ui::MenuItem> ParamWidget::presetMenuItems() const {
  std::vector<ui::MenuItem> items;
  auto marker = [&items](ui::MenuItemKind kind, std::string label = {}) {
    ui::MenuItem item;
    item.kind = kind;
    item.label = std::move(label);
    items.push_back(std::move(item));
  };
  // Rows used so far in the current column; a column break sets it back to zero.
  int rows = 0;
  std::string group;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const ResolvedPreset& p = presets[i];
    if (p.group.empty()) {
      if (rows >= kMenuColumnRows) {
        marker(ui::MenuItemKind::ColumnBreak);
        rows = 0;
      }
    } else if (p.group != group) {
      if (rows > 0) {
        // A group that fits stays in this column under a separator; one that
        // does not starts the next column.
        int run = 0;
        // Counts only neighbours, so the presets of one group have to stand together in the list.
        for (std::size_t j = i; j < presets.size() && presets[j].group == p.group; ++j) ++run;
        if (rows + 1 + run > kMenuColumnRows) {
          marker(ui::MenuItemKind::ColumnBreak);
          rows = 0;
        } else {
          marker(ui::MenuItemKind::Separator);
          ++rows;
        }
      }
      marker(ui::MenuItemKind::Heading, p.group);
      ++rows;
      group = p.group;
    }
    // Commands are the preset's position plus one, which leaves 0 free; drawPresetsMenu subtracts
    // the one again.
    items.emplace_back(p.name, static_cast<std::uint32_t>(i + 1), false, true, std::string());
    ++rows;
  }
  return items;
}

void ParamWidget::drawPresetsMenu() {
  if (presets.empty()) return;
  const float s = ui::currentScale();
  // Panels use the same button and popup names, so the panel's address keeps their ids apart
  // within one window.
  ImGui::PushID(this);
  const ui::Rect button{frame.x + frame.w - 25 * s, frame.y + 2 * s, 22 * s, 16 * s};
  ui::ButtonStyle style;
  style.kind = ui::ButtonKind::Plain;
  style.compact = true;
  style.tooltip = "Presets for this panel";
  if (ui::button("presets", button, "\xE2\x96\xBE", style))
    ui::openMenuPopup("presetMenu", ImVec2(button.x, button.y + button.h));
  // The items are built only while the menu shows.
  ui::MenuChoice choice;
  if (ImGui::IsPopupOpen("presetMenu")) choice = ui::menuPopup("presetMenu", presetMenuItems());
  if (choice.chosen && choice.command >= 1 && choice.command <= presets.size()) {
    // A copy, because applying it can replace the presets list while its values are still being
    // reported.
    const ResolvedPreset chosen = presets[choice.command - 1];
    applyPreset(chosen);
  }
  ImGui::PopID();
}

void ParamWidget::drawModOverlay(ImDrawList* dl, int i) const {
  // Both lists are checked because they are public and could differ in length.
  if (i < 0 || i >= static_cast<int>(params.size()) || i >= static_cast<int>(overlays.size())) return;
  const ParamRecord& r = params[static_cast<std::size_t>(i)];
  const ParamOverlay& o = overlays[static_cast<std::size_t>(i)];
  const float s = ui::currentScale();
  auto at = [&](float v) { return handlePos(i, normalise(r, v)); };
  // The LFO range is drawn first, so the macro triangle and the lock diamond stay visible on top
  // of it. The triangle's tip ends one pixel above the handle point; the diamond is centred on it.
  if (o.hasLfo) {
    const ImVec2 ends[2] = {at(o.lfoLow), at(o.lfoHigh)};
    ui::strokePolyline(dl, ends, kLfoRange, 5.0f);
    ui::fillCircle(dl, ends[0], 1.5f * s, kLfoEnds);
    ui::fillCircle(dl, ends[1], 1.5f * s, kLfoEnds);
  }
  if (o.hasMacro) {
    const ImVec2 p = at(o.macroTarget);
    ui::fillTriangle(dl, ImVec2(p.x - 4 * s, p.y - 8 * s), ImVec2(p.x + 4 * s, p.y - 8 * s), ImVec2(p.x, p.y - s),
                     kMacroMark);
  }
  if (o.hasLock) {
    const ImVec2 p = at(o.lock);
    dl->AddQuadFilled(ImVec2(p.x, p.y - 4 * s), ImVec2(p.x + 4 * s, p.y), ImVec2(p.x, p.y + 4 * s),
                      ImVec2(p.x - 4 * s, p.y), ui::toDrawColour(kLockMark));
  }
}

}  // namespace tavi
