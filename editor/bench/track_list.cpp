// The bench page's track list: the rate pill beside the hits title, one row
// per track with its name, choke badge and step dots, the "+ TRACK" row, and
// the hint lines of the two title rows.
#include "editor/bench/track_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "editor/bench/bench_page.h"
#include "editor/common/bench_colours.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/interaction.h"

namespace tavi {
namespace {

// At this many tracks the input pass and the drawing both leave out the add row.
constexpr int kTrackLimit = 8;
// These lengths are for scale 1; each use multiplies them by ui::currentScale().
constexpr float kTrackRow = 16.0f;
constexpr float kNameX = 7.0f;
constexpr float kNameWidth = 76.0f;
// The name has to end before the badge box, which starts 63 from the row's left: 7 + 54 = 61.
// Without a badge it may run to 7 + 76 = 83, still short of the dots at 86.
constexpr float kNameWidthWithBadge = 54.0f;
constexpr float kDotsX = 86.0f;
constexpr float kDotGap = 3.0f;

// These are the palette's RGB values under lower alphas, in the same 0xAARRGGBB order: 0x33 is 51
// of 255, so the hovered pill is the accent at 20%.
constexpr std::uint32_t kPillHot = 0x338DC63F;
constexpr std::uint32_t kMutedLabel = 0x738A8870;
constexpr std::uint32_t kStrike = 0xCCC84830;
constexpr std::uint32_t kBadgeMuted = 0x598A8870;
constexpr std::uint32_t kBadge = 0xBF8DC63F;
constexpr std::uint32_t kDotOther = 0x8C8DC63F;
constexpr std::uint32_t kDotOff = 0xB32A3520;
constexpr std::uint32_t kAddLabel = 0xA68A8870;
constexpr std::uint32_t kAddHint = 0xB38A8870;

constexpr const char* kHitsHint = "click a hit to edit it, again for the base, right-click to remove";
constexpr const char* kGrooveHint = "double-click a name to solo it  -  alt-click to mute  -  right-click to remove";

// A press, a double-click or a right-click: the pill and the add row answer all three.
bool anyClick(const ui::Interaction& in) { return in.pressed || in.doubleClicked || in.rightClicked; }

}  // namespace

// Both ends of the arc are included, since k runs from 0 to 4 and 4 * pi / 8 is a quarter turn.
// With y growing downwards, rising angles run clockwise on screen.
void appendQuarterArc(std::vector<ImVec2>& points, ImVec2 centre, float startAngle, float radius) {
  for (int k = 0; k <= 4; ++k) {
    const float a = startAngle + k * std::numbers::pi_v<float> / 8.0f;
    points.emplace_back(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
  }
}

std::vector<ImVec2> roundedRectOutline(const ui::Rect& r, float r0) {
  // Half the shorter side caps the radius, so neighbouring arcs can't overlap: a 76 by 6 box asked
  // for 4 gets 3. The outer max keeps a negative size from giving a negative radius.
  const float rad = std::max(std::min({r0, r.w / 2, r.h / 2}), 0.0f);
  constexpr float pi = std::numbers::pi_v<float>;
  std::vector<ImVec2> points;
  points.reserve(21);
  appendQuarterArc(points, ImVec2(r.x + r.w - rad, r.y + rad), -pi / 2, rad);
  appendQuarterArc(points, ImVec2(r.x + r.w - rad, r.y + r.h - rad), 0.0f, rad);
  appendQuarterArc(points, ImVec2(r.x + rad, r.y + r.h - rad), pi / 2, rad);
  appendQuarterArc(points, ImVec2(r.x + rad, r.y + rad), pi, rad);
  // The fourth arc stops at the left end of the top edge; the repeated first point adds that edge.
  points.push_back(points.front());
  return points;
}

// Input and drawing both take their rows from here, so the area that reacts is the one that is
// painted.
ui::Rect BenchPage::trackRowRect(int i) const {
  const float s = ui::currentScale();
  return ui::Rect{trackRowsArea.x, trackRowsArea.y + static_cast<float>(i) * kTrackRow * s, trackRowsArea.w,
                  kTrackRow * s};
}

namespace {
// The part of a card's title row right of its title (and what follows it), for a hint.
ui::Rect hintRow(const ui::Rect& titleRow, float usedTo) {
  // A row from 0 to 200 whose title ends at 195 would start the hint at 207 at scale 1; the min
  // pulls x back to 200, the width becomes 0 and drawHint paints nothing.
  const float x = std::min(usedTo + 12 * ui::currentScale(), titleRow.x + titleRow.w);
  return ui::Rect{x, titleRow.y, std::max(titleRow.x + titleRow.w - x, 0.0f), titleRow.h};
}
void drawHint(ImDrawList* dl, const ui::Rect& r, const char* hint) {
  if (r.w > 0.0f && r.h > 0.0f) ui::drawText(dl, r, hint, ui::TextRole::Caption, bench::kLabelGrey, ui::Align::End);
}
}  // namespace

// Runs the pointer input of the pill, the add row and the track rows, and leaves the two hover
// flags for drawTrackList to read. The drawing shows the current frame's hover only if this runs
// before it.
void BenchPage::handleTrackList() {
  ratePillHovered = false;
  if (ratePill.w > 0.0f && ratePill.h > 0.0f) {
    ui::InteractSpec spec;
    spec.rect = ratePill;
    const ui::Interaction in = ui::interact("rate", spec);
    ratePillHovered = in.hovered;
    if (anyClick(in) && onCycleRate) onCycleRate();
  }
  // Cleared before the test, so the flag doesn't stay set once the eighth track hides the row.
  addTrackHovered = false;
  if (trackRows.size() < kTrackLimit) {
    ui::InteractSpec spec;
    spec.rect = addTrackRow;
    const ui::Interaction in = ui::interact("add", spec);
    addTrackHovered = in.hovered;
    if (anyClick(in) && onAddTrack) onAddTrack();
  }
  const auto call = [](const std::function<void(int)>& f, int track) {
    if (f) f(track);
  };
  // A handler may rebuild the rows: the count is read again every pass.
  for (int i = 0; i < static_cast<int>(trackRows.size()); ++i) {
    // The rows share one widget name; the pushed index keeps their ids apart.
    ImGui::PushID(i);
    ui::InteractSpec spec;
    spec.rect = trackRowRect(i);
    const ui::Interaction in = ui::interact("row", spec);
    if (in.rightClicked) {
      // Selection is reported before the menu, so the menu handler can count on the selection
      // handler having run.
      call(onSelectTrack, i);
      call(onTrackMenu, i);
    } else {
      if (in.pressed) call(in.alt ? onToggleMute : onSelectTrack, i);
      if (in.doubleClicked) {
        // A double-click makes the press's choice itself, mute with Alt and select without, and
        // then asks for solo in both cases.
        call(ImGui::GetIO().KeyAlt ? onToggleMute : onSelectTrack, i);
        call(onSoloTrack, i);
      }
    }
    ImGui::PopID();
  }
}

void BenchPage::drawTrackList(ImDrawList* dl) {
  const float s = ui::currentScale();
  if (ratePill.w > 0.0f && ratePill.h > 0.0f) {
    ui::fillRect(dl, ratePill, ratePillHovered ? kPillHot : bench::kDarkTrack, 4.0f);
    ui::drawText(dl, ratePill, rateLabel, ui::TextRole::Small, ratePillHovered ? bench::kAccent : bench::kLabelGrey,
                 ui::Align::Centre);
  }
  // The hints keep clear of the titles: in a narrow card they shorten, never cover them.
  const float hitsTitleEnd = ratePill.w > 0.0f ? ratePill.x + ratePill.w
                                               : hitsTitleRow.x + ui::measureText(hitsCardTitle(), ui::TextRole::Title).x;
  // With a pill shown the hint starts after the pill, otherwise after the measured title.
  drawHint(dl, hintRow(hitsTitleRow, hitsTitleEnd), kHitsHint);
  drawHint(dl, hintRow(grooveTitleRow, grooveTitleRow.x + ui::measureText("Groove", ui::TextRole::Title).x),
           kGrooveHint);

  const float avail = std::max(trackRowsArea.w - kDotsX * s, 0.0f);
  // Sixteen equal cells share what 15 gaps leave. At scale 1 a row 371 wide has 285 for the dots,
  // so a cell is (285 - 45) / 16 = 15 and the centres lie 18 apart, from 93.5 to 363.5; half a
  // cell further is the row's right edge.
  const float cell = (avail - 15 * kDotGap * s) / 16;
  // The groove card has room for every row: none is cut or scrolled.
  for (int i = 0; i < static_cast<int>(trackRows.size()); ++i) {
    const TrackRow& row = trackRows[i];
    const ui::Rect rr = trackRowRect(i);
    const float m = rr.y + rr.h / 2;
    const bool current = i == currentTrack;
    if (current) ui::fillRect(dl, ui::Rect{rr.x, rr.y + s, 3 * s, std::max(rr.h - 2 * s, 0.0f)}, bench::kAccent, 0.0f);
    const bool badge = row.choke >= 0;
    const ui::Rect name{rr.x + kNameX * s, rr.y, (badge ? kNameWidthWithBadge : kNameWidth) * s, rr.h};
    ui::drawText(dl, name, row.label, ui::TextRole::Small,
                 row.muted != 0 ? kMutedLabel : current ? bench::kBrightText : bench::kLabelGrey, ui::Align::Start);
    if (row.muted != 0) {
      const float w = std::min(ui::measureText(row.label, ui::TextRole::Small).x, kNameWidth * s);
      // Starting half a line's height above the row's middle centres the strike on it.
      ui::fillRect(dl, ui::Rect{name.x, m - 0.5f * s, w, s}, kStrike, 0.0f);
    }
    if (badge) {
      const std::uint32_t colour = row.muted != 0 ? kBadgeMuted : kBadge;
      const ui::Rect box{rr.x + 63 * s, m - 7 * s, 18 * s, 14 * s};
      ui::strokeRect(dl, box, colour, 4.0f, 1.0f);
      char group[16];
      // Groups are stored from 0 and shown from 1, so choke 0 reads G1.
      std::snprintf(group, sizeof group, "G%d", row.choke + 1);
      ui::drawText(dl, box, group, ui::TextRole::Caption, colour, ui::Align::Centre);
    }
    for (int k = 0; k < 16; ++k) {
      const ImVec2 at(rr.x + kDotsX * s + cell / 2 + k * (cell + kDotGap * s), m);
      if (row.steps[k] != 0) ui::fillCircle(dl, at, 3 * s, current ? bench::kAccent : kDotOther);
      else ui::fillCircle(dl, at, 1.5f * s, kDotOff);
    }
  }

  if (trackRows.size() < kTrackLimit && addTrackRow.h > 0.0f) {
    const ui::Rect& a = addTrackRow;
    // The box ends at 7 + 76 = 83, which leaves the hover hint clear of it at 90.
    const ui::Rect box{a.x + kNameX * s, a.y + s, kNameWidth * s, std::max(a.h - 2 * s, 0.0f)};
    ui::dashedPolyline(dl, roundedRectOutline(box, 4 * s), addTrackHovered ? bench::kAccent : bench::kOutline, 1.0f, 3.0f,
                       3.0f);
    ui::drawText(dl, box, "+ TRACK", ui::TextRole::Small, addTrackHovered ? bench::kAccent : kAddLabel,
                 ui::Align::Centre);
    if (addTrackHovered)
      ui::drawText(dl, ui::Rect{a.x + 90 * s, a.y, std::max(a.w - 90 * s, 0.0f), a.h},
                   "pick the machine for the new track", ui::TextRole::Caption, kAddHint, ui::Align::Start);
  }
}

}  // namespace tavi
