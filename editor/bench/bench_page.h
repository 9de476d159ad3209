#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/bench/anatomy/anatomy_view.h"
#include "editor/bench/chain/chain_view.h"
#include "editor/bench/chain/velocity_tile.h"
#include "editor/bench/drawer/param_drawer.h"
#include "editor/bench/groove/groove_view.h"
#include "editor/bench/sampler/sampler_view.h"
#include "editor/bench/track_row.h"
#include "ui/rect.h"

namespace tavi {

// Page 0, the sound bench: the hits of the current track, the current sound's
// anatomy with its chain and velocity tiles, and the groove of every track.
// It owns the sub-views, cuts the page into their regions every frame and
// reports gestures through its callbacks; it never edits the project.
class BenchPage {
 public:
  /// Installs the groove view's forwarders to this page.
  BenchPage();
  // The groove view's forwarders point at this page.
  BenchPage(const BenchPage&) = delete;
  BenchPage& operator=(const BenchPage&) = delete;

  // The heights of the three cards in a page.
  struct CardHeights {
    float hits = 0.0f;
    float anatomy = 0.0f;
    float groove = 0.0f;
  };

  /// Lays out and draws the page in r.
  void draw(ui::Rect& r);
  /// Recomputes every region from pageRect, the track rows, the rate label,
  /// the chain's stages and the drawer's rows.
  void layout();
  /// The cards' heights in a page of height h. A page shorter than
  /// leastHeight() still gets every card at its least: the caller scrolls.
  CardHeights planCards(float h) const;
  /// The height under which the page cannot show every card at its least.
  float leastHeight() const;
  /// The least heights of the cards: the hits at their smallest; the
  /// groove with every track row and its "+ TRACK" row; the anatomy as the
  /// most any of the page's tracks needs, so that it keeps one height for all.
  float hitsLeast() const;
  float grooveHeight() const;
  float anatomyLeast() const;
  /// The anatomy card's least for one sound, and the height at which its
  /// graphs are comfortable to edit.
  /// `width` is the card's content width.
  static float anatomyLeastFor(const AnatomyNeeds& needs, float width);
  static float anatomyWantedFor(const AnatomyNeeds& needs, float width);
  /// What the current sound's views show now (the refresh may not have
  /// reached the track rows yet).
  AnatomyNeeds currentNeeds() const;
  /// The rate pill, the "+ TRACK" row and the track rows: pointer first ...
  void handleTrackList();
  /// ... then painting, with the hint lines of the two title rows.
  void drawTrackList(ImDrawList* dl);
  /// The hits card's title: hitsTitle, or "16 HITS" when it is empty.
  std::string_view hitsCardTitle() const;
  /// Track row i inside trackRowsArea.
  ui::Rect trackRowRect(int i) const;

  std::function<void(int track)> onSelectTrack;
  std::function<void(int step)> onSelectStep;
  std::function<void(int step)> onToggleStep;
  std::function<void(int track)> onToggleMute;
  std::function<void(int track)> onSoloTrack;
  std::function<void()> onCycleRate;
  std::function<void()> onAddTrack;
  std::function<void(int track)> onTrackMenu;

  GrooveView groove;
  AnatomyView anatomy;
  SamplerView sampler;
  ChainView chain;
  ParamDrawer drawer;
  VelocityTile velocity;

  bool showAnatomy = true;
  bool showSampler = false;
  bool showDrawer = true;

  std::vector<TrackRow> trackRows;
  std::string hitsTitle;  // empty: "16 HITS"
  std::string rateLabel;  // empty: no rate pill
  ui::Rect pageRect;

  ui::Rect hitsPanel, anatomyPanel, groovePanel;
  ui::Rect hitsTitleRow, grooveTitleRow;
  ui::Rect trackRowsArea, addTrackRow, ratePill;
  ui::Rect hitsContent, mainView, chainRow, drawerArea, velocityStrip;

  bool ratePillHovered = false;
  bool addTrackHovered = false;
  std::int32_t currentTrack = 0;

 private:
  // The regions of an anatomy card.
  struct AnatomyCut {
    ui::Rect mainView, drawer, chain, velocity;
  };
  AnatomyCut cutAnatomy(const ui::Rect& card) const;
  // The anatomy's height over every track, by one sound's measure.
  float anatomyOverTracks(float (*measure)(const AnatomyNeeds&, float)) const;
  void relaySelectStep(int step);
  void relayToggleStep(int step);
};

}  // namespace tavi
