#include "ui/header/header.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ui/context/shortcuts.h"
#include "ui/context/state_store.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/header/caption_buttons.h"
#include "ui/header/chrome_glyphs.h"
#include "ui/header/header_dialogs.h"
#include "ui/header/main_menu.h"
#include "ui/header/preset_box.h"
#include "ui/header/transport.h"
#include "ui/popups/tooltip.h"
#include "ui/widgets/box_item.h"
#include "ui/widgets/page_rail.h"

namespace tavi::ui {

namespace {

constexpr float kRowHeight = 36.0f;
constexpr float kRowGap = 8.0f;
constexpr float kSideInset = 4.0f;
constexpr float kGap = 8.0f;
constexpr float kUndoButton = 24.0f;
constexpr float kUndoSpacing = 4.0f;
constexpr float kFreeRoom = 48.0f;         // row 1 keeps this much free before the status takes its share
constexpr float kStatusPadding = 4.0f;
// The status's words keep this clear of the caption buttons after them. The
// row's gap before them is wider, and they move this far into it, so they
// keep as much from the redo button.
constexpr float kStatusClear = 4.0f;
constexpr float kStatusGap = 16.0f;  // between the status text and the message after it
constexpr float kLeastFailure = 96.0f;  // a failure keeps this much, "Could not open…" in the small text
// What the status keeps before the blocks left of it give way: a failure at
// its least beside a short audio status such as "No sound". A fixed amount,
// so that nothing left of the status moves with what it shows.
constexpr float kStatusKeep = kLeastFailure + kStatusGap + 48.0f;
constexpr float kBlockGap = 8.0f;  // between the second row's blocks

constexpr std::uint32_t kDimText = 0xFF8A8870;
constexpr std::uint32_t kWarning = 0xFFD0A828;
constexpr std::uint32_t kError = 0xFFC84830;

constexpr std::array<ShortcutRow, 4> kGeneralShortcuts = {{
    {"Ctrl+Z", "Undo"},
    {"Ctrl+Shift+Z", "Redo"},
    {"Ctrl+S", "Save"},
    {"Ctrl+O", "Open"},
}};

bool needsSecondRow(const HeaderOptions& o) {
  return o.pageLabels.size() > 1 || o.showTransport || o.reserveContentRow;
}

std::uint32_t statusColour(StatusTone tone) {
  return tone == StatusTone::Warning ? kWarning : tone == StatusTone::Error ? kError : kDimText;
}

// The status's tooltip over r: `head` (the line's whole text, where what it
// shows is cut or shortened) above the detail, one finding a line. A long
// list of findings is cut to the window's height, but the head and the
// first finding always show.
void statusTooltip(const char* id, const Rect& r, std::string_view head, std::string_view detail) {
  if (head.empty() && detail.empty()) return;
  const Interaction in = interactBox(id, r, ImGuiMouseCursor_Arrow, nullptr);
  if (!in.hovered || in.held) return;
  std::string tooltip(head);
  if (!head.empty() && !detail.empty()) tooltip += '\n';
  tooltip += detail;
  const std::size_t headLines = head.empty() ? 0 : 1 + static_cast<std::size_t>(std::ranges::count(head, '\n'));
  hint(tooltip, headLines + 1);
}

// One text of the status line with its tooltip: `whole` when the text shown
// is cut or shortened, then the detail.
void drawStatusPart(const char* id, const Rect& r, std::string_view text, std::string_view whole,
                    std::string_view detail, StatusTone tone, Align align) {
  if (text.empty() || r.w <= 0.0f || r.h <= 0.0f) return;
  drawText(ImGui::GetWindowDrawList(), r, text, TextRole::Small, statusColour(tone), align);
  const bool told = !fitText(text, TextRole::Small, r.w).cut && text == whole;
  statusTooltip(id, r, told ? std::string_view() : whole, detail);
}

bool isCount(std::string_view word) {
  return !word.empty() && std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a line may end at the space at `at`: never between a count and
// its word ("2 warnings"). A pair wider than the line is cut on it instead.
bool breakableAt(std::string_view text, std::size_t at) {
  const std::size_t start = text.rfind(' ', at == 0 ? 0 : at - 1);
  const std::size_t wordStart = start == std::string_view::npos || start >= at ? 0 : start + 1;
  return !isCount(text.substr(wordStart, at - wordStart));
}

// The end of the last whole word of text that fits `width` on one line; 0
// when not even the first fits.
std::size_t wordsThatFit(std::string_view text, float width) {
  std::size_t end = 0;
  for (std::size_t next = 0; next < text.size();) {
    next = std::min(text.find(' ', next + 1), text.size());
    if (next < text.size() && !breakableAt(text, next)) continue;
    if (fitText(text.substr(0, next), TextRole::Small, width).cut) break;
    end = next;
  }
  return end;
}

std::string_view trimLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The most lines the status shows in its row: the small text's lines fit
// three to a row, but two read better where they say enough.
constexpr std::size_t kMostStatusLines = 3;

// The short form laid over a few lines of `width`, views into the text.
struct ShortLines {
  std::array<std::string_view, kMostStatusLines> line;
  std::size_t count = 0;
};

// Whole words on every line but the last, which takes the rest (cut with an
// ellipsis when drawn); a word too wide for its line ends the wrap there.
ShortLines wrapWords(std::string_view text, float width, std::size_t lines) {
  ShortLines out;
  while (!text.empty() && out.count < lines) {
    const std::size_t end = out.count + 1 == lines ? 0 : wordsThatFit(text, width);
    if (end == 0 || end == text.size()) {
      out.line[out.count++] = text;
      break;
    }
    out.line[out.count++] = text.substr(0, end);
    text = trimLeft(text.substr(end));
  }
  return out;
}

// How far into `text` the lines show it uncut: the end of the shown part of
// the last line, as an offset into the text they were cut from.
std::size_t shownUpTo(std::string_view text, const ShortLines& lines, float width) {
  if (lines.count == 0) return 0;
  const std::string_view last = lines.line[lines.count - 1];
  const TextFit fit = fitText(last, TextRole::Small, width);
  return static_cast<std::size_t>(last.data() - text.data()) + (fit.cut ? fit.length : last.size());
}

// The head alone over `lines` lines, broken between its words (counts kept
// with theirs) where its widest line is narrowest; that widest line's width
// goes to `widest`.
ShortLines balancedHead(std::string_view head, std::size_t lines, float& widest) {
  ShortLines best;
  best.line[0] = head;
  best.count = 1;
  widest = measureText(head, TextRole::Small).x;
  std::vector<std::size_t> breaks;
  for (std::size_t at = head.find(' '); at != std::string_view::npos; at = head.find(' ', at + 1))
    if (breakableAt(head, at)) breaks.push_back(at);
  const auto consider = [&](std::size_t a, std::size_t b) {
    ShortLines split;
    split.line[0] = head.substr(0, a);
    split.line[1] = trimLeft(head.substr(a, b - a));
    split.count = 2;
    if (b < head.size()) split.line[split.count++] = trimLeft(head.substr(b));
    float w = 0.0f;
    for (std::size_t i = 0; i < split.count; ++i) w = std::max(w, measureText(split.line[i], TextRole::Small).x);
    if (w < widest) best = split, widest = w;
  };
  for (std::size_t i = 0; i < breaks.size(); ++i) {
    consider(breaks[i], head.size());
    if (lines > 2)
      for (std::size_t j = i + 1; j < breaks.size(); ++j) consider(breaks[i], breaks[j]);
  }
  return best;
}

// The short form over the lines the row holds in `width`. Its head (the part
// up to its first colon: a count of warnings and errors, or what failed) is
// cut where the lines can hold it. Two lines where they show the head and a
// word after it, else three; where the head does not fit whole with the rest
// after it, the head alone is broken between its words and the rest waits in
// the tooltip. A head too wide for the lines is cut at their end, as the
// words never run past the line's start into the buttons before it.
ShortLines shortLines(std::string_view text, float width, std::size_t most) {
  const std::size_t colon = text.find(':');
  const std::size_t head = colon == std::string_view::npos ? 0 : colon + 1;
  const std::string_view after = trimLeft(text.substr(head));
  const std::size_t firstWord = text.size() - after.size() + std::min(after.find(' '), after.size());
  for (std::size_t lines = 2; lines <= most; ++lines) {
    const ShortLines wrapped = wrapWords(text, width, lines);
    const std::size_t shown = shownUpTo(text, wrapped, width);
    if (shown >= head && (shown >= firstWord || lines == most)) return wrapped;
  }
  for (std::size_t lines = 2; lines <= most; ++lines) {
    float widest = 0.0f;
    const ShortLines split = balancedHead(text.substr(0, head), lines, widest);
    if (widest <= width) return split;
  }
  return wrapWords(text, width, most);
}

// Where the status's text does not fit its line: its short form, on one
// line if it fits there, else over two or three (see shortLines); the whole
// text and its detail in the tooltip.
void drawShortStatus(const char* id, const Rect& r, const HeaderStatus& status) {
  const std::uint32_t colour = statusColour(status.tone);
  const std::string_view text = status.shortText;
  if (!fitText(text, TextRole::Small, r.w).cut) {
    drawText(ImGui::GetWindowDrawList(), r, text, TextRole::Small, colour, Align::End);
  } else {
    const float line = measureText(text, TextRole::Small).y;
    const std::size_t most =
        std::clamp(static_cast<std::size_t>(r.h / std::max(line, 1.0f)), std::size_t{2}, kMostStatusLines);
    const ShortLines lines = shortLines(text, r.w, most);
    const float top = r.y + (r.h - line * static_cast<float>(lines.count)) * 0.5f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    for (std::size_t i = 0; i < lines.count; ++i)
      drawText(dl, Rect{r.x, top + line * static_cast<float>(i), r.w, line}, lines.line[i], TextRole::Small, colour,
               Align::End);
  }
  statusTooltip(id, r, status.text, status.detail);
}

float statusTextWidth(std::string_view text) {
  return text.empty() ? 0.0f : measureText(text, TextRole::Small).x + kStatusPadding * currentScale();
}

// Hands out a row's width from either end; never more than is left.
struct RowCursor {
  Rect row;
  Rect takeLeft(float w) {
    float taken = std::clamp(w, 0.0f, row.w);
    Rect r{row.x, row.y, taken, row.h};
    row.x += taken;
    row.w -= taken;
    return r;
  }
  Rect takeRight(float w) {
    float taken = std::clamp(w, 0.0f, row.w);
    row.w -= taken;
    return Rect{row.x + row.w, row.y, taken, row.h};
  }
};

Rect inset(Rect r, float side) {
  r.x += side;
  r.w = std::max(r.w - 2.0f * side, 0.0f);
  return r;
}

PresetBox presetFor(const HeaderDocument& d) {
  return PresetBox{d.name, d.dirty, d.showPreviousNext, d.showSave, d.browsable || d.kind == 1 ? "Browse" : "Open..."};
}

std::string undoTooltip(const char* verb, std::string_view label) {
  std::string tip(verb);
  if (!label.empty()) (tip += ' ') += label;
  return tip;
}

// The keyboard's share of the header: only shortcuts that were acted on are
// consumed, the rest stay for other widgets.
void handleShortcuts(HeaderCall& call) {
  MenuChoice key = pollShortcuts();
  if (!key.chosen) return;
  const HeaderOptions& o = call.options;
  bool acted = false;
  switch (key.command) {
    case ShortcutCommand_Undo:
      if ((acted = o.undo && o.undo->canUndo)) call.result.command = HeaderCommand::Undo;
      break;
    case ShortcutCommand_Redo:
      if ((acted = o.undo && o.undo->canRedo)) call.result.command = HeaderCommand::Redo;
      break;
    case ShortcutCommand_Save:
      if ((acted = o.document.has_value())) saveDocument(call);
      break;
    case ShortcutCommand_Open:
      if ((acted = o.document.has_value())) openDocument(call);
      break;
    default:
      break;
  }
  if (acted) consumeShortcut(key.command);
}

}  // namespace

float headerHeight(const HeaderOptions& options) {
  float s = currentScale();
  return kRowHeight * s + (needsSecondRow(options) ? (kRowGap + kRowHeight) * s : 0.0f);
}

std::span<const ShortcutRow> generalShortcuts(const HeaderOptions& options) {
  std::span<const ShortcutRow> all(kGeneralShortcuts);
  bool undo = options.undo.has_value(), document = options.document.has_value();
  if (undo && document) return all;
  if (undo) return all.first(2);
  if (document) return all.last(2);
  return {};
}

StatusFit fitStatus(const StatusWants& w, float room) {
  room = std::max(room, 0.0f);
  StatusFit fit;
  const bool both = w.text > 0.0f && w.message > 0.0f;
  if (w.text + (both ? w.gap : 0.0f) + w.message <= room) {
    fit.text = w.text;
    fit.message = w.message;
    fit.gap = both ? w.gap : 0.0f;
    return fit;
  }
  if (w.message <= 0.0f) {
    fit.text = room;  // a text alone is cut
    return fit;
  }
  const float shortMessage = std::min(w.shortMessage > 0.0f ? w.shortMessage : w.message, w.message);
  if (!w.textIsFailure || w.text <= 0.0f) {
    // A result that is not a failure gives way whole; the message then
    // shortens, and is cut only when even its short form is too wide.
    fit.shortMessage = w.message > room;
    fit.message = fit.shortMessage ? std::min(shortMessage, room) : w.message;
    fit.shortMessage = fit.shortMessage && shortMessage < w.message;
    return fit;
  }
  // A failure stays: the message shortens first, then the failure is cut to
  // its least, and only below that does the message give up its room.
  fit.shortMessage = shortMessage < w.message;
  fit.message = shortMessage;
  fit.gap = w.gap;
  fit.text = room - w.gap - fit.message;
  if (fit.text >= std::min(w.leastFailure, w.text)) {
    fit.text = std::min(fit.text, w.text);
    return fit;
  }
  // Too narrow for both side by side: the failure over the short message,
  // which keeps the last line (what is wrong with the sound is not news, but
  // nothing is heard until it is mended).
  fit.stacked = true;
  fit.text = std::min(w.text, room);
  fit.message = std::min(shortMessage, room);
  fit.gap = 0.0f;
  return fit;
}

RowOneFit fitRowOne(const RowOneWants& w) {
  RowOneFit fit{w.menu, w.title, w.preset, 0.0f};
  const auto rest = [&] { return w.row - (fit.menu + w.gap + fit.title + fit.preset + w.undo); };
  if (rest() < w.statusKeep) fit.menu = std::max(w.menu - w.productName, 0.0f);
  if (rest() < w.statusKeep) fit.title = 0.0f;
  if (rest() < w.statusKeep) fit.preset = std::max(fit.preset - (w.statusKeep - rest()), w.presetLeast);
  if (rest() < w.statusKeep) fit.menu = std::max(w.menu - w.productName - w.logo, 0.0f);
  // Then the status gives up the room it keeps; only with none left does the
  // box shrink below its least.
  if (rest() < 0.0f) fit.preset = std::max(fit.preset + rest(), 0.0f);
  fit.status = std::max(rest(), 0.0f);
  return fit;
}

std::string_view shortStatusMessage(std::string_view message) {
  const std::size_t colon = message.find(':');
  return colon == std::string_view::npos ? message : message.substr(0, colon);
}

float statusWidth(const HeaderStatus& status) {
  const float message = statusTextWidth(status.messageText);
  const float text = statusTextWidth(status.text);
  if (message > 0.0f && text > 0.0f) return text + kStatusGap * currentScale() + message;
  return message + text;
}

namespace {

// The status's text in r: whole where it fits, else its short form where it has one, else cut.
void drawStatusText(const char* id, const Rect& r, const HeaderStatus& status, Align align) {
  if (!status.shortText.empty() && fitText(status.text, TextRole::Small, r.w).cut && r.w > 0.0f && r.h > 0.0f)
    drawShortStatus(id, r, status);
  else
    drawStatusPart(id, r, status.text, status.text, status.detail, status.tone, align);
}

// The text over the message where the two do not fit side by side: the
// message on a line of its own below, the text on the one or two lines the
// row has left, the lines together centred in the row.
void drawStackedStatus(const char* id, const Rect& r, const HeaderStatus& status, const StatusFit& fit) {
  const float line = measureText(status.messageText, TextRole::Small).y;
  const std::size_t rows = std::clamp(static_cast<std::size_t>(r.h / std::max(line, 1.0f)), std::size_t{2},
                                      kMostStatusLines);
  const bool oneLine = !fitText(status.text, TextRole::Small, r.w).cut ||
                       (!status.shortText.empty() && !fitText(status.shortText, TextRole::Small, r.w).cut);
  const std::size_t textRows = oneLine ? 1 : rows - 1;
  const float top = r.y + std::max(r.h - line * static_cast<float>(textRows + 1), 0.0f) * 0.5f;
  const Rect text{r.x, top, r.w, line * static_cast<float>(textRows)};
  const float messageW = std::min(fit.message, r.w);
  const Rect message{r.x + r.w - messageW, text.y + text.h, messageW, line};
  const std::string_view shown = fit.shortMessage ? shortStatusMessage(status.messageText) : status.messageText;
  drawStatusPart(id, message, shown, status.messageText, status.messageDetail, status.messageTone, Align::End);
  ImGui::PushID(id);
  drawStatusText("text", text, status, Align::End);
  ImGui::PopID();
}

}  // namespace

void drawStatus(const char* id, const Rect& r, const HeaderStatus& status, const StatusFit& fit) {
  if (status.messageText.empty() || fit.message <= 0.0f) {
    if (fit.text > 0.0f) drawStatusText(id, r, status, status.align);
    return;
  }
  if (fit.stacked) {
    drawStackedStatus(id, r, status, fit);
    return;
  }
  // The message keeps the end of the line; the latest result stands before it.
  const float messageW = std::min(fit.message, r.w);
  const Rect message{r.x + r.w - messageW, r.y, messageW, r.h};
  const std::string_view shown = fit.shortMessage ? shortStatusMessage(status.messageText) : status.messageText;
  drawStatusPart(id, message, shown, status.messageText, status.messageDetail, status.messageTone, Align::End);
  if (status.text.empty() || fit.text <= 0.0f) return;
  const float textW = std::max(r.w - messageW - fit.gap, 0.0f);
  ImGui::PushID(id);
  drawStatusText("text", Rect{r.x, r.y, textW, r.h}, status, Align::End);
  ImGui::PopID();
}

void reactToClicks(HeaderCall& call, const HeaderClicks& clicks) {
  const std::optional<HeaderDocument>& document = call.options.document;
  if (document) {
    if (clicks.preset.nameClicked) {
      if (document->browsable || document->kind == 1)
        call.result.command = HeaderCommand::Browse;
      else
        requestHeaderAction(call, HeaderAction::Open, 0);
    }
    if (clicks.preset.previousClicked) requestHeaderAction(call, HeaderAction::Previous, 0);
    if (clicks.preset.nextClicked) requestHeaderAction(call, HeaderAction::Next, 0);
    if (clicks.preset.saveClicked) saveDocument(call);
  }
  if (clicks.undo) call.result.command = HeaderCommand::Undo;
  if (clicks.redo) call.result.command = HeaderCommand::Redo;
  call.result.uiScale = clicks.menu.uiScale;
  call.result.menuOpened = clicks.menu.opened;
  if (clicks.menu.manualFailed) {
    call.result.failure = "Could not open the manual: the system's opener could not be started";
    call.result.failureDetail = "The manual is at " + std::string(call.options.about.manualLink);
  }
  if (clicks.menu.itemCommand) requestHeaderAction(call, HeaderAction::Item, *clicks.menu.itemCommand);
  if (clicks.menu.command) {
    switch (*clicks.menu.command) {
      case 0:
        requestHeaderAction(call, HeaderAction::New, 0);
        break;
      case 1:
        openDocument(call);
        break;
      case 2:
        saveDocument(call);
        break;
      case 3:
        saveDocumentAs(call);
        break;
      case 4:
        call.result.command = HeaderCommand::Undo;
        break;
      case 5:
        call.result.command = HeaderCommand::Redo;
        break;
      case 6:
        call.result.command = HeaderCommand::Settings;
        break;
      default:
        break;
    }
  }
}

HeaderResult drawHeader(const FrameInfo& frame, const Rect& area, const HeaderOptions& options) {
  HeaderResult result;
  float s = currentScale();
  ImGui::PushID("tavi.header");
  HeaderState& state = *StateStore::get<HeaderState>(context()->stateStore, ImGui::GetID("state"));
  HeaderCall call{options, state, result};
  const std::optional<HeaderDocument>& document = options.document;

  // Rows.
  Rect row1{area.x, area.y, std::max(area.w, 0.0f), std::max(std::min(kRowHeight * s, area.h), 0.0f)};
  Rect row2{area.x, row1.y + row1.h, row1.w, 0.0f};
  if (needsSecondRow(options)) {
    float rest = std::max(area.h - row1.h, 0.0f);
    float skip = std::min(kRowGap * s, rest);
    row2.y += skip;
    row2.h = std::min(kRowHeight * s, rest - skip);
  }
  row1 = inset(row1, kSideInset * s);
  row2 = inset(row2, kSideInset * s);
  RowCursor first{row1};
  first.takeRight(drawCaptionButtons(frame, row1));

  // The main menu's model.
  std::vector<ShortcutGroup> groups;
  std::span<const ShortcutRow> general = generalShortcuts(options);
  if (frame.window != nullptr && !general.empty()) groups.push_back(ShortcutGroup{"General", general});
  groups.insert(groups.end(), options.shortcutGroups.begin(), options.shortcutGroups.end());
  MainMenuModel model;
  model.about = options.about;
  model.documentTitle = document ? document->title : std::string_view();
  model.showUndo = options.undo.has_value();
  model.canUndo = options.undo && options.undo->canUndo;
  model.canRedo = options.undo && options.undo->canRedo;
  model.uiScale = options.uiScale;
  model.showUiSize = options.showUiSize;
  model.showSettings = options.showSettings;
  model.hasWindowControls = frame.window != nullptr;
  model.items = options.items;
  model.shortcutGroups = groups;

  // Row 1 widths, measured before anything is drawn. The blocks left of the
  // status are fitted to the row alone, never to what the status shows, so
  // the preset box's buttons stay put from one result to the next.
  float gap = kGap * s;
  PresetBox preset = document ? presetFor(*document) : PresetBox{};
  const HeaderStatus& status = options.status;
  StatusWants wants;
  wants.text = statusTextWidth(status.text);
  wants.textIsFailure = status.tone == StatusTone::Error;
  wants.message = statusTextWidth(status.messageText);
  wants.shortMessage = std::min(statusTextWidth(shortStatusMessage(status.messageText)), wants.message);
  wants.gap = kStatusGap * s;
  wants.leastFailure = kLeastFailure * s;

  RowOneWants row;
  row.row = first.row.w;
  row.menu = mainMenuWidth(model);
  row.productName = std::min(measureText(options.about.productName, TextRole::Title).x, row.menu);
  row.gap = gap;
  row.title = document && !document->title.empty() ? measureText(document->title, TextRole::Caption).x + gap : 0.0f;
  row.preset = document ? presetBoxWidth(preset) + gap : 0.0f;
  row.presetLeast = document ? std::min(presetBoxLeastWidth(preset) + gap, row.preset) : 0.0f;
  row.undo = options.undo ? (kUndoSpacing + 2.0f * kUndoButton) * s + gap : 0.0f;
  row.logo = std::min(mainMenuLogoWidth(model), row.menu - row.productName);
  row.statusKeep = kStatusKeep * s;
  const RowOneFit blocks = fitRowOne(row);

  // The status line takes its share of what is left, keeping some of the row
  // free before it. A failure takes that free room too, being cut as little
  // as the row allows; the audio status without a result uses it to show
  // its short form.
  const bool failure = wants.textIsFailure && wants.text > 0.0f;
  const bool soundStatus = !failure && wants.message > 0.0f;
  float room = std::max(blocks.status - kFreeRoom * s, 0.0f);
  if (failure) room = blocks.status;
  if (soundStatus && room < wants.shortMessage) room = std::min(wants.shortMessage, blocks.status);
  const StatusFit fit = fitStatus(wants, room);
  const float statusW = fit.total();
  const float menuW = blocks.menu, titleW = blocks.title, presetW = blocks.preset;

  // Row 1, left to right.
  HeaderClicks clicks;
  clicks.menu = drawMainMenu("menu", first.takeLeft(menuW), model);
  first.takeLeft(gap);
  if (titleW > 0.0f) {
    drawText(ImGui::GetWindowDrawList(), first.takeLeft(titleW - gap), document->title, TextRole::Caption, kDimText,
             Align::Start);
    first.takeLeft(gap);
  }
  if (document) {
    result.presetRect = first.takeLeft(std::max(presetW - gap, 0.0f));
    clicks.preset = drawPresetBox("preset", result.presetRect, preset);
    first.takeLeft(gap);
  }
  if (options.undo) {
    ButtonStyle undoStyle;
    undoStyle.disabled = !options.undo->canUndo;
    ButtonStyle redoStyle;
    redoStyle.disabled = !options.undo->canRedo;
    std::string undoTip = undoTooltip("Undo", options.undo->undoLabel);
    std::string redoTip = undoTooltip("Redo", options.undo->redoLabel);
    clicks.undo = iconButton("undo", first.takeLeft(kUndoButton * s), paintUndo, undoTip.c_str(), false, undoStyle);
    first.takeLeft(kUndoSpacing * s);
    clicks.redo = iconButton("redo", first.takeLeft(kUndoButton * s), paintRedo, redoTip.c_str(), false, redoStyle);
    first.takeLeft(gap);
  }
  Rect statusRect = first.takeRight(statusW);
  statusRect.x -= kStatusClear * s;  // into the gap every block before it leaves
  drawStatus("status", statusRect, status, fit);

  reactToClicks(call, clicks);
  if (frame.window != nullptr && !fileDialogBusy()) handleShortcuts(call);

  // Row 2.
  if (row2.w > 0.0f && row2.h > 0.0f) {
    RowCursor second{row2};
    if (options.pageLabels.size() > 1) {
      float w = std::min(pageRailSize(options.pageLabels, options.pageIcons).width, second.row.w);
      std::uint32_t page = options.selectedPage;
      if (drawPageRail("pages", second.takeLeft(w), options.pageLabels, page, options.pageIcons)) result.page = page;
      second.takeLeft(kBlockGap * s);
    }
    if (options.showTransport) {
      TransportOptions transport = options.transportOptions;
      transport.spaceToggles = transport.spaceToggles && frame.window != nullptr;
      transport.pill = true;
      transport.align = Align::End;
      if (options.tempo == nullptr) transport.tempoMode = 2;
      Rect strip = second.takeRight(std::min(transportSize(transport).width, second.row.w));
      result.transport =
          options.tempo != nullptr
              ? drawTransportWithTempo("transport", strip, options.transportState, *options.tempo, transport)
              : drawTransportWithoutTempo("transport", strip, options.transportState, transport);
      second.takeRight(kBlockGap * s);
    }
    if (options.reserveContentRow) result.contentRect = second.row;
  }

  drawHeaderDialogs(call);
  ImGui::PopID();
  return result;
}

}  // namespace tavi::ui
