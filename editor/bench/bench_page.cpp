#include "editor/bench/bench_page.h"

#include <algorithm>

#include "editor/layout_rects.h"
#include "ui/panels.h"
#include "ui/text.h"
#include "ui/ui_context.h"

namespace tavi {
namespace {

constexpr int kMaxTracks = 8;
constexpr float kGap = 10.0f;
constexpr float kRow = 16.0f;
constexpr float kPanelChrome = 40.0f;  // title row and insets of a card
constexpr float kHitsShare = 0.32f;
constexpr float kMinHits = 68.0f, kMaxHits = 108.0f;
constexpr float kVelocityHeight = 54.0f;
constexpr float kChainHeight = 62.0f, kBareChainHeight = 16.0f;
constexpr float kPillWidth = 46.0f, kPillHeight = 18.0f, kPillGap = 12.0f;
constexpr const char* kDefaultHitsTitle = "16 HITS";

// A card less 10 s on the left, right and bottom and 30 s at the top.
ui::Rect contentOf(const ui::Rect& card, float s) {
  return ui::Rect{card.x + 10 * s, card.y + 30 * s, std::max(card.w - 20 * s, 0.0f), std::max(card.h - 40 * s, 0.0f)};
}

}  // namespace

BenchPage::BenchPage() {
  groove.onSelectStep = [this](int step) { relaySelectStep(step); };
  groove.onToggleStep = [this](int step) { relayToggleStep(step); };
}

void BenchPage::relaySelectStep(int step) {
  if (onSelectStep) onSelectStep(step);
}

void BenchPage::relayToggleStep(int step) {
  if (onToggleStep) onToggleStep(step);
}

void BenchPage::layout() {
  const float s = ui::currentScale();
  ui::Rect rest{pageRect.x, pageRect.y, std::max(pageRect.w, 0.0f), std::max(pageRect.h, 0.0f)};
  const int n = static_cast<int>(trackRows.size());
  const int rows = std::max(n, 1) + (n < kMaxTracks ? 1 : 0);

  groovePanel = takeBottom(rest, kPanelChrome * s + kRow * s * rows);
  takeBottom(rest, kGap * s);
  const float hits = std::clamp((rest.h - kPanelChrome * s) * kHitsShare, kMinHits * s, kMaxHits * s);
  cutHitsAndAnatomy(rest, hits);
  // The sampler needs more room than the drum for a usable sample over its
  // lanes: in a short page the hits give up their share down to their
  // smallest height for it.
  if (showSampler && mainView.h < SamplerView::heightWanted())
    cutHitsAndAnatomy(rest, std::max(hits - (SamplerView::heightWanted() - mainView.h), std::min(kMinHits * s, hits)));

  grooveTitleRow = ui::panelTitleRect(groovePanel);
  ui::Rect tracks = contentOf(groovePanel, s);
  addTrackRow = n < kMaxTracks ? takeBottom(tracks, kRow * s) : ui::Rect{};
  trackRowsArea = tracks;
}

void BenchPage::cutHitsAndAnatomy(ui::Rect rest, float hitsHeight) {
  const float s = ui::currentScale();
  hitsPanel = takeTop(rest, kPanelChrome * s + hitsHeight);
  takeTop(rest, kGap * s);
  anatomyPanel = rest;

  hitsTitleRow = ui::panelTitleRect(hitsPanel);
  hitsContent = contentOf(hitsPanel, s);
  if (rateLabel.empty()) {
    ratePill = ui::Rect{};
  } else {
    const float title = ui::measureText(hitsTitle.empty() ? kDefaultHitsTitle : hitsTitle, ui::TextRole::Title).x;
    ratePill = ui::Rect{hitsTitleRow.x + title + kPillGap * s, hitsTitleRow.y + (hitsTitleRow.h - kPillHeight * s) / 2,
                        kPillWidth * s, kPillHeight * s};
  }

  ui::Rect content = contentOf(anatomyPanel, s);
  velocityStrip = takeBottom(content, kVelocityHeight * s);
  takeBottom(content, kGap * s);
  chainRow = takeBottom(content, (chain.anyPresent() ? kChainHeight : kBareChainHeight) * s);
  takeBottom(content, kGap * s);
  drawerArea = takeBottom(content, std::min(kRow * s * drawer.rowCount(), content.h / 2));
  if (drawerArea.h > 0.0f) takeBottom(content, kGap * s);
  mainView = content;
}

void BenchPage::draw(ui::Rect& r) {
  pageRect = r;
  ImGui::PushID(this);
  layout();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ui::drawPanel(dl, hitsPanel, hitsTitle.empty() ? kDefaultHitsTitle : hitsTitle, false);
  ui::drawPanel(dl, anatomyPanel, "Anatomy", false);
  ui::drawPanel(dl, groovePanel, "Groove", false);

  // Handlers may refresh the page at any call below: regions, flags and
  // rows are read again each time, never held across a call.
  handleTrackList();
  drawTrackList(dl);
  groove.draw(hitsContent);
  // A page too short for everything leaves the main view and the drawer
  // without height: they are not drawn then, so that neither spills over the
  // regions served before them.
  if (showAnatomy && mainView.h > 0.0f) anatomy.draw(mainView);
  if (showSampler && mainView.h > 0.0f) sampler.draw(mainView);
  chain.draw(chainRow);
  if (showDrawer) {
    ImGui::PushID(&drawer);
    const float s = ui::currentScale();
    float given = 0.0f;
    for (int i = 0; i < drawer.rowCount(); ++i) {
      const float h = std::min(kRow * s, std::max(drawerArea.h - given, 0.0f));
      if (h > 0.0f) {
        ImGui::PushID(i);  // every fader's row is its own item
        drawer.faders[i].draw(ui::Rect{drawerArea.x, drawerArea.y + given, drawerArea.w, h});
        ImGui::PopID();
      }
      given += h;
    }
    ImGui::PopID();
  }
  ImGui::PushID(&velocity);
  velocity.rect = velocityStrip;
  velocity.handleInput();
  velocity.draw();
  velocity.drawPopups();
  velocity.entry.draw();
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace tavi
