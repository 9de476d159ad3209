// The macros strip.
//
// Index
// [SECTION] Cards: name, selection and fader
// [SECTION] Destinations: target sliders, removal, describeDestination
// [SECTION] Destination browser
// [SECTION] Rename popup
#include "editor/macros/macros_view.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "clip/fixed_text.h"
#include "editor/bench/controller/bench_controller.h"
#include "editor/bench/controller/param_help.h"
#include "editor/common/bench_colours.h"
#include "editor/common/layout_rects.h"
#include "editor/common/track_label.h"
#include "engine/param_catalogue.h"
#include "engine/samples/utf8_prefix.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/popups/popups.h"
#include "ui/widgets/interaction.h"
#include "ui/widgets/lists.h"
#include "ui/widgets/scroll_bar.h"
#include "ui/widgets/text_field.h"

namespace tavi {
namespace {

using bench::kAccent;
constexpr std::uint32_t kAccentDim = 0x8C8DC63F;
using bench::kLightGreen;
constexpr std::uint32_t kTrackFill = 0xFF202C19;
using bench::kLabelGrey;
using bench::kBrightText;
constexpr std::uint32_t kKnobOutline = 0x990E1208;
constexpr std::uint32_t kBaseLine = 0xFF20352A;
constexpr std::uint32_t kTargetBand = 0x593FC68D;
constexpr std::uint32_t kEntryHover = 0x2E8DC63F;

// A destination row's height: one line of text with room around it. The
// strip of cards above the rows is as tall as a card's name and fader need,
// so that the panel's least height shows two rows.
constexpr float kDestinationRow = 20.0f;
// The destination browser: its width, its content's width inside its padding
// and scroll bar, and the least width of an entry before its two columns
// become one.
constexpr float kBrowserWidth = 560.0f;
constexpr float kBrowserContentWidth = 532.0f;
constexpr float kLeastBrowserColumn = 150.0f;
constexpr float kCardsStrip = 30.0f;
// The destination list's scroll bar, at its right edge while it scrolls.
constexpr float kListBar = 4.0f, kListBarGap = 4.0f;

// The part of r inside area (empty sizes when they do not meet).
ui::Rect clipTo(const ui::Rect& r, const ui::Rect& area) {
  const float x0 = std::max(r.x, area.x), y0 = std::max(r.y, area.y);
  const float x1 = std::min(r.x + r.w, area.x + area.w), y1 = std::min(r.y + r.h, area.y + area.h);
  return ui::Rect{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

// The text of a fixed, zero-terminated name field.

// Where the pointer sits along a bar, 0 at its left end and 1 at its right.
float pointerFraction(const ui::Interaction& in, const ui::Rect& bar) {
  return std::clamp((in.pointer.x - bar.x) / std::max(bar.w, 1.0f), 0.0f, 1.0f);
}

// A horizontal drag applies at the press and on frames where the pointer
// moved, the release frame included: it can carry the last move.
bool pressedOrMoved(const ui::Interaction& in) {
  return in.pressed || ((in.held || in.released) && in.frameDelta.x != 0.0f);
}

// A press on a knob grabs it and changes nothing: the knob follows the
// pointer from its first move, so a click leaves the value as it was.
bool grabbed(const ui::Interaction& in, float knobX, float reach) {
  return in.pressed && std::fabs(in.pressPos.x - knobX) <= reach;
}

ui::InteractSpec boxSpec(const ui::Rect& r, ui::DragAxis axis = ui::DragAxis::Free) {
  ui::InteractSpec spec;
  spec.kind = ui::InteractKind::Box;
  spec.rect = r;
  spec.axis = axis;
  return spec;
}

// A command on one destination of a macro: kind 37 sets its target, 38 removes it.
tm::EditCommand destinationCommand(std::uint8_t kind, std::uint32_t track, std::uint32_t param, int macro,
                                   float target = 0.0f) {
  tm::EditCommand cmd;
  cmd.kind = kind;
  cmd.track = track;
  cmd.step = param;
  cmd.index = static_cast<std::uint32_t>(macro);
  cmd.value = target;
  return cmd;
}

// The sound a track plays, or null when the track or its sound index names none.
const tm::Sound* soundOfTrack(const tm::Part& part, int track) {
  if (track < 0 || track >= static_cast<int>(tm::kTracksPerPart)) return nullptr;
  const int sound = part.tracks[static_cast<std::size_t>(track)].soundIndex;
  if (sound < 0 || sound >= static_cast<int>(tm::kSoundsPerPart)) return nullptr;
  return &part.sounds[static_cast<std::size_t>(sound)];
}

}  // namespace

void MacrosView::submit(tm::EditCommand cmd) { context_->applyEdit(cmd); }

void MacrosView::draw(const ui::Rect& r) {
  const float s = ui::currentScale();
  const tm::Part& part = context_->project().part;
  ImGui::PushID(this);
  ui::Rect inner = insetRect(r, 2 * s, 2 * s);
  const ui::Rect strip = takeTop(inner, kCardsStrip * s);
  takeTop(inner, 4 * s);
  for (int i = 0; i < static_cast<int>(tm::kMacrosPerPart); ++i) {
    ImGui::PushID(i);
    drawCard(part, i, strip);
    ImGui::PopID();
  }
  drawDestinations(part, inner);
  if (browserMacro >= 0 && browserMacro < static_cast<int>(tm::kMacrosPerPart)) {
    MacroParamBrowser::Choice choice;
    drawParamBrowser(paramBrowser, choice, cardRects[static_cast<std::size_t>(browserMacro)]);
    if (choice.chosen) addChosenDestination(choice.param);
  }
  drawRenamePopup();
  ImGui::PopID();
}

// [SECTION] Cards: name, selection and fader

void MacrosView::drawCard(const tm::Part& part, int i, const ui::Rect& strip) {
  const float s = ui::currentScale();
  const float quarter = strip.w / 4.0f;
  const ui::Rect card{strip.x + static_cast<float>(i) * quarter + 4 * s, strip.y + 2 * s,
                      std::max(quarter - 8 * s, 0.0f), std::max(strip.h - 4 * s, 0.0f)};
  cardRects[static_cast<std::size_t>(i)] = card;
  const tm::Macro& macro = part.macros[static_cast<std::size_t>(i)];

  ui::Rect rest = card;
  ui::Rect nameRow = takeTop(rest, 14 * s);
  takeTop(rest, 2 * s);
  const ui::Rect bar = takeTop(rest, 8 * s);

  // The fader comes first so that it takes the pointer where it overlaps the card.
  const ui::Interaction fader =
      ui::interact("fader", boxSpec({bar.x, bar.y - 6 * s, bar.w, bar.h + 12 * s}, ui::DragAxis::Horizontal));
  if (fader.pressed) selectedMacro = i;
  const float knobAt = std::clamp(bar.x + bar.w * std::clamp(macro.value, 0.0f, 1.0f), bar.x + 5 * s,
                                  std::max(bar.x + bar.w - 5 * s, bar.x + 5 * s));
  if (pressedOrMoved(fader) && !grabbed(fader, knobAt, 5 * s)) {
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::MacroValue;
    cmd.index = static_cast<std::uint32_t>(i);
    cmd.value = pointerFraction(fader, bar);
    submit(cmd);
  }

  const ui::Interaction cell = ui::interact("cell", boxSpec(card));
  if (cell.doubleClicked && ui::contains(nameRow, cell.pointer.x, cell.pointer.y)) {
    selectedMacro = i;
    renameMacro = i;
    renameText = std::string(tm::fixedText(macro.name));
    renameRequested = true;
  } else if (cell.clicked || cell.doubleClicked) {
    selectedMacro = selectedMacro == i ? -1 : i;
  }

  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool selected = selectedMacro == i;
  if (selected) {
    ui::fillCircle(dl, ImVec2(nameRow.x + 2.5f * s, nameRow.y + nameRow.h * 0.5f), 2.5f * s, kAccent);
    nameRow.x += 9 * s;
    nameRow.w = std::max(nameRow.w - 9 * s, 0.0f);
  }
  std::string name(tm::fixedText(macro.name));
  if (name.empty()) name = "macro " + std::to_string(i + 1);
  if (macro.destCount > 0) name += "  (" + std::to_string(macro.destCount) + ")";
  ui::drawText(dl, nameRow, name, ui::TextRole::Small, selected ? kAccent : kLabelGrey, ui::Align::Start);

  const float value = std::clamp(macro.value, 0.0f, 1.0f);
  ui::fillRect(dl, bar, kTrackFill, 4);
  // The rounding never exceeds half the filled width, so a low value is a short pill, not a sliver.
  const float filled = bar.w * value;
  ui::fillRect(dl, {bar.x, bar.y, filled, bar.h}, selected ? kAccent : kAccentDim,
               std::min(4.0f, filled / (2 * s)));
  const float knobX = std::clamp(bar.x + bar.w * value, bar.x + 5 * s, std::max(bar.x + bar.w - 5 * s, bar.x + 5 * s));
  const ImVec2 knob(knobX, bar.y + bar.h * 0.5f);
  ui::fillCircle(dl, knob, 5 * s, selected ? kLightGreen : kAccent);
  ui::strokeCircle(dl, knob, 5 * s, kKnobOutline, 1);
}

// [SECTION] Destinations: target sliders, removal, describeDestination

void MacrosView::drawDestinations(const tm::Part& part, ui::Rect area) {
  const float s = ui::currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (area.h <= 0.0f) return;  // a strip squeezed to its faders
  if (selectedMacro < 0 || selectedMacro >= static_cast<int>(tm::kMacrosPerPart)) {
    ui::drawText(dl, area, "click a macro to see its destinations", ui::TextRole::Small, kLabelGrey,
                 ui::Align::Centre);
    return;
  }
  const int m = selectedMacro;
  const tm::Macro& macro = part.macros[static_cast<std::size_t>(m)];
  const int n = std::min<int>(macro.destCount, static_cast<int>(tm::kListCapacity));

  if (n == 0) {
    ui::drawText(dl, area, "no destinations", ui::TextRole::Small, kLabelGrey, ui::Align::Centre);
    return;
  }

  // Every row keeps a readable height; rows that do not fit scroll, with a
  // bar at the list's right edge, and the wheel over the list is its own.
  const float rowHeight = kDestinationRow * s;
  const float content = rowHeight * static_cast<float>(n);
  const float overflow = std::max(content - area.h, 0.0f);
  destinationScroll = std::clamp(destinationScroll, 0.0f, overflow);
  if (overflow > 0.0f) {
    const ui::Rect bar = takeRight(area, kListBar * s);
    takeRight(area, kListBarGap * s);
    const ImGuiIO& io = ImGui::GetIO();
    const ui::Rect list{area.x, area.y, area.w + (kListBar + kListBarGap) * s, area.h};
    // Hovering tests the clip too: a list scrolled out of the page's region takes nothing.
    if (io.MouseWheel != 0.0f && ImGui::IsWindowHovered() &&
        ImGui::IsMouseHoveringRect(ImVec2(list.x, list.y), ImVec2(list.x + list.w, list.y + list.h))) {
      destinationScroll = std::clamp(destinationScroll - io.MouseWheel * rowHeight, 0.0f, overflow);
      ui::takeWheel();
    }
    destinationScroll = ui::verticalScrollBar("macro.destinations.scroll", bar, area.h, content, destinationScroll);
  }
  dl->PushClipRect(ImVec2(area.x, area.y), ImVec2(area.x + area.w, area.y + area.h), true);
  for (int j = 0; j < n; ++j) {
    const tm::MacroDest dest = macro.dests[static_cast<std::size_t>(j)];  // a copy: edits below rewrite the list
    const ui::Rect row{area.x + 2 * s, area.y + static_cast<float>(j) * rowHeight + s - destinationScroll,
                       std::max(area.w - 4 * s, 0.0f), rowHeight - 2 * s};
    // A row scrolled out of the area is neither drawn nor hit; one its edge
    // cuts is hit only where it shows.
    const ui::Rect shown = clipTo(row, area);
    if (shown.h <= 0.0f) continue;
    ImGui::PushID(j);
    const DestinationInfo info = describeDestination(part, dest);

    const DestinationRow columns = destinationRow(row, s);
    const ui::Rect &labelColumn = columns.label, &bar = columns.bar, &travel = columns.travel;
    const ui::Rect& valueColumn = columns.value;

    const ui::Interaction target = ui::interact("target", boxSpec(clipTo(bar, area), ui::DragAxis::Horizontal));
    float targetValue = dest.target;
    const float range = info.maximum - info.minimum > 0.0f ? info.maximum - info.minimum : 1.0f;
    const auto at = [&](float v) {
      return travel.x + travel.w * std::clamp((v - info.minimum) / range, 0.0f, 1.0f);
    };
    const float targetAt = at(dest.target);
    if (pressedOrMoved(target) && !grabbed(target, targetAt, kTargetKnob * s)) {
      targetValue = info.minimum + (info.maximum - info.minimum) * pointerFraction(target, travel);
      submit(destinationCommand(tm::EditKind::SetMacroDest, dest.track, dest.param, m, targetValue));
    }
    const ui::Interaction whole = ui::interact("row", boxSpec(shown));
    if (target.rightClicked || whole.rightClicked) {
      submit(destinationCommand(tm::EditKind::RemoveMacroDest, dest.track, dest.param, m));
      ImGui::PopID();
      break;  // the list has changed under the rows still to come
    }

    const float current = info.base + (targetValue - info.base) * macro.value;
    const float centreY = bar.y + bar.h * 0.5f;
    ui::drawText(dl, labelColumn, info.label, ui::TextRole::Small, kBrightText, ui::Align::Start);
    ui::fillRect(dl, bar, kTrackFill, 3);
    const ImVec2 baseLine[2] = {ImVec2(at(info.base), bar.y), ImVec2(at(info.base), bar.y + bar.h)};
    ui::strokePolyline(dl, baseLine, kBaseLine, 1);
    const float bandFrom = std::min(at(info.base), at(targetValue));
    ui::fillRect(dl, {bandFrom, centreY - s, std::max(at(info.base), at(targetValue)) - bandFrom, 2 * s}, kTargetBand,
                 0);
    ui::fillCircle(dl, ImVec2(at(current), centreY), 2.5f * s, kLightGreen);
    ui::fillCircle(dl, ImVec2(at(targetValue), centreY), kTargetKnob * s, kAccent);
    ui::strokeCircle(dl, ImVec2(at(targetValue), centreY), kTargetKnob * s, kKnobOutline, 1);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(current));
    ui::drawText(dl, valueColumn, text, ui::TextRole::Caption, kLabelGrey, ui::Align::Start);
    ImGui::PopID();
  }
  dl->PopClipRect();
}

MacrosView::DestinationRow MacrosView::destinationRow(const ui::Rect& row, float s) {
  DestinationRow r;
  r.label = ui::Rect{row.x, row.y, row.w * 0.4f, row.h};
  const float valueWidth = std::min(46 * s, std::max(row.w - r.label.w, 0.0f));
  r.value = ui::Rect{row.x + row.w - valueWidth, row.y, valueWidth, row.h};
  const float barLeft = r.label.x + r.label.w + 2 * s;
  r.bar = ui::Rect{barLeft, row.y, std::max(r.value.x - 2 * s - barLeft, 0.0f), row.h};
  const float knob = std::min(kTargetKnob * s, r.bar.w / 2);
  r.travel = ui::Rect{r.bar.x + knob, r.bar.y, r.bar.w - 2 * knob, r.bar.h};
  return r;
}

void MacrosView::drawTitleRow(const ui::Rect& titleRow) {
  if (selectedMacro < 0 || selectedMacro >= static_cast<int>(tm::kMacrosPerPart)) return;
  const tm::Macro& macro = context_->project().part.macros[static_cast<std::size_t>(selectedMacro)];
  if (macro.destCount >= tm::kListCapacity) return;
  const float s = ui::currentScale();
  const char* label = "+ add destination";
  const float w = std::min(ui::measureText(label, ui::TextRole::Small).x + 16 * s, titleRow.w);
  const ui::Rect button{titleRow.x + titleRow.w - w, titleRow.y, w, titleRow.h};
  ImGui::PushID(this);
  const ui::Interaction add = ui::interact("macro.add", boxSpec(button));
  ui::drawText(ImGui::GetWindowDrawList(), button, label, ui::TextRole::Small, add.hovered ? kLightGreen : kAccent,
               ui::Align::End);
  if (add.clicked) openParamBrowser(selectedMacro);
  ImGui::PopID();
}

MacrosView::DestinationInfo MacrosView::describeDestination(const tm::Part& part, const tm::MacroDest& dest) {
  DestinationInfo info;
  info.label = "t" + std::to_string(dest.track + 1) + ":p" + std::to_string(dest.param);
  const tm::Sound* sound = soundOfTrack(part, dest.track);
  // A parameter past the sound's 64 values has no base to read: it keeps the plain label and range.
  if (sound == nullptr || dest.param >= tm::kSoundParamCount) return info;
  const tm::ParamInfo param = tm::paramInfoAt(sound->machine, dest.param);
  info.base = sound->params[dest.param];
  info.minimum = param.minValue;
  info.maximum = param.maxValue;
  // Named as the track list names the track: a sound without a name by its track.
  info.label = trackLabel(part, dest.track) + ":" + (param.id != nullptr ? param.id : "");
  return info;
}

// [SECTION] Destination browser

void MacroParamBrowser::open(std::vector<Row> newRows, std::string newTitle) {
  rows = std::move(newRows);
  title = std::move(newTitle);
  ui::openPopup("macro.paramBrowser");
}

MacroParamBrowser::Layout MacroParamBrowser::layout(const std::vector<Row>& rows, float s, float contentWidth) {
  if (!(contentWidth > 0.0f)) contentWidth = kBrowserContentWidth * s;
  const float gap = 8 * s;
  const int columns = (contentWidth - gap) / 2 >= kLeastBrowserColumn * s ? 2 : 1;
  const float columnWidth = (contentWidth - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  Layout out;
  float y = 0.0f;
  int column = 0;
  std::string_view previousGroup;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const Row& row = rows[static_cast<std::size_t>(i)];
    if (row.group != previousGroup) {
      previousGroup = row.group;
      if (column != 0) y += 40 * s + 4 * s;
      out.items.push_back({{0.0f, y, contentWidth, 20 * s}, i, true});
      y += 22 * s;
      column = 0;
    }
    out.items.push_back({{static_cast<float>(column) * (columnWidth + gap), y, columnWidth, 40 * s}, i, false});
    column = (column + 1) % columns;
    if (column == 0) y += 44 * s;
  }
  if (column != 0) y += 44 * s;
  out.contentHeight = y;
  return out;
}

float MacroParamBrowser::popupHeight(const Layout& layout, float s) {
  return std::clamp(layout.contentHeight + 42 * s, 140 * s, 520 * s);
}

void MacrosView::openParamBrowser(int m) {
  if (m < 0 || m >= static_cast<int>(tm::kMacrosPerPart)) return;
  const tm::Part& part = context_->project().part;
  const int t = context_->currentTrack();
  if (t < 0 || t >= part.numTracks) return;
  const tm::Sound* sound = soundOfTrack(part, t);
  if (sound == nullptr) return;

  std::vector<MacroParamBrowser::Row> rows;
  const std::uint32_t count = tm::paramCountForKind(sound->machine);
  for (std::uint32_t i = 0; i < count; ++i) {
    const ParamHelp* help = BenchController::paramHelp(static_cast<std::uint8_t>(sound->machine), i);
    if (help != nullptr && help->macro != 0) rows.push_back({i, help->label, help->group, help->help});
  }
  if (rows.empty()) return;
  browserMacro = m;
  browserTrack = t;
  paramBrowser.open(std::move(rows), "Macro " + std::to_string(m + 1) + "  ·  add to  " + trackLabel(part, t));
}

void MacrosView::drawParamBrowser(MacroParamBrowser& browser, MacroParamBrowser::Choice& result,
                                  const ui::Rect& anchor) {
  const float s = ui::currentScale();
  // The popup may be narrower than it wants on a small window; its entries
  // take the width it gets.
  const float width = std::min(kBrowserWidth * s, ui::popupRoom().x);
  const float contentWidth = std::max(width - (kBrowserWidth - kBrowserContentWidth) * s, 0.0f);
  const MacroParamBrowser::Layout layout = MacroParamBrowser::layout(browser.rows, s, contentWidth);
  if (!ui::beginAnchoredPopup("macro.paramBrowser", anchor, ImVec2(width, MacroParamBrowser::popupHeight(layout, s))))
    return;

  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImVec2 room = ImGui::GetContentRegionAvail();
  ui::drawText(ImGui::GetWindowDrawList(), {origin.x, origin.y, room.x, 18 * s}, browser.title, ui::TextRole::Small,
               kBrightText, ui::Align::Start);
  // Every opening starts at the first entry: clicks aimed at where the
  // entries stood must not land on others scrolled into their place.
  if (ImGui::IsWindowAppearing()) ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
  const ui::Rect areaRect{origin.x, origin.y + 22 * s, room.x, std::max(room.y - 22 * s, 0.0f)};
  const ui::ScrollArea area = ui::beginScrollArea("macro.paramBrowser.scroll", areaRect, layout.contentHeight);
  if (area.open) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (const MacroParamBrowser::Item& item : layout.items) {
      const MacroParamBrowser::Row& row = browser.rows[static_cast<std::size_t>(item.row)];
      const ui::Rect r{area.x + item.rect.x, area.y + item.rect.y, item.rect.w, item.rect.h};
      if (item.heading) {
        ui::drawText(dl, insetRect(r, 2 * s, 0), row.group, ui::TextRole::Title, kLabelGrey, ui::Align::Start);
        continue;
      }
      ImGui::PushID(static_cast<int>(row.param));
      const ui::Interaction cell = ui::interact("cell", boxSpec(r));
      if (cell.hovered) {
        ui::fillRect(dl, r, kEntryHover, 4);
        ui::fillRect(dl, {r.x, r.y, 3 * s, r.h}, kAccent, 0);
      }
      ui::Rect text = insetRect(r, 8 * s, 4 * s);
      ui::drawText(dl, takeTop(text, 17 * s), row.label, ui::TextRole::Body, kBrightText, ui::Align::Start);
      ui::drawText(dl, text, row.help, ui::TextRole::Caption, kLabelGrey, ui::Align::Start);
      if (cell.clicked) result = {row.param, true};
      ImGui::PopID();
    }
  }
  ui::endScrollArea(area);
  if (result.chosen) ui::closePopup();
  ui::endPopup();
}

void MacrosView::addChosenDestination(std::uint32_t param) {
  const tm::Part& part = context_->project().part;
  const tm::Sound* sound = browserTrack < part.numTracks ? soundOfTrack(part, browserTrack) : nullptr;
  if (sound == nullptr) return;
  // A new destination starts at the parameter's maximum, so the macro's sweep is audible at once.
  submit(destinationCommand(tm::EditKind::SetMacroDest, static_cast<std::uint32_t>(browserTrack), param, browserMacro,
                            tm::paramInfoAt(sound->machine, static_cast<int>(param)).maxValue));
}

// [SECTION] Rename popup

void MacrosView::drawRenamePopup() {
  if (renameMacro < 0 || renameMacro >= static_cast<int>(tm::kMacrosPerPart)) return;
  const float s = ui::currentScale();
  const ui::Rect anchor = cardRects[static_cast<std::size_t>(renameMacro)];
  if (renameRequested) ui::openPopup("macro.rename");
  if (!ui::beginAnchoredPopup("macro.rename", anchor, ImVec2(180 * s, 0.0f))) {
    renameMacro = -1;
    return;
  }
  if (renameRequested) {
    ImGui::SetKeyboardFocusHere();
    renameRequested = false;
  }
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ui::TextFieldStyle style;
  style.width = {ui::SizeMode::Fixed, 160.0f};
  style.placeholder = "macro name";
  const ui::TextFieldResult field = ui::textField("macro.renameField", {at.x, at.y, 160 * s, 24 * s}, &renameText, style);
  if (field == ui::TextFieldResult::Committed) {
    // The name field holds 23 bytes; a cut never splits a UTF-8 character.
    tm::EditCommand cmd;
    cmd.kind = tm::EditKind::MacroName;
    cmd.index = static_cast<std::uint32_t>(renameMacro);
    const std::size_t length = tm::utf8PrefixLength(renameText, sizeof cmd.text - 1);
    std::memcpy(cmd.text, renameText.data(), length);
    submit(cmd);
    ui::closePopup();
  } else if (field == ui::TextFieldResult::Cancelled) {
    ui::closePopup();
  }
  ui::endPopup();
}

}  // namespace tavi
