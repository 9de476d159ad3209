/*
 * Draws and edits an attack-hold-decay envelope as three draggable corners on a logarithmic time
 * axis. In each frame draw() stores the rect from which handleAt() and syncPill() place the
 * corners and the pill, then takes input, then paints from the values the input left. Drags and
 * typed times both end in commitTime(), which clamps seconds or snaps to a tempo division, stores
 * the result and reports it. A press on the pill only asks for the other mode through
 * onSyncChanged.
 */
#include "editor/bench/chain/amp_tile.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <span>

#include "editor/bench/chain/stage_tile.h"
#include "editor/bench/chain/tempo_snap.h"
#include "editor/common/bench_colours.h"
#include "engine/dsp/core/tempo_division.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/draw/text.h"
#include "ui/widgets/press_targets.h"

namespace tavi {
namespace {

// The axis runs from 0 to 28 s, stretched so that 2 ms is as wide as the
// first tenth of it: log1p(t / 2 ms) over log1p(14000).
constexpr double kAxisKnee = 0.002;
// The axis ends where the drawn fall ends with every time at its limit: 2 + 2 + 3 * 8 = 28 s, and
// 28 s / 2 ms = 14000. Raising a limit or kFallSpan needs a longer axis, or the last corner sticks
// at the right edge.
constexpr double kAxisSpan = 13999.999;
constexpr float kMaxAttack = 2.0f, kMaxHold = 2.0f, kMaxDecay = 8.0f;
// Keeps the fall's exponent finite: a decay of 0 would otherwise divide 0 by 0.
constexpr float kMinDecayConstant = 0.0001f;
constexpr float kAmpCatchRadius = 13.0f;
constexpr int kRisePoints = 8;
constexpr int kFallPoints = 16;
constexpr float kFallSpan = 3.0f;  // the drawn fall lasts three time constants

constexpr std::uint32_t kAmpFill = 0x298DC63F;
constexpr std::uint32_t kPillOn = 0x478DC63F;

constexpr const char* kAmpTooltip =
    "AMP - a second envelope over the whole drum: rise, hold, fall.\n"
    "drag a corner: attack, hold, decay  /  the pill: seconds or tempo  /  right-click: type";
constexpr const char* kAmpNames[3] = {"attack", "hold", "decay"};

int clampDivision(int i) { return std::clamp(i, 0, tm::tempoDivisionCount - 1); }

}  // namespace

AmpTile::AmpTile() : tooltip(kAmpTooltip) {
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

// Negative times land on 0 and times past the end on 1. For example, 10 ms gives log1p(5) /
// log1p(13999.999), about 0.19, and 1 s about 0.65.
float AmpTile::axisOf(float seconds) {
  const double t = std::max(static_cast<double>(seconds), 0.0);
  return static_cast<float>(std::clamp(std::log1p(t / kAxisKnee) / std::log1p(kAxisSpan), 0.0, 1.0));
}

// Undoes axisOf() inside the axis: u = 0.5 gives about 0.235 s. It does not clamp u, so the caller
// keeps it in 0..1.
float AmpTile::timeOf(float u) {
  return static_cast<float>((std::exp(static_cast<double>(u) * std::log1p(kAxisSpan)) - 1.0) * kAxisKnee);
}

// The seconds in attack are left alone while synced, so they are still there when sync goes off.
float AmpTile::effectiveAttack() const {
  return sync ? static_cast<float>(tm::tempoDivisionSeconds(clampDivision(attackDivision), bpm)) : attack;
}

float AmpTile::effectiveDecay() const {
  return sync ? static_cast<float>(tm::tempoDivisionSeconds(clampDivision(decayDivision), bpm)) : decay;
}

void AmpTile::commitEntry(int which, float typed) { commitTime(which, std::max(typed / 1000.0f, 0.0f)); }

// The member is written before its callback runs, so a handler that reads the tile sees the new
// value. Hold has no division and takes clamped seconds in both modes.
void AmpTile::commitTime(int which, float seconds) {
  if (which == 0) {
    if (sync) {
      attackDivision = snapToDivision(seconds, bpm);
      if (onAttackDivisionChanged) onAttackDivisionChanged(attackDivision);
    } else {
      attack = std::clamp(seconds, 0.0f, kMaxAttack);
      if (onAttackChanged) onAttackChanged(attack);
    }
  } else if (which == 1) {
    hold = std::clamp(seconds, 0.0f, kMaxHold);
    if (onHoldChanged) onHoldChanged(hold);
  } else if (sync) {
    decayDivision = snapToDivision(seconds, bpm);
    if (onDecayDivisionChanged) onDecayDivisionChanged(decayDivision);
  } else {
    decay = std::clamp(seconds, 0.0f, kMaxDecay);
    if (onDecayChanged) onDecayChanged(decay);
  }
}

// Works out all three corners whichever one is asked for, because spreadHandles() needs the whole
// set to part those that coincide.
ImVec2 AmpTile::handleAt(int k) const {
  const ui::Rect p = stagetile::plotArea(rect);
  const float a = effectiveAttack();
  std::array<stagetile::Handle, 3> corners;
  for (int i = 0; i < 3; ++i) {
    // Corner times add up along the axis: attack 10 ms, hold 50 ms and decay 100 ms put the
    // corners at 10, 60 and 360 ms.
    const float t = i == 0 ? a : i == 1 ? a + hold : a + hold + kFallSpan * effectiveDecay();
    corners[static_cast<std::size_t>(i)].at = ImVec2(p.x + p.w * axisOf(t), p.y + (i == 2 ? p.h : 0.0f));
  }
  // No hold puts the hold corner on the attack's: it shows below it, where
  // its time still reads, and takes its own press.
  stagetile::spreadHandles(corners, ui::SpreadAxis::Vertical, p);
  return corners[static_cast<std::size_t>(std::clamp(k, 0, 2))].at;
}

ui::Rect AmpTile::syncPill() const {
  const float s = ui::currentScale();
  const ui::Rect p = stagetile::plotArea(rect);
  return ui::Rect{p.x + p.w - 46 * s, p.y + p.h - 12 * s, 46 * s, 12 * s};
}

void AmpTile::draw(const ui::Rect& r) {
  // Must come before any use of handleAt() or syncPill(), which read the stored rect.
  rect = r;
  ImGui::PushID(this);
  const float s = ui::currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Rect p = stagetile::plotArea(r);
  const float bottom = p.y + p.h;
  const auto at = [&](float t, float level) { return ImVec2(p.x + p.w * axisOf(t), bottom - p.h * level); };
  // A function rather than a stored array, because a drag below changes the times: each call gives
  // the corners as they stand at that moment.
  const auto handles = [&] {
    return std::array<stagetile::Handle, 3>{stagetile::Handle{handleAt(0)}, stagetile::Handle{handleAt(1)},
                                            stagetile::Handle{handleAt(2)}};
  };
  const ui::Rect pill = syncPill();
  stagetile::notePressHandles(this, "amp", handles(), kAmpNames, kAmpCatchRadius * s, p);
  ui::notePressControl(this, "amp", "sync", 0, pill);

  // Input.
  const auto handleUnder = [&](ImVec2 at) {
    return stagetile::handleOver(handles(), at, kAmpCatchRadius * s, std::span(&pill, 1));
  };
  const ui::Interaction in = stagetile::interactTile(
      "amp", r, tooltip, ImGuiMouseCursor_Hand, [&](ImVec2 at) { return handleUnder(at) >= 0; }, held);
  const ImVec2 mouse = in.pointer;
  const int under = handleUnder(mouse);
  if (in.rightClicked && under >= 0 && under != 1 && !sync) {
    const ImVec2 h = handles()[under].at;
    // The box works in milliseconds, as commitEntry() expects: a decay limit of 8 s becomes 8000.
    entry.open(h.x, h.y,
               {under, (under == 0 ? attack : decay) * 1000.0f, 0.0f, (under == 0 ? kMaxAttack : kMaxDecay) * 1000.0f,
                kAmpNames[under], "ms"});
  }
  // A handle is drawn over the pill and takes the press on its disc there,
  // wherever the decay puts it; the pill keeps the rest of its box.
  if (stagetile::pillPress(in)) {
    dragTarget = -1;
    const int grabbed = handleUnder(in.pressPos);
    if (grabbed < 0 && stagetile::contains(pill, in.pressPos)) {
      // The tile does not flip sync itself; the handler gets the wanted mode and the member
      // changes only when the owner sets it.
      if (onSyncChanged) onSyncChanged(!sync);
      if (onHear) onHear();
    } else if (in.pressed) {
      dragTarget = grabbed;
      // The corner moves with the drag, so its place at the press is kept: the travel since the
      // press is added to this fixed start.
      if (grabbed >= 0) grabbedX = handles()[grabbed].at.x;
    }
  }
  // A corner reads only the pointer's sideways travel, from where it stood at
  // the press: a press a pixel off it, or an up-and-down move, changes nothing.
  if (dragTarget >= 0 && ui::dragMoved(in) && in.frameDelta.x != 0.0f) {
    const float u = std::clamp((grabbedX + in.totalDelta.x - p.x) / std::max(p.w, 1.0f), 0.0f, 1.0f);
    // The pointer gives a time from the envelope's start, so the earlier segments are taken off.
    // With attack 10 ms and hold 50 ms, the last corner at 360 ms means a decay of (360 - 10 - 50)
    // / 3 = 100 ms. Pulling the hold corner left of the attack gives a negative time, which
    // commitTime() turns into 0.
    const float t = timeOf(u);
    if (dragTarget == 0) commitTime(0, t);
    else if (dragTarget == 1) commitTime(1, t - effectiveAttack());
    else commitTime(2, (t - effectiveAttack() - hold) / kFallSpan);
  }
  stagetile::endDrag(in, dragTarget, onHear);
  hovered = stagetile::hoveredHandle(in, dragTarget, handles(), mouse, kAmpCatchRadius * s, std::span(&pill, 1));

  // Picture.
  stagetile::drawTitle(dl, stagetile::titleRect(r), "AMP");
  // Read after the input, so the picture already shows this frame's drag.
  const float a = effectiveAttack(), d = effectiveDecay();
  // The size must match the points added below: the origin, 8 for the rise, the end of the hold
  // and 16 for the fall, 26 in all.
  std::array<ImVec2, 2 + kRisePoints + kFallPoints> outline;
  std::size_t n = 0;
  outline[n++] = at(0.0f, 0.0f);
  // The rise is linear in time, but the logarithmic axis bends it, so two end points would not be
  // enough.
  for (int i = 1; i <= kRisePoints; ++i) outline[n++] = at(i * a / kRisePoints, static_cast<float>(i) / kRisePoints);
  outline[n++] = at(a + hold, 1.0f);
  for (int j = 1; j <= kFallPoints; ++j) {
    // The last point is three time constants down, at exp(-3), about 5% of full level.
    const float u = kFallSpan * d * j / kFallPoints;
    outline[n++] = at(a + hold + u, std::exp(-u / std::max(d, kMinDecayConstant)));
  }
  ui::fillUnder(dl, outline, bottom, kAmpFill);
  ui::strokePolyline(dl, outline, bench::kAccent, 1.5f);
  ui::fillRect(dl, pill, sync ? kPillOn : bench::kDarkTrack, 3.0f);
  ui::drawText(dl, pill, sync ? "tempo" : "seconds", ui::TextRole::Caption, sync ? bench::kBrightText : bench::kLabelGrey,
               ui::Align::Centre);
  // Painted after the pill so that a disc overlapping it lies on top, matching which of the two
  // takes the press.
  stagetile::drawHandleDiscs(dl, handles(), hovered);
  if (hovered >= 0) {
    char text[48];
    if (sync && hovered != 1) {
      const int division = clampDivision(hovered == 0 ? attackDivision : decayDivision);
      std::snprintf(text, sizeof text, "%s  %s", kAmpNames[hovered], tm::tempoDivisionLabels[division]);
    } else {
      const float value = hovered == 0 ? a : hovered == 1 ? hold : d;
      std::snprintf(text, sizeof text, "%s  %.0f ms", kAmpNames[hovered], static_cast<double>(value * 1000.0f));
    }
    stagetile::drawReadout(dl, p, text);
  }
  entry.draw(rect);
  ImGui::PopID();
}

}  // namespace tavi
