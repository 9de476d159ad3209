#pragma once

#include <array>

#include "ui/rect.h"

namespace tavi {

// The scroll of the region under the header, where a page and the macros
// strip are taller than the window leaves them: the wheel over the region
// and a thin bar at its right edge move it. The card the user last pressed
// (or, before any press and after a scroll, the one at the region's top)
// keeps its place on the screen when cards change height, so what is being
// edited stays in view.
class PageScroll {
 public:
  // Cards from the top: the bench page's hits, anatomy, groove and macros; a
  // page with fewer leaves the rest empty.
  static constexpr int kCards = 4;
  // A card's top and height from the top of the scrolled content.
  struct Span {
    float top = 0.0f;
    float height = 0.0f;
  };
  using Spans = std::array<Span, kCards>;

  /// `barId` names the bar's widget: each page scrolls on its own.
  explicit PageScroll(const char* barId = "page.scroll") : barId_(barId) {}

  /// Starts a frame: the region, the content's height and its cards.
  /// Returns the offset to draw the content at.
  float begin(const ui::Rect& region, float content, const Spans& cards);
  /// After the content drew, so that a widget that uses the wheel takes it
  /// first: the wheel over the region or over the bar in `track`, and the bar.
  void end(const ui::Rect& track);
  /// The bar's place for a region: just right of it, in the window's margin.
  static ui::Rect trackFor(const ui::Rect& region);
  /// The page was replaced (a kit or a project loaded): the card last pressed
  /// is no longer what the user works on, and the one at the top keeps its
  /// place, so a page at its top stays there.
  void forgetPress() { pressed_ = false; }

  float offset = 0.0f;  // how far the content is scrolled up, in pixels
  float range = 0.0f;   // the most it can be, 0 when everything shows
  ui::Rect region;

 private:
  // The card under a content position, or -1.
  static int cardAt(const Spans& cards, float contentY);

  const char* barId_;
  Spans cards_{};
  int anchor_ = 0;        // the card kept in place
  bool pressed_ = false;  // the anchor is a pressed card, not the one at the top
};

}  // namespace tavi
