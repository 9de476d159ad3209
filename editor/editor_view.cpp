// The editor view's frame: time base, housekeeping of what the audio thread
// hands back, the playhead, the lights, the header and its commands, the edit
// shortcuts and the page layout, in that order.
#include "editor/editor_view.h"

#include <imgui.h>

#include <algorithm>
#include <cstring>

#include "editor/common/layout_rects.h"
#include "editor/header/friday_lights.h"
#include "engine/edits/edit_command_apply.h"
#include "ui/context/shortcuts.h"
#include "ui/context/ui_context.h"
#include "ui/popups/popups.h"
#include "ui/widgets/panels.h"

namespace tavi {

EditorView::EditorView(EngineHost& host, tm::FridayJam* jam, std::uint32_t displayOption)
    : host_(host),
      jam_(jam),
      displayOption_(displayOption),
      header_(*this, host),
      macros_(this),
      bench_(this, &benchPage_),
      samples_(this),
      kitBrowser_(*this) {
  bench_.wire();
  kitBrowser_.kitReplaced = [this] { samples_.projectReplaced(); };
}

void EditorView::draw(const ui::FrameInfo& frame) {
  now_ = frame.time * 1000.0;
  if (!firstFrameDone_) {
    bench_.refresh();
    kitBrowser_.markSaved();
    markProjectSaved();
    firstFrameDone_ = true;
  }
  frameWanted_ = false;
  // A step that can take no more edits and changed nothing goes before the
  // header offers to undo it.
  settleStep(now_);
  housekeeping(frame.time);
  // Before anything draws a popup, so that the one on top closes and the
  // rest stay (a text field that has the keys ends its entry instead).
  ui::closePopupOnEscape();

  const float previousPosition = playheadPosition_;
  updatePlayhead();
  if (stepChange_ >= 0) benchPage_.groove.playingStep = stepChange_;
  if (playheadPosition_ < 0.0f && previousPosition >= 0.0f) benchPage_.groove.playingStep = -1;

  const tm::Part& part = host_.project.part;
  const bool playing = sounding();
  if (jam_ != nullptr) {
    updateLights(frame, playing);
    drawDiscoLights(*jam_, ImGui::GetWindowDrawList(), frame.viewport);
  }

  // The kit browser tells every load (and save, new kit or failure) it made,
  // here for one made between frames.
  const bool kitChanged = kitBrowser_.status.has_value();
  if (kitBrowser_.status) {
    setStatus(std::move(kitBrowser_.status->text), kitBrowser_.status->isError, std::move(kitBrowser_.status->detail),
              std::move(kitBrowser_.status->shortText));
    kitBrowser_.status.reset();
  }
  // So does the samples page, for its imports and splits.
  if (samples_.status) {
    setStatus(std::move(samples_.status->text), samples_.status->isError, std::move(samples_.status->detail),
              std::move(samples_.status->shortText));
    samples_.status.reset();
  }

  HeaderBar::Input input;
  input.page = page_;
  input.canUndo = canUndo();
  input.canRedo = !redoHistory_.empty();
  input.kitName = std::string_view(part.kitName, strnlen(part.kitName, sizeof part.kitName));
  input.modified = kitBrowser_.isModified(editCounter);
  input.statusText = statusText_;
  input.statusDetail = statusDetail_;
  input.statusShortText = statusShortText_;
  input.statusTone = statusIsError_ ? ui::StatusTone::Error : ui::StatusTone::Normal;
  input.audioStatusText = audioStatus;
  input.projectUnsaved = unsaved();
  const std::string project = projectLabel();
  input.projectName = project;
  input.jam = jam_;
  input.showSwing = displayOption_ == 0;
  HeaderBar::Result commands;
  ui::Rect content = frame.content;
  header_.draw(commands, frame, content, input);
  if (keepSound && keepSound(commands.playPressed)) frameWanted_ = true;
  drawClosePrompt(frame);
  if (commands.failure) setStatus(std::move(*commands.failure), true, std::move(commands.failureDetail));

  // Copy, paste and delete name the bench's hit or track, which only the
  // bench page shows: elsewhere they would change the groove out of sight.
  const ui::MenuChoice shortcut = ui::pollShortcuts();
  if (shortcut.chosen && page_ == 0) {
    switch (shortcut.command) {
      case ui::ShortcutCommand_Copy:
        copy();
        break;
      case ui::ShortcutCommand_Paste:
        paste();
        break;
      case ui::ShortcutCommand_Delete:
        if (step_ >= 0) clearStep();
        else clearTrack();
        break;
      default:  // undo, redo, save and open belong to the header
        break;
    }
  }

  if (commands.page) {
    page_ = *commands.page;
    if (page_ == 0) bench_.refresh();
  }
  if (commands.undo) askHistoryMove(HistoryMove::Undo);
  if (commands.redo) askHistoryMove(HistoryMove::Redo);

  if (commands.newKit) kitBrowser_.newKit();
  // The kit popups hang from the kit box wherever this frame's header put it,
  // and close with it where it is off the window.
  kitPopupAnchor_ = commands.kitAnchor;
  if (commands.saveKit) kitBrowser_.openSavePopup();
  if (commands.browseKits) kitBrowser_.openBrowser();
  if (commands.kitStep != 0) kitBrowser_.stepKit(commands.kitStep);
  kitBrowser_.draw(kitPopupAnchor_);

  // Paths are bytes: a file name that is not valid UTF-8 must still open.
  if (commands.projectToOpen) openProject(std::filesystem::path(*commands.projectToOpen));
  // A kit or a project loaded replaces what the card last pressed showed.
  if (kitChanged || kitBrowser_.status || commands.projectToOpen) {
    pageScroll_.forgetPress();
    samplesScroll_.forgetPress();
  }
  if (commands.projectToSave) saveProject(std::filesystem::path(*commands.projectToSave));

  layoutPage(content);
  bench_.flushRefresh();
  settleStep(now_);
  // Those that waited for a release run after the page took its last move: the next frame shows them.
  if (runHeldHistoryMoves()) frameWanted_ = true;

  if (jam_ != nullptr) drawDiscoStrip(*jam_, ImGui::GetForegroundDrawList(), frame.viewport);
}

bool EditorView::sounding() const {
  return host_.running.load(std::memory_order_relaxed) != 0 && audioStatus.empty();
}

bool EditorView::wantsFrame() {
  return sounding() || playheadPosition_ >= 0.0f || busyOverFrames();
}

bool EditorView::calmFramesSuffice() { return !busyOverFrames(); }

bool EditorView::busyOverFrames() {
  return bench_.previewsPending() || kitBrowser_.status.has_value() || samples_.status.has_value() ||
         closePromptWanted_ || frameWanted_;
}

void EditorView::idle(double time) {
  housekeeping(time);
  // The wheel's step closes after its last turn with no frame to close it: the header may show it went.
  if (settleStep(time * 1000.0)) frameWanted_ = true;
  if (keepSound && keepSound(false)) frameWanted_ = true;
  if (jam_ == nullptr) return;
  // The lights' clock also decides whether the header's Friday switch is lit.
  const std::uint8_t fridayBefore = jam_->fridayNow;
  ui::FrameInfo frame;
  frame.time = time;
  updateLights(frame, sounding());
  if (jam_->fridayNow != fridayBefore) frameWanted_ = true;
}

void EditorView::updateLights(const ui::FrameInfo& frame, bool playing) {
  const auto engineStep = static_cast<std::uint32_t>(host_.engine.currentStep.load(std::memory_order_relaxed));
  updateFridayLights(*jam_, frame, playing, engineStep, host_.project.part.bpm);
}

void EditorView::housekeeping(double time) {
  if (nextHousekeeping_ > time) return;
  // At most one run per frame: a slow frame does not bring a burst of them.
  nextHousekeeping_ += housekeepingPeriod_;
  if (nextHousekeeping_ <= time) nextHousekeeping_ = time + housekeepingPeriod_;
  host_.engine.drainRetiredBlocks();
  agePools();
}

void EditorView::agePools() {
  const std::uint32_t acknowledged = host_.engine.releaseAcknowledged.load(std::memory_order_acquire);
  for (tm::RetiredPool& retired : host_.retiredPools) {
    if (retired.countdown < 0 && static_cast<std::int32_t>(acknowledged - retired.releaseTicket) >= 0)
      retired.countdown = kRetiredPoolFrames;
    if (retired.countdown > 0) --retired.countdown;
  }
  std::erase_if(host_.retiredPools, [](const tm::RetiredPool& r) { return r.countdown == 0; });
}

void EditorView::updatePlayhead() {
  if (!sounding()) {
    displayedStep_ = lastEngineStep_ = previousEngineStep_ = -1;
    playheadPosition_ = -1.0f;
    stepChange_ = -1;
    return;
  }
  const double bpm = std::max(static_cast<double>(host_.project.part.bpm), 20.0);
  const double stepMs = std::max(60000.0 / bpm * 0.25, 1.0);
  const double latency = std::max(host_.outputLatencyMs, 0.0);
  const std::int32_t counter = host_.engine.currentStep.load(std::memory_order_relaxed);
  if (counter != lastEngineStep_) {
    previousEngineStep_ = lastEngineStep_;
    previousStepSeenAt_ = lastStepSeenAt_;
    lastEngineStep_ = counter;
    lastStepSeenAt_ = now_;
  }
  // What is heard lags what was scheduled by the output latency: until the
  // newest step reaches the output, the playhead runs on in the one before.
  const double t = now_ - latency;
  std::int32_t step = lastEngineStep_;
  double fraction = (t - lastStepSeenAt_) / stepMs;
  if (t < lastStepSeenAt_ && previousEngineStep_ >= 0) {
    step = previousEngineStep_;
    fraction = (t - previousStepSeenAt_) / stepMs;
  }
  playheadPosition_ = static_cast<float>(step + std::clamp(fraction, 0.0, 1.0));
  if (step != displayedStep_) {
    displayedStep_ = step;
    stepChange_ = step;
  } else {
    stepChange_ = -1;
  }
}

namespace {
constexpr float kSectionGap = 10.0f;
// The macros strip: its title, the row of macro faders and two destination
// rows; more destinations scroll inside it.
constexpr float kMacrosHeight = 118.0f;
// A titled card's title row and insets, top and bottom, and its inset at each side.
constexpr float kCardChrome = 40.0f, kCardInset = 10.0f;
}  // namespace

void EditorView::layoutPage(ui::Rect content) {
  const float s = ui::currentScale();
  takeTop(content, kSectionGap * s);
  const ui::Rect creditsStrip = takeBottom(content, 20 * s);
  credits_.draw(creditsStrip, host_.project);
  takeBottom(content, kSectionGap * s);
  if (page_ == 0)
    layoutBenchPage(content);
  else
    layoutSamplesPage(content);
}

void EditorView::drawMacrosCard(const ui::Rect& card) {
  macrosCard_ = card;
  {
    ui::Panel panel(macrosCard_, "Macros", false);
    macros_.draw(panel.content);
  }
  macros_.drawTitleRow(ui::panelTitleRect(macrosCard_));
}

// Every card keeps at least its least height: where the window is shorter
// than their sum, the page and the macros strip under it scroll together
// below the header, which stays.
void EditorView::layoutBenchPage(const ui::Rect& region) {
  const float s = ui::currentScale();
  const float gap = kSectionGap * s, strip = kMacrosHeight * s;
  const float pageHeight = std::max(region.h - strip - gap, benchPage_.leastHeight());
  const BenchPage::CardHeights plan = benchPage_.planCards(pageHeight);
  const PageScroll::Spans spans = {PageScroll::Span{0.0f, plan.hits},
                                   {plan.hits + gap, plan.anatomy},
                                   {plan.hits + plan.anatomy + 2 * gap, plan.groove},
                                   {pageHeight + gap, strip}};
  const float offset = pageScroll_.begin(region, pageHeight + gap + strip, spans);

  ImGui::PushClipRect(ImVec2(region.x, region.y), ImVec2(region.x + region.w, region.y + region.h), true);
  ui::Rect page{region.x, region.y - offset, region.w, pageHeight};
  drawMacrosCard(ui::Rect{region.x, page.y + pageHeight + gap, region.w, strip});
  bench_.tickLive();
  benchPage_.draw(page);
  ImGui::PopClipRect();
  bench_.drawTrackPopups();
  pageScroll_.end(PageScroll::trackFor(region));
}

// The samples card and the macros strip, scrolled as the bench page is where
// the window is shorter than the card's least (two rows of slots and the
// whole preview strip) and the whole strip.
void EditorView::layoutSamplesPage(const ui::Rect& region) {
  const float s = ui::currentScale();
  const float gap = kSectionGap * s, strip = kMacrosHeight * s;
  const float least = kCardChrome * s + samples_.leastHeight(std::max(region.w - 2 * kCardInset * s, 0.0f));
  const float pageHeight = std::max(region.h - strip - gap, least);
  const PageScroll::Spans spans = {PageScroll::Span{0.0f, pageHeight}, {pageHeight + gap, strip}, {}, {}};
  const float offset = samplesScroll_.begin(region, pageHeight + gap + strip, spans);

  ImGui::PushClipRect(ImVec2(region.x, region.y), ImVec2(region.x + region.w, region.y + region.h), true);
  const ui::Rect page{region.x, region.y - offset, region.w, pageHeight};
  drawMacrosCard(ui::Rect{region.x, page.y + pageHeight + gap, region.w, strip});
  {
    ui::Panel panel(page, "Samples", false);
    samples_.draw(panel.content);
  }
  ImGui::PopClipRect();
  samplesScroll_.end(PageScroll::trackFor(region));
}

void EditorView::setStatus(std::string text, bool isError, std::string detail, std::string shortText) {
  statusText_ = std::move(text);
  statusIsError_ = isError;
  statusDetail_ = std::move(detail);
  statusShortText_ = std::move(shortText);
}

// The command joins the undo step already open; the engine gets it as any other.
void EditorView::applyEditWithoutSnapshot(tm::EditCommand& cmd) {
  cmd.part = static_cast<std::uint8_t>(part_);
  tm::applyEditCommand(host_.project, cmd);
  host_.engine.queueCommand(cmd);
  ++editCounter;
}

}  // namespace tavi
