/*
 * Turns an area, a size spec and a wanted size into a placed rectangle; a Fit width with both
 * wanted sizes positive also pushes a scale factor that lasts as long as the box.
 */
#include "ui/widgets/item_box.h"

#include <algorithm>

#include "ui/context/ui_context.h"

namespace tavi::ui {

namespace {

// Smallest factor a Fit box pushes, so a zero-sized area cannot zero every size.
constexpr float kMinFitScale = 0.001f;

float place(Align align, float start, float extent, float size) {
  switch (align) {
    case Align::Centre:
      return start + (extent - size) * 0.5f;
    case Align::End:
      return start + extent - size;
    default:
      return start;
  }
}

}  // namespace

float resolveSize(SizeSpec spec, float available, float wanted) {
  switch (spec.mode) {
    case SizeMode::Fit:
      // A negative wanted size means no preference and takes all the room.
      return wanted < 0.0f ? available : std::min(wanted, available);
    case SizeMode::Fixed:
      return std::min(available, spec.value * currentScale());
    case SizeMode::Fill:
      return available;
    case SizeMode::Fraction:
      return available * std::clamp(spec.value, 0.0f, 1.0f);
  }
  return available;
}

ItemBox::ItemBox(const Rect& area, SizeSpec width, float wantedW, float wantedH, Align horizontal, Align vertical) {
  float w, h;
  if (width.mode == SizeMode::Fit && wantedW > 0.0f && wantedH > 0.0f) {
    // One factor serves both axes, so the tighter one decides: 100 by 50 wanted in 300 by 100
    // gives min(3, 2) = 2, a box of 200 by 100.
    float k = std::max(kMinFitScale, std::min(area.w / wantedW, area.h / wantedH));
    w = k * wantedW;
    h = k * wantedH;
    pushScale(k);
    pushedScale = true;
  } else {
    w = resolveSize(width, area.w, wantedW);
    // Height has no spec of its own; the default one is Fit.
    h = resolveSize(SizeSpec{}, area.h, wantedH);
  }
  rect = Rect{place(horizontal, area.x, area.w, w), place(vertical, area.y, area.h, h), std::max(w, 0.0f),
              std::max(h, 0.0f)};
}

ItemBox::~ItemBox() {
  if (pushedScale) popScale();
}

}  // namespace tavi::ui
