/*
 * Draws the two amounts of a transient shaper as a gain curve on a model hit and edits them on
 * that curve. The constructor runs two envelope followers over the hit once and stores how
 * strongly each amount acts at each point; gainAt, pointAt and handleAt then turn the current
 * amounts into pixels. A frame stores its rect first, since those read it, then takes input and
 * paints, so a drag shows in the same frame.
 */
#include "editor/bench/chain/transient_tile.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "editor/bench/chain/stage_tile.h"
#include "editor/common/bench_colours.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"

namespace tavi {
namespace {

// The model hit: a 2 ms rise into an 85 ms decay, over 0.45 s.
constexpr double kModelSeconds = 0.45;
constexpr double kRiseSeconds = 0.002;
constexpr double kDecaySeconds = 0.085;
// The shaper's detector, run one model point per step: at 160 points over
// 0.45 s a rate of 3000 keeps the followers' reaction visible.
constexpr double kDetectorRate = 3000.0;
constexpr double kFastAttack = 0.0005, kFastRelease = 0.020;
constexpr double kSlowAttack = 0.005, kSlowRelease = 0.150;
constexpr float kMaxGain = 4.0f;
// The 0.5 in pointAt and the 2 in amountPerHeight's strike formula follow from this value and must
// change with it.
constexpr float kMaxLevel = 2.0f;  // level 1 sits at mid-height, 2 at the top
constexpr float kNoGrip = 0.000001f;
constexpr float kTransientCatchRadius = 14.0f;

constexpr std::uint32_t kTransientReference = 0x598A8870;
constexpr std::uint32_t kTransientFill = 0x298DC63F;

constexpr const char* kTransientTooltip =
    "TRANSIENT - the strike against what follows it, drawn as the shape it imposes.\n"
    "drag the onset: lift or duck the strike  /  drag the tail: lift or duck the body  /  right-click: type";
// Indexed by handle number, so the order must match handleAt: 0 strike, 1 body.
constexpr const char* kTransientNames[2] = {"strike", "body"};

// The share of the gap to its input that a follower closes in one step: at 3000 steps a second,
// 0.0005 s gives 1 - exp(-1 / 1.5), about 0.49, and 0.005 s about 0.064.
double followerCoef(double rate, double seconds) {
  if (!(rate > 0.0)) rate = 44100.0;
  return 1.0 - std::exp(-1.0 / (rate * seconds));
}

}  // namespace

TransientTile::TransientTile()
    : shape(kPoints), strikeResponse(kPoints), bodyResponse(kPoints), tooltip(kTransientTooltip) {
  const double fastAttack = followerCoef(kDetectorRate, kFastAttack);
  const double fastRelease = followerCoef(kDetectorRate, kFastRelease);
  const double slowAttack = followerCoef(kDetectorRate, kSlowAttack);
  const double slowRelease = followerCoef(kDetectorRate, kSlowRelease);
  double fast = 0.0, slow = 0.0;
  for (int n = 0; n < kPoints; ++n) {
    const double t = n * kModelSeconds / (kPoints - 1);
    const double x = (1.0 - std::exp(-t / kRiseSeconds)) * std::exp(-t / kDecaySeconds);
    shape[n] = static_cast<float>(x);
    fast += (x - fast) * (x > fast ? fastAttack : fastRelease);
    slow += (x - slow) * (x > slow ? slowAttack : slowRelease);
    // The fast follower leads on the rise and falls below the slow one on the decay, so the sign
    // of d decides which amount acts: at no point are both responses above 0. The tiny addend
    // avoids 0 / 0 at the first point, where both followers are still 0.
    const double d = (fast - slow) / (fast + slow + 0.000000001);
    strikeResponse[n] = static_cast<float>(std::clamp(1.0 + std::max(d, 0.0), 0.0, 4.0) - 1.0);
    bodyResponse[n] = static_cast<float>(std::clamp(1.0 + std::max(-d, 0.0), 0.0, 4.0) - 1.0);
  }
  strikePeak = static_cast<std::int32_t>(std::max_element(strikeResponse.begin(), strikeResponse.end()) -
                                         strikeResponse.begin());
  bodyPeak =
      static_cast<std::int32_t>(std::max_element(bodyResponse.begin(), bodyResponse.end()) - bodyResponse.begin());
  entry.onCommit = [this](int id, float value) { commitEntry(id, value); };
}

void TransientTile::commitEntry(int id, float typed) {
  // A typed 250 is stored as 1. Unlike a drag, a commit calls back even when the value stays the
  // same.
  const float v = std::clamp(typed / 100.0f, -1.0f, 1.0f);
  if (id == 0) {
    strike = v;
    if (onStrikeChanged) onStrikeChanged(v);
  } else {
    body = v;
    if (onBodyChanged) onBodyChanged(v);
  }
}

float TransientTile::gainAt(int n, float strikeAmount, float bodyAmount) const {
  return std::clamp(1.0f + strikeAmount * strikeResponse[n] + bodyAmount * bodyResponse[n], 0.0f, kMaxGain);
}

float TransientTile::amountPerHeight(int k) const {
  if (k != 0) return 2.0f;  // -1 .. 1
  // The curve stands at level shape x gain, drawn at half a plot height per
  // level: an amount a lifts the point by shape x response x a / 2.
  const float sh = shape[strikePeak], r = strikeResponse[strikePeak];
  if (sh <= kNoGrip || std::fabs(r) <= kNoGrip) return 0.0f;
  // The peak is point 1, with shape about 0.73 and response about 0.77, so one plot height is
  // worth about 3.6 and going from 0 to 1 takes about 0.28 of the height.
  return 2.0f / (sh * r);
}

ImVec2 TransientTile::pointAt(int n, float strikeAmount, float bodyAmount) const {
  const ui::Rect p = stagetile::plotArea(rect);
  const float level = std::min(shape[n] * gainAt(n, strikeAmount, bodyAmount), kMaxLevel);
  return ImVec2(p.x + n * p.w / (kPoints - 1), p.y + p.h - level * 0.5f * p.h);
}

ImVec2 TransientTile::handleAt(int k) const { return pointAt(k == 0 ? strikePeak : bodyPeak, strike, body); }

void TransientTile::draw(const ui::Rect& r) {
  rect = r;
  ImGui::PushID(this);
  const float s = ui::currentScale();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ui::Rect p = stagetile::plotArea(r);
  const float bottom = p.y + p.h;
  // Worked out anew at each call, so the hover test and the discs below use the positions after
  // this frame's drag.
  const auto handles = [&] {
    return std::array<stagetile::Handle, 2>{stagetile::Handle{handleAt(0)}, stagetile::Handle{handleAt(1)}};
  };

  stagetile::notePressHandles(this, "transient", handles(), kTransientNames, kTransientCatchRadius * s, p);

  // Input.
  const auto handleUnder = [&](ImVec2 at) { return stagetile::nearestHandle(handles(), at, kTransientCatchRadius * s); };
  const ui::Interaction in = stagetile::interactTile("transient", r, tooltip, ImGuiMouseCursor_ResizeNS,
                                                     [&](ImVec2 at) { return handleUnder(at) >= 0; }, held);
  const ImVec2 mouse = in.pointer;
  const int under = handleUnder(mouse);
  if (in.rightClicked && under >= 0) {
    const ImVec2 at = handles()[under].at;
    // The handle number serves as the entry's id, by which commitEntry later picks the amount.
    entry.open(at.x, at.y, {under, (under == 0 ? strike : body) * 100.0f, -100.0f, 100.0f, kTransientNames[under], "%"});
  }
  if (in.pressed) {
    dragTarget = stagetile::nearestHandle(handles(), in.pressPos, kTransientCatchRadius * s);
    grabbed = dragTarget == 0 ? strike : body;
  }
  if (dragTarget >= 0 && ui::dragMoved(in)) {
    // Up lifts, down ducks, from the amount at the press: a press a pixel off
    // the handle, or a sideways move, changes nothing.
    const float perPixel = -amountPerHeight(dragTarget) / std::max(p.h, 1.0f);
    // On a 100 pixel plot the body's perPixel is -0.02, as y grows downwards: 25 pixels up from
    // 0.1 gives 0.6.
    const float amount = stagetile::byTravel(grabbed, in.totalDelta.y, perPixel, -1.0f, 1.0f);
    if (dragTarget == 0) {
      // The store comes first in the condition, so the amount is kept even with no listener, and a
      // listener hears only real changes.
      if (stagetile::store(strike, amount) && onStrikeChanged) onStrikeChanged(amount);
    } else if (stagetile::store(body, amount) && onBodyChanged) {
      onBodyChanged(amount);
    }
  }
  // Must follow the drag step: it clears the target, and the travel of the release frame would
  // otherwise be lost.
  stagetile::endDrag(in, dragTarget, onHear);
  hovered = stagetile::hoveredHandle(in, dragTarget, handles(), mouse, kTransientCatchRadius * s);

  // Picture.
  stagetile::drawTitle(dl, stagetile::titleRect(r), "TRANSIENT");
  std::array<ImVec2, kPoints> reference, shaped;
  for (int n = 0; n < kPoints; ++n) {
    reference[n] = pointAt(n, 0.0f, 0.0f);
    shaped[n] = pointAt(n, strike, body);
  }
  ui::strokePolyline(dl, reference, kTransientReference, 1.0f);
  ui::fillUnder(dl, shaped, bottom, kTransientFill);
  ui::strokePolyline(dl, shaped, bench::kAccent, 1.5f);
  stagetile::drawHandleDiscs(dl, handles(), hovered);
  if (hovered >= 0) {
    char text[48];
    std::snprintf(text, sizeof text, "%s  %+.0f%%", kTransientNames[hovered],
                  static_cast<double>((hovered == 0 ? strike : body) * 100.0f));
    stagetile::drawReadout(dl, p, text);
  }
  entry.draw(rect);
  ImGui::PopID();
}

}  // namespace tavi
