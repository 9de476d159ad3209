#include "editor/bench/bench_page.h"

#include <algorithm>

#include "editor/common/layout_rects.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/widgets/panels.h"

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
// A drum graph this tall is comfortable to edit, and the least it keeps:
// with two hits the column holds two graphs, each kept at the smaller least.
constexpr float kGraphWanted = 80.0f, kTwoGraphsLeast = 48.0f;

// A card less 10 s on the left, right and bottom and 30 s at the top.
ui::Rect contentOf(const ui::Rect& card, float s) {
  return ui::Rect{card.x + 10 * s, card.y + 30 * s, std::max(card.w - 20 * s, 0.0f), std::max(card.h - 40 * s, 0.0f)};
}

}  // namespace

BenchPage::BenchPage() {
  groove.onSelectStep = [this](int step) { relaySelectStep(step); };
  groove.onToggleStep = [this](int step) { relayToggleStep(step); };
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

// The least height of each card; a page shorter than their sum scrolls
// (the editor view does that) rather than leave a card out or squeeze it.
//   hits:    title and insets 40 + the hits at their smallest 68                 = 108 s
//   groove:  title and insets 40 + every track row 16 + the "+ TRACK" row 16
//   anatomy: title and insets 40 + velocity 54 + gap 10 + chain row + gap 10
//            + the drawer and the main view at its least, for the sound of the
//            page's tracks that needs the most: the card keeps one height
//            whichever track is current, so no card moves when it changes.
// A taller page shares its height as the cards want it: the hits take their
// share of what the groove leaves, give it back down to their least while the
// anatomy is short of what its graphs want, and the anatomy takes the rest.
float BenchPage::hitsLeast() const { return (kPanelChrome + kMinHits) * ui::currentScale(); }

float BenchPage::grooveHeight() const {
  const int n = static_cast<int>(trackRows.size());
  const int addRow = n < kMaxTracks ? 1 : 0;
  return (kPanelChrome + kRow * static_cast<float>(std::max(n, 1) + addRow)) * ui::currentScale();
}

namespace {
// The anatomy content a main view of height `main` needs with a drawer of
// `rows` faders, which takes at most half of the content.
float anatomyContentFor(float main, int rows, float s) {
  const float drawer = kRow * s * static_cast<float>(std::min(rows, 16)), gap = kCardGap * s;
  if (drawer <= 0.0f) return main;
  return drawer <= main + gap ? main + drawer + gap : 2 * (main + gap);
}

float anatomyCardFor(const AnatomyNeeds& needs, float main) {
  const float s = ui::currentScale();
  const float chain = needs.chainStage ? kChainHeight : kBareChainHeight;
  return (kPanelChrome + kVelocityHeight + kCardGap + chain + kCardGap) * s +
         anatomyContentFor(main, needs.view == AnatomyNeeds::View::None ? 0 : needs.drawerRows, s);
}
}  // namespace

float BenchPage::anatomyLeastFor(const AnatomyNeeds& needs, float width) {
  const float s = ui::currentScale();
  float main = 0.0f;
  if (needs.view == AnatomyNeeds::View::Drum)
    main = AnatomyView::heightForGraphs((needs.secondHit ? kTwoGraphsLeast : kGraphWanted) * s, needs.secondHit);
  else if (needs.view == AnatomyNeeds::View::Sampler)
    main = SamplerView::heightWanted(width);
  return anatomyCardFor(needs, main);
}

float BenchPage::anatomyWantedFor(const AnatomyNeeds& needs, float width) {
  if (needs.view != AnatomyNeeds::View::Drum) return anatomyLeastFor(needs, width);
  return anatomyCardFor(needs, AnatomyView::heightForGraphs(kGraphWanted * ui::currentScale(), needs.secondHit));
}

AnatomyNeeds BenchPage::currentNeeds() const {
  AnatomyNeeds needs;
  needs.view = showAnatomy ? AnatomyNeeds::View::Drum : showSampler ? AnatomyNeeds::View::Sampler : AnatomyNeeds::View::None;
  needs.secondHit = showAnatomy && anatomy.hasSecondHit;
  needs.chainStage = chain.anyShown();
  needs.drawerRows = showDrawer ? drawer.rowCount() : 0;
  return needs;
}

float BenchPage::anatomyOverTracks(float (*measure)(const AnatomyNeeds&, float)) const {
  const float width = contentOf(pageRect, ui::currentScale()).w;
  float most = measure(currentNeeds(), width);
  for (const TrackRow& row : trackRows) most = std::max(most, measure(row.needs, width));
  return most;
}

float BenchPage::anatomyLeast() const { return anatomyOverTracks(&BenchPage::anatomyLeastFor); }

float BenchPage::leastHeight() const {
  return hitsLeast() + anatomyLeast() + grooveHeight() + 2 * kCardGap * ui::currentScale();
}

BenchPage::CardHeights BenchPage::planCards(float h) const {
  const float s = ui::currentScale();
  const float gap = kCardGap * s, chrome = kPanelChrome * s;
  CardHeights c;
  c.groove = grooveHeight();
  const float belowGroove = std::max(h, 0.0f) - c.groove - gap;
  c.hits = chrome + std::clamp((belowGroove - chrome) * kHitsShare, kMinHits * s, kMaxHits * s);
  const float wanted = anatomyOverTracks(&BenchPage::anatomyWantedFor);
  const float lack = wanted - (belowGroove - c.hits - gap);
  if (lack > 0.0f) c.hits = std::max(hitsLeast(), c.hits - lack);
  c.anatomy = std::max(belowGroove - c.hits - gap, anatomyLeast());
  return c;
}

BenchPage::AnatomyCut BenchPage::cutAnatomy(const ui::Rect& card) const {
  const float s = ui::currentScale();
  AnatomyCut cut;
  ui::Rect content = contentOf(card, s);
  cut.velocity = takeBottom(content, kVelocityHeight * s);
  takeBottom(content, kCardGap * s);
  cut.chain = takeBottom(content, (chain.anyShown() ? kChainHeight : kBareChainHeight) * s);
  takeBottom(content, kCardGap * s);
  cut.drawer = takeBottom(content, std::min(kRow * s * drawer.rowCount(), content.h / 2));
  if (cut.drawer.h > 0.0f) takeBottom(content, kCardGap * s);
  cut.mainView = content;
  return cut;
}

void BenchPage::layout() {
  const float s = ui::currentScale();
  // The cards stack from the page's top; a page shorter than their least
  // heights lets the groove run past its foot, where the editor view scrolls.
  const int n = static_cast<int>(trackRows.size());
  const CardHeights cards = planCards(pageRect.h);
  float y = pageRect.y;
  const auto stack = [&](float h) {
    const ui::Rect card{pageRect.x, y, std::max(pageRect.w, 0.0f), h};
    y += h + kCardGap * s;
    return card;
  };
  hitsPanel = stack(cards.hits);
  anatomyPanel = stack(cards.anatomy);
  groovePanel = stack(cards.groove);

  hitsTitleRow = ui::panelTitleRect(hitsPanel);
  hitsContent = contentOf(hitsPanel, s);
  if (rateLabel.empty()) {
    ratePill = ui::Rect{};
  } else {
    const float title = ui::measureText(hitsCardTitle(), ui::TextRole::Title).x;
    ratePill = ui::Rect{hitsTitleRow.x + title + kPillGap * s, hitsTitleRow.y + (hitsTitleRow.h - kPillHeight * s) / 2,
                        kPillWidth * s, kPillHeight * s};
  }

  const AnatomyCut cut = cutAnatomy(anatomyPanel);
  velocityStrip = cut.velocity;
  chainRow = cut.chain;
  drawerArea = cut.drawer;
  mainView = cut.mainView;

  grooveTitleRow = ui::panelTitleRect(groovePanel);
  ui::Rect tracks = contentOf(groovePanel, s);
  addTrackRow = n < kMaxTracks ? takeBottom(tracks, kRow * s) : ui::Rect{};
  trackRowsArea = tracks;
}

void BenchPage::draw(ui::Rect& r) {
  pageRect = r;
  ImGui::PushID(this);
  layout();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ui::drawPanel(dl, hitsPanel, hitsCardTitle(), false);
  ui::drawPanel(dl, anatomyPanel, "Anatomy", false);
  ui::drawPanel(dl, groovePanel, "Groove", false);

  // Handlers may refresh the page at any call below: regions, flags and
  // rows are read again each time, never held across a call.
  handleTrackList();
  drawTrackList(dl);
  groove.draw(hitsContent);
  // A main view or drawer without height (only in a page laid out for a
  // sound it has not synced yet) is not drawn, so that it spills over nothing.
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
  velocity.entry.draw(velocity.rect);
  ImGui::PopID();
  ImGui::PopID();
}

}  // namespace tavi
