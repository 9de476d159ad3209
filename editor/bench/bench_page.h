#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/bench/anatomy_view.h"
#include "editor/bench/chain_view.h"
#include "editor/bench/groove_view.h"
#include "editor/bench/param_drawer.h"
#include "editor/bench/sampler_view.h"
#include "editor/bench/track_row.h"
#include "editor/bench/velocity_tile.h"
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

  /// Lays out and draws the page in r.
  void draw(ui::Rect& r);
  /// Recomputes every region from pageRect, the track rows, the rate label,
  /// the chain's stages and the drawer's rows.
  void layout();
  /// The hits panel of the given content height from the top of rest, and
  /// the anatomy panel with its regions in what it leaves.
  void cutHitsAndAnatomy(ui::Rect rest, float hitsHeight);
  /// The rate pill, the "+ TRACK" row and the track rows: pointer first ...
  void handleTrackList();
  /// ... then painting, with the hint lines of the two title rows.
  void drawTrackList(ImDrawList* dl);
  /// The rectangle of track row i inside trackRowsArea (empty past its end).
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
  void relaySelectStep(int step);
  void relayToggleStep(int step);
};

}  // namespace tavi
