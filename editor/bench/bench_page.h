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

  // How far a short page goes to give its main view height: not at all; its
  // groove's track rows and its hits card down to their least heights; and
  // then leaving the groove card and the hits card out whole.
  enum class Squeeze { None, Cards, LeaveOut };
  // The heights of the three cards in a page; 0 for a card left out.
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
  /// The cards' heights in a page of height h, short pages squeezed as far as allowed.
  CardHeights planCards(float h, Squeeze squeeze) const;
  /// The main view's height in an anatomy card of height h.
  float mainViewIn(float h) const;
  /// The main view's height in a page of height h.
  float mainViewOfPage(float h, Squeeze squeeze) const { return mainViewIn(planCards(h, squeeze).anatomy); }
  /// The main view's height at which the current sound's view is comfortable
  /// to edit, and the least below which cards are left out to give it room.
  float mainViewWanted() const;
  float mainViewLeast() const;
  /// The rate pill, the "+ TRACK" row and the track rows: pointer first ...
  void handleTrackList();
  /// ... then painting, with the hint lines of the two title rows.
  void drawTrackList(ImDrawList* dl);
  /// The hits card's title: hitsTitle, or "16 HITS" when it is empty.
  std::string_view hitsCardTitle() const;
  /// The visible part of track row i inside trackRowsArea (empty when scrolled out).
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

  float trackScroll = 0.0f;  // how far the track rows are scrolled up, in pixels
  bool ratePillHovered = false;
  bool addTrackHovered = false;
  std::int32_t currentTrack = 0;

 private:
  // The regions of an anatomy card.
  struct AnatomyCut {
    ui::Rect mainView, drawer, chain, velocity;
  };
  AnatomyCut cutAnatomy(const ui::Rect& card) const;
  void scrollTrackRows();
  void relaySelectStep(int step);
  void relayToggleStep(int step);
};

}  // namespace tavi
