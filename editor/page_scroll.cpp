#include "editor/page_scroll.h"

#include <imgui.h>

#include <algorithm>

#include "ui/context/ui_context.h"
#include "ui/widgets/scroll_bar.h"

namespace tavi {
namespace {

// How far a notch of the wheel scrolls, and the bar's width and distance from the region.
constexpr float kWheelStep = 48.0f;
constexpr float kBarWidth = 6.0f, kBarGap = 7.0f;

}  // namespace

ui::Rect PageScroll::trackFor(const ui::Rect& r) {
  const float s = ui::currentScale();
  return ui::Rect{r.x + r.w + kBarGap * s, r.y, kBarWidth * s, r.h};
}

int PageScroll::cardAt(const Spans& cards, float y) {
  for (int i = 0; i < kCards; ++i)
    if (const Span& c = cards[static_cast<std::size_t>(i)]; y >= c.top && y < c.top + c.height) return i;
  return -1;
}

float PageScroll::begin(const ui::Rect& r, float content, const Spans& cards) {
  region = r;
  range = std::max(content - r.h, 0.0f);
  // Before any press, the card at the region's top is kept in place.
  if (!pressed_) anchor_ = std::max(cardAt(cards_, offset), 0);
  const Span was = cards_[static_cast<std::size_t>(anchor_)];
  cards_ = cards;

  // A press picks the card the user works on, as it is laid out now.
  const ImGuiIO& io = ImGui::GetIO();
  // A right press during a left drag belongs to the drag: it picks nothing.
  const bool press = ImGui::IsMouseClicked(ImGuiMouseButton_Left) ||
                     (ImGui::IsMouseClicked(ImGuiMouseButton_Right) && !io.MouseDown[ImGuiMouseButton_Left]);
  if (press && ui::contains(r, io.MousePos.x, io.MousePos.y) && ImGui::IsWindowHovered()) {
    if (const int card = cardAt(cards, io.MousePos.y - r.y + offset); card >= 0) {
      anchor_ = card;
      pressed_ = true;
      return offset = std::clamp(offset, 0.0f, range);
    }
  }
  // Cards above it that changed height move it: the scroll follows, so it
  // stays where it was on the screen; one that grew past the region's foot
  // is brought up as far as its top allows.
  const Span now = cards[static_cast<std::size_t>(anchor_)];
  offset += now.top - was.top;
  if (now.height > was.height) {
    const float below = now.top + now.height - (offset + r.h);
    if (below > 0.0f) offset = std::max(offset, std::min(offset + below, now.top));
  }
  return offset = std::clamp(offset, 0.0f, range);
}

void PageScroll::end(const ui::Rect& track) {
  const float s = ui::currentScale();
  const float before = offset;
  // The wheel over the bar, and over the margin up to it, scrolls as over the region.
  const ui::Rect wheelArea{region.x, region.y, std::max(track.x + track.w - region.x, region.w), region.h};
  offset = ui::wheelScroll(wheelArea, offset, kWheelStep * s, range);
  offset = ui::verticalScrollBar(barId_, track, region.h, region.h + range, offset);
  // Scrolled away from the card last pressed: what is in view now is what counts.
  if (offset != before) pressed_ = false;
}

}  // namespace tavi
