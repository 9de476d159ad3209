#include "editor/header/header_bar.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/header/friday_lights.h"
#include "engine/factory/embedded_assets.h"
#include "ui/context/ui_context.h"
#include "ui/header/header.h"
#include "ui/header/transport.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_rail.h"

namespace tavi {
namespace {

constexpr std::array<std::string_view, 2> kPages = {"BENCH", "SAMPLES"};

constexpr ui::ShortcutRow kEditingRows[] = {
    {"Ctrl+C", "Copy the selected hit or track"},
    {"Ctrl+V", "Paste onto the selected hit or track"},
    {"Delete", "Clear the selected hit or track"},
};
constexpr ui::ShortcutGroup kShortcutGroups[] = {{"Editing", kEditingRows}};

// "Open project..." and "Save project..." in the product's own menu section.
// Opening replaces the project, so it asks first while there are unsaved changes.
std::vector<ui::HeaderItem> makeProjectItems() {
  const ui::FileFilter project{"Tavi project", {"project.tavi"}};
  const ui::FileFilter legacy{"Legacy project", {"tvp", "json"}};
  std::vector<ui::HeaderItem> out(2);
  out[0].section = ui::MenuSection::Product;
  out[0].item = ui::MenuItem("Open project...", HeaderBar::kOpenProject, false, true, "");
  out[0].dialog = 1;
  out[0].filters = {project, legacy};
  out[0].confirmDiscard = true;
  out[1].section = ui::MenuSection::Product;
  out[1].item = ui::MenuItem("Save project...", HeaderBar::kSaveProject, false, true, "");
  out[1].dialog = 2;
  out[1].filters = {project};
  return out;
}

// The manual is the README of the source tree the program was built from;
// without it (the tree moved or gone) the menu offers no manual.
std::string findManual() {
  std::error_code error;
  return std::filesystem::is_regular_file(TAVI_MANUAL_PATH, error) ? std::string(TAVI_MANUAL_PATH) : std::string();
}

// Whether the second row holds the pages, the transport and the FRI toggle
// (`extra` wide) side by side, with the header's 4 s side insets and 8 s gaps
// between blocks. When it does not, the tempo and swing readouts narrow, so
// the row keeps every control down to the least window.
bool secondRowFits(const ui::HeaderOptions& options, float width, float extra) {
  const float s = ui::currentScale();
  ui::TransportOptions transport = options.transportOptions;
  transport.pill = true;
  const float row = width - 8 * s;
  const float used = ui::pageRailSize(options.pageLabels, options.pageIcons).width + 8 * s +
                     ui::transportSize(transport).width + (extra > 0.0f ? 8 * s + extra : 0.0f);
  return used <= row;
}

tm::EditCommand partCommand(std::uint8_t kind, float value) {
  tm::EditCommand cmd;
  cmd.kind = kind;
  cmd.value = value;
  return cmd;
}

}  // namespace

HeaderBar::HeaderBar(EditorContext& context, EngineHost& host)
    : context_(&context),
      host_(&host),
      tempo_(
          context, makeTempoParamSpec(), [](const tm::Project& p, int) { return p.part.bpm; },
          [](float v) { return partCommand(tm::EditKind::Tempo, v); }),
      swing_(
          context, makeSwingParamSpec(), [](const tm::Project& p, int) { return p.part.swing; },
          [](float v) { return partCommand(tm::EditKind::Swing, v); }),
      projectItems_(makeProjectItems()),
      manual_(findManual()) {}

void HeaderBar::draw(Result& out, const ui::FrameInfo& frame, ui::Rect& area, const Input& in) {
  ui::HeaderOptions options;
  const EmbeddedData logo = tm::findLogoAsset();
  options.about = {"Tavimorra", "0.0.6", manual_, std::span<const unsigned char>(logo.data, logo.size)};

  ui::HeaderDocument kit;
  kit.kind = 1;  // the editor runs every kit action itself
  kit.title = "Kit";
  kit.name = in.kitName;
  kit.dirty = in.modified;
  kit.showPreviousNext = kit.browsable = kit.showSave = true;
  options.document = std::move(kit);
  options.undo = ui::HeaderUndo{in.canUndo, in.canRedo, {}, {}};

  options.status.text = in.statusText;
  options.status.detail = in.statusDetail;
  options.status.shortText = in.statusShortText;
  options.status.tone = in.statusTone;
  options.status.messageText = in.audioStatusText;
  options.status.messageDetail = in.audioStatusDetail;
  options.status.messageTone = in.audioStatusTone;
  options.status.align = in.statusAlign;
  options.pageLabels = kPages;
  options.selectedPage = static_cast<std::uint32_t>(std::max(in.page, 0));

  // Without sound (the audio status says why) nothing plays, whatever the
  // transport was left at; Play then starts it, and the sound once it is back.
  const bool playing = host_->running.load(std::memory_order_relaxed) != 0 && in.audioStatusText.empty();
  options.transportState.playing = playing;
  options.transportState.position =
      playing ? host_->engine.currentStep.load(std::memory_order_relaxed) * 0.25 : 0.0;
  options.transportState.beatsPerBar = 4;
  options.transportState.beatUnit = 4;
  options.tempo = &tempo_;
  options.transportOptions.swing = in.showSwing ? &swing_ : nullptr;
  options.transportOptions.spaceToggles = true;
  options.showTransport = true;
  options.reserveContentRow = in.jam != nullptr;
  projectItems_[0].dirty = in.projectUnsaved;
  projectItems_[0].documentName = in.projectName;
  options.items = projectItems_;
  const float fridayW = in.jam != nullptr ? ui::buttonSize("FRI", ui::ButtonStyle{}).x : 0.0f;
  options.transportOptions.narrowReadouts = !secondRowFits(options, area.w, fridayW);
  options.shortcutGroups = kShortcutGroups;
  options.uiScale = uiScale_;
  options.showUiSize = true;

  const float height = std::clamp(ui::headerHeight(options), 0.0f, std::max(area.h, 0.0f));
  const ui::Rect strip{area.x, area.y, area.w, height};
  area.y += height;
  area.h -= height;
  const ui::HeaderResult header = ui::drawHeader(frame, strip, options);

  out = Result{};
  if (header.page) out.page = static_cast<std::int32_t>(*header.page);
  out.kitAnchor = kitBox_ = header.presetRect;
  out.failure = header.failure;
  out.failureDetail = header.failureDetail;
  if (header.transport.playToggled) host_->running.store(playing ? 0 : 1, std::memory_order_relaxed);
  out.playPressed = header.transport.playToggled;
  if (header.command) {
    switch (*header.command) {
      case ui::HeaderCommand::New:
        out.newKit = true;
        break;
      case ui::HeaderCommand::Save:
      case ui::HeaderCommand::SaveAs:
        out.saveKit = true;
        break;
      case ui::HeaderCommand::Undo:
        out.undo = true;
        break;
      case ui::HeaderCommand::Redo:
        out.redo = true;
        break;
      case ui::HeaderCommand::Previous:
        out.kitStep = -1;
        break;
      case ui::HeaderCommand::Next:
        out.kitStep = 1;
        break;
      case ui::HeaderCommand::Browse:
        out.browseKits = true;
        break;
      default:
        break;
    }
  }
  if (header.itemFile) {
    if (header.itemFile->command == kOpenProject) out.projectToOpen = header.itemFile->path;
    if (header.itemFile->command == kSaveProject) out.projectToSave = header.itemFile->path;
  }
  if (header.uiScale && frame.window != nullptr) {
    uiScale_ = *header.uiScale;
    frame.window->requestScale(uiScale_);
  }

  if (in.jam != nullptr) {
    const ui::Rect extra = header.contentRect;
    const ImVec2 size = ui::buttonSize("FRI", ui::ButtonStyle{});
    const float w = std::clamp(fridayW, 0.0f, std::max(extra.w, 0.0f));
    const float h = std::clamp(size.y, 0.0f, std::max(extra.h, 0.0f));
    drawFridayToggle(*in.jam, ui::Rect{extra.x + extra.w - w, extra.y + (extra.h - h) / 2, w, h});
  }
}

}  // namespace tavi
