#include "editor/bench/bench_page.h"

#include <algorithm>

#include "editor/layout_rects.h"
#include "ui/panels.h"
#include "ui/text.h"
#include "ui/ui_context.h"

namespace tavi {
namespace {

constexpr int kMaxTracks = 8;
constexpr float kCardGap = 10.0f;
constexpr float kRow = 16.0f;
constexpr float kPanelChrome = 40.0f;  // title row and insets of a card
constexpr float kHitsShare = 0.32f;
constexpr float kMinHits = 68.0f, kMaxHits = 108.0f;
constexpr float kVelocityHeight = 54.0f;
constexpr float kChainHeight = 62.0f, kBareChainHeight = 16.0f;
constexpr float kPillWidth = 46.0f, kPillHeight = 18.0f, kPillGap = 12.0f;
constexpr const char* kDefaultHitsTitle = "16 HITS";
// A drum graph this tall is comfortable to edit; under the least one the
// page leaves cards out to give it room.
constexpr float kGraphWanted = 80.0f, kGraphLeast = 48.0f;

// A card less 10 s on the left, right and bottom and 30 s at the top.
ui::Rect contentOf(const ui::Rect& card, float s) {
  return ui::Rect{card.x + 10 * s, card.y + 30 * s, std::max(card.w - 20 * s, 0.0f), std::max(card.h - 40 * s, 0.0f)};
}

}  // namespace

BenchPage::BenchPage() {
  groove.onSelectStep = [this](int step) { relaySelectStep(step); };
  groove.onToggleStep = [this](int step) { relayToggleStep(step); };
}

void BenchPage::scrollTrackRows() {
  const ImGuiIO& io = ImGui::GetIO();
  if (io.MouseWheel == 0.0f || !ui::contains(trackRowsArea, io.MousePos.x, io.MousePos.y)) return;
  if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return;
  const float s = ui::currentScale();
  const float overflow = std::max(kRow * s * static_cast<float>(trackRows.size()) - trackRowsArea.h, 0.0f);
  trackScroll = std::clamp(trackScroll - io.MouseWheel * kRow * s, 0.0f, overflow);
}

std::string_view BenchPage::hitsCardTitle() const {
  return hitsTitle.empty() ? std::string_view(kDefaultHitsTitle) : std::string_view(hitsTitle);
}

void BenchPage::relaySelectStep(int step) {
  if (onSelectStep) onSelectStep(step);
}

void BenchPage::relayToggleStep(int step) {
  if (onToggleStep) onToggleStep(step);
}

// The least height of each card: below it the card is left out whole, title
// and all, rather than drawn over its neighbours.
//   hits:    title and insets 40 + the hits at their smallest 68                 = 108 s
//   groove:  title and insets 40 + one track row 16 + the "+ TRACK" row 16      =  72 s
//            (56 s with eight tracks, which have no "+ TRACK" row)
//   anatomy: title and insets 40 + velocity 54 + gap 10 + chain row 62 + gap 10 = 176 s
//            (130 s without a chain stage, whose row is then 16 s); the main view
//            and the drawer get what is left above them.
// A short page gives height to the main view, in this order: the groove's
// track rows (they scroll), the hits down to their smallest; only when the
// main view still falls under its least are the cards left out, the groove
// first, then the hits; the anatomy stays as long as it has its least height.
// The editor view's macros strip under the page gives its height back first.
BenchPage::CardHeights BenchPage::planCards(float h, Squeeze squeeze) const {
  const float s = ui::currentScale();
  const float gap = kCardGap * s, chrome = kPanelChrome * s;
  h = std::max(h, 0.0f);
  const int n = static_cast<int>(trackRows.size());
  const int addRow = n < kMaxTracks ? 1 : 0;
  const float grooveWanted = chrome + kRow * s * static_cast<float>(std::max(n, 1) + addRow);
  const float grooveLeast = chrome + kRow * s * static_cast<float>(1 + addRow);
  const float hitsLeast = chrome + kMinHits * s;
  const float anatomyLeast =
      chrome + (kVelocityHeight + kCardGap + (chain.anyPresent() ? kChainHeight : kBareChainHeight) + kCardGap) * s;
  const float wanted = mainViewWanted(), least = mainViewLeast();

  CardHeights best;
  // One pass per set of cards shown: all three; without the groove; without
  // the hits, which may give the groove its room back; the anatomy alone.
  constexpr struct {
    bool groove, hits;
  } kShown[] = {{true, true}, {false, true}, {true, false}, {false, false}};
  for (const auto [groove, hits] : kShown) {
    CardHeights c;
    c.groove = groove ? grooveWanted : 0.0f;
    const float belowHits = h - (groove ? c.groove + gap : 0.0f);
    c.hits = hits ? chrome + std::clamp((belowHits - chrome) * kHitsShare, kMinHits * s, kMaxHits * s) : 0.0f;
    const auto anatomyLeft = [&] {
      return h - (groove ? c.groove + gap : 0.0f) - (hits ? c.hits + gap : 0.0f);
    };
    if (squeeze != Squeeze::None) {
      float lack = std::max(wanted - mainViewIn(anatomyLeft()), anatomyLeast - anatomyLeft());
      if (groove && lack > 0.0f) c.groove = std::max(grooveLeast, c.groove - lack);
      lack = std::max(wanted - mainViewIn(anatomyLeft()), anatomyLeast - anatomyLeft());
      if (hits && lack > 0.0f) c.hits = std::max(std::min(hitsLeast, c.hits), c.hits - lack);
    }
    c.anatomy = anatomyLeft();
    best = c;
    const bool fits = c.anatomy >= anatomyLeast;
    const bool roomy = squeeze != Squeeze::LeaveOut || mainViewIn(c.anatomy) >= least;
    if (fits && roomy) break;
  }
  if (best.anatomy < anatomyLeast) best.anatomy = 0.0f;
  return best;
}

float BenchPage::mainViewWanted() const {
  const float s = ui::currentScale();
  if (showAnatomy) return AnatomyView::heightForGraphs(kGraphWanted * s, anatomy.hasSecondHit);
  if (showSampler) return SamplerView::heightWanted();
  return 0.0f;
}

float BenchPage::mainViewLeast() const {
  const float s = ui::currentScale();
  if (showAnatomy) return AnatomyView::heightForGraphs(kGraphLeast * s, anatomy.hasSecondHit);
  return 0.0f;
}

BenchPage::AnatomyCut BenchPage::cutAnatomy(const ui::Rect& card) const {
  const float s = ui::currentScale();
  AnatomyCut cut;
  ui::Rect content = contentOf(card, s);
  cut.velocity = takeBottom(content, kVelocityHeight * s);
  takeBottom(content, kCardGap * s);
  cut.chain = takeBottom(content, (chain.anyPresent() ? kChainHeight : kBareChainHeight) * s);
  takeBottom(content, kCardGap * s);
  cut.drawer = takeBottom(content, std::min(kRow * s * drawer.rowCount(), content.h / 2));
  if (cut.drawer.h > 0.0f) takeBottom(content, kCardGap * s);
  cut.mainView = content;
  return cut;
}

float BenchPage::mainViewIn(float h) const {
  return h > 0.0f ? cutAnatomy(ui::Rect{0.0f, 0.0f, 0.0f, h}).mainView.h : 0.0f;
}

void BenchPage::layout() {
  const float s = ui::currentScale();
  ui::Rect rest{pageRect.x, pageRect.y, std::max(pageRect.w, 0.0f), std::max(pageRect.h, 0.0f)};
  const int n = static_cast<int>(trackRows.size());
  const CardHeights cards = planCards(rest.h, Squeeze::LeaveOut);
  const auto card = [&](float h, bool fromTop) {
    if (h <= 0.0f) return ui::Rect{};
    const ui::Rect r = fromTop ? takeTop(rest, h) : takeBottom(rest, h);
    if (fromTop) takeTop(rest, kCardGap * s);
    else takeBottom(rest, kCardGap * s);
    return r;
  };
  groovePanel = card(cards.groove, false);
  hitsPanel = card(cards.hits, true);
  anatomyPanel = cards.anatomy > 0.0f ? takeTop(rest, cards.anatomy) : ui::Rect{};

  hitsTitleRow = hitsPanel.h > 0.0f ? ui::panelTitleRect(hitsPanel) : ui::Rect{};
  hitsContent = contentOf(hitsPanel, s);
  if (rateLabel.empty() || hitsPanel.h <= 0.0f) {
    ratePill = ui::Rect{};
  } else {
    const float title = ui::measureText(hitsCardTitle(), ui::TextRole::Title).x;
    ratePill = ui::Rect{hitsTitleRow.x + title + kPillGap * s, hitsTitleRow.y + (hitsTitleRow.h - kPillHeight * s) / 2,
                        kPillWidth * s, kPillHeight * s};
  }

  const AnatomyCut cut = anatomyPanel.h > 0.0f ? cutAnatomy(anatomyPanel) : AnatomyCut{};
  velocityStrip = cut.velocity;
  chainRow = cut.chain;
  drawerArea = cut.drawer;
  mainView = cut.mainView;

  grooveTitleRow = groovePanel.h > 0.0f ? ui::panelTitleRect(groovePanel) : ui::Rect{};
  ui::Rect tracks = contentOf(groovePanel, s);
  addTrackRow = n < kMaxTracks && groovePanel.h > 0.0f ? takeBottom(tracks, kRow * s) : ui::Rect{};
  trackRowsArea = tracks;
  // Rows that no longer fit scroll; the scroll never leaves empty rows below the last.
  const float overflow = std::max(kRow * s * static_cast<float>(n) - trackRowsArea.h, 0.0f);
  trackScroll = std::clamp(trackScroll, 0.0f, overflow);
}

void BenchPage::draw(ui::Rect& r) {
  pageRect = r;
  ImGui::PushID(this);
  layout();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // A card left out has no height: neither it nor anything in it is drawn.
  if (hitsPanel.h > 0.0f) ui::drawPanel(dl, hitsPanel, hitsCardTitle(), false);
  if (anatomyPanel.h > 0.0f) ui::drawPanel(dl, anatomyPanel, "Anatomy", false);
  if (groovePanel.h > 0.0f) ui::drawPanel(dl, groovePanel, "Groove", false);

  // Handlers may refresh the page at any call below: regions, flags and
  // rows are read again each time, never held across a call.
  scrollTrackRows();
  handleTrackList();
  drawTrackList(dl);
  if (hitsPanel.h > 0.0f) groove.draw(hitsContent);
  if (anatomyPanel.h <= 0.0f) {
    ImGui::PopID();
    return;
  }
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
