/*
 * Lays out the stages of the voice chain as a row of tiles, with an add button at its right end.
 * In each frame draw() reserves the button's column, runs the button and its menu, then decides
 * which stages show and gives each an equal share of the rest. The menu and the tiles both go by
 * shows(), which joins the owner's present flags with whether a tile is in use. Picking a stage
 * only calls onAddStage; the flags are the owner's to change.
 */
#include "editor/bench/chain/chain_view.h"

#include <imgui.h>

#include <algorithm>

#include "editor/common/bench_colours.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/widgets/interaction.h"

namespace tavi {
namespace {

constexpr float kAddWidth = 26.0f;
constexpr float kAddSquare = 16.0f;
constexpr float kPlusArm = 4.0f;
constexpr float kStageGap = 10.0f;
constexpr float kMinTile = 120.0f;
constexpr float kMaxTile = 300.0f;

constexpr const char* kAddTip =
    "ADD A STAGE - the chain every drum runs through.\n"
    "a stage appears here once it is doing something, and leaves when it is back to neutral";
constexpr const char* kMenuId = "chain.addStage";
// Indexed by Stage, so the order must follow the enum; Space is labelled ROOM.
constexpr const char* kStageNames[tm::chainstage::count] = {"TRANSIENT", "AMP", "DRIVE", "FILTER", "ROOM"};

// The hand is on a tile while the button is down on it or its type-a-value
// box is open.
template <class Tile>
bool handled(const Tile& tile) {
  return tile.held || tile.entry.isOpen();
}

}  // namespace

bool ChainView::inHand(int stage) const {
  switch (stage) {
    case tm::chainstage::Transient: return handled(transient);
    case tm::chainstage::Amp: return handled(amp);
    case tm::chainstage::Drive: return handled(drive);
    case tm::chainstage::Filter: return handled(filter);
    case tm::chainstage::Space: return handled(room);
    default: return false;
  }
}

// The range test comes first because it guards the index into present.
bool ChainView::shows(int stage) const {
  return stage >= 0 && stage < tm::chainstage::count && (present[static_cast<std::size_t>(stage)] || inHand(stage));
}

bool ChainView::anyShown() const {
  for (int i = 0; i < tm::chainstage::count; ++i)
    if (shows(i)) return true;
  return false;
}

void ChainView::drawAddTile(const ui::Rect& a) {
  const float s = ui::currentScale();
  addTip = kAddTip;
  const float side = kAddSquare * s;
  const ui::Rect square{a.x + (a.w - side) / 2, a.y + (a.h - side) / 2, side, side};
  ui::InteractSpec spec;
  spec.rect = square;
  spec.cursor = ImGuiMouseCursor_Hand;
  spec.tooltip = addTip.c_str();
  const ui::Interaction in = ui::interact("chain.add", spec);

  ImDrawList* dl = ImGui::GetWindowDrawList();
  ui::strokeRect(dl, square, bench::withAlpha(bench::kLabelGrey, in.hovered ? 0.55f : 0.30f), 3.0f, 1.0f);
  const ImVec2 c(square.x + side / 2, square.y + side / 2);
  const std::uint32_t plus = bench::withAlpha(bench::kLabelGrey, in.hovered ? 0.9f : 0.5f);
  const float arm = kPlusArm * s;
  const ImVec2 across[2] = {ImVec2(c.x - arm, c.y), ImVec2(c.x + arm, c.y)};
  const ImVec2 down[2] = {ImVec2(c.x, c.y - arm), ImVec2(c.x, c.y + arm)};
  ui::strokePolyline(dl, across, plus, 1.0f);
  ui::strokePolyline(dl, down, plus, 1.0f);

  // Rebuilt every frame from the stages without a tile. Commands are the stage plus one, which
  // leaves 0 free: Filter, stage 3, is command 4 and is turned back into 3 below.
  addMenu.clear();
  for (int i = 0; i < tm::chainstage::count; ++i)
    if (!shows(i)) addMenu.emplace_back(kStageNames[i], static_cast<std::uint32_t>(i + 1), false, true, "");
  // With all five stages showing there is nothing to offer, so a click opens no menu.
  if (in.clicked && !addMenu.empty()) ui::openMenuPopup(kMenuId);
  const ui::MenuChoice choice = ui::menuPopup(kMenuId, addMenu);
  if (choice.chosen && choice.command >= 1 && choice.command <= tm::chainstage::count && onAddStage)
    onAddStage(static_cast<tm::chainstage::Stage>(choice.command - 1));
}

void ChainView::draw(const ui::Rect& r) {
  ImGui::PushID(this);
  rect = r;
  const float s = ui::currentScale();
  ui::Rect content{r.x, r.y + s, r.w, std::max(r.h - 2 * s, 0.0f)};
  // The button's column is taken first; in a row narrower than that column the tiles are left with
  // zero width, never a negative one.
  const float addWidth = std::min(kAddWidth * s, std::max(content.w, 0.0f));
  content.w = std::max(content.w - addWidth, 0.0f);
  drawAddTile(ui::Rect{content.x + content.w, content.y, addWidth, content.h});

  // The add menu's handler may have changed which stages show. A tile under
  // the hand keeps its place while its drag runs: the flags follow the
  // values at every change, and a value dragged to neutral would otherwise
  // take the tile away from the pointer and slide the next one under it.
  std::array<bool, tm::chainstage::count> shown{};
  // Taken once before any tile draws: a tile's callbacks may change the flags midway, and the
  // count, the widths and the loop must agree.
  for (int i = 0; i < tm::chainstage::count; ++i) shown[static_cast<std::size_t>(i)] = shows(i);
  const int n = static_cast<int>(std::ranges::count(shown, true));
  if (n > 0) {
    const float gap = kStageGap * s;
    // At scale 1, three tiles in 700 share 700 - 2 * 10 and get about 227 each; a single tile
    // stops at 300. The minimum wins over fitting: five tiles in 500 would get 92 but are given
    // 120.
    const float tw = std::min(kMaxTile * s, std::max((content.w - (n - 1) * gap) / n, kMinTile * s));
    float x = content.x, left = content.w;
    // Cuts the next piece off the left and never passes the row's end. In the case of five tiles
    // in 500, the fourth gets the last 110 and the fifth a width of 0.
    const auto take = [&](float w) {
      const float taken = std::clamp(w, 0.0f, left);
      const ui::Rect piece{x, content.y, taken, content.h};
      x += taken;
      left -= taken;
      return piece;
    };
    for (int i = 0; i < tm::chainstage::count; ++i) {
      if (!shown[static_cast<std::size_t>(i)]) continue;
      const ui::Rect tile = take(tw);
      take(gap);
      // The default case stands for Space, the one stage left in the loop's range. A stage added
      // to the enum needs its own case, or it would draw the room tile a second time.
      switch (i) {
        case tm::chainstage::Transient: transient.draw(tile); break;
        case tm::chainstage::Amp: amp.draw(tile); break;
        case tm::chainstage::Drive: drive.draw(tile); break;
        case tm::chainstage::Filter: filter.draw(tile); break;
        default: room.draw(tile); break;
      }
    }
  }
  ImGui::PopID();
}

}  // namespace tavi
