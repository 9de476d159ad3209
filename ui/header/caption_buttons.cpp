/*
 * Lays square buttons from the right end of a row and turns clicks on them into calls on the
 * frame's window. Each button runs its hit test first, then paints fill and glyph from that result
 * in the same frame. Slots are handed out from the right, so close is placed first and minimise
 * last.
 */
#include "ui/header/caption_buttons.h"

#include <algorithm>
#include <cstdint>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/draw_primitives.h"
#include "ui/header/chrome_glyphs.h"
#include "ui/widgets/box_item.h"

namespace tavi::ui {

namespace {

constexpr float kButton = 32.0f;
constexpr float kGlyph = 10.0f;
constexpr float kCaptionRounding = 4.0f;
constexpr float kHeldLift = 0.1f;  // a held button brightens a tenth of the way to white

constexpr std::uint32_t kDangerFill = 0xFFC84830;
constexpr std::uint32_t kFill = 0xFF2F4121;
constexpr std::uint32_t kCaptionLight = 0xFFF0EED8;
constexpr std::uint32_t kCaptionDim = 0xFF8A8870;

}  // namespace

bool captionButton(const char* id, const Rect& r, CaptionGlyph glyph, const char* tooltip, bool danger) {
  float s = currentScale();
  Interaction in = interactBox(id, r, ImGuiMouseCursor_Arrow, tooltip);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (in.hovered || in.held) {
    std::uint32_t fill = danger ? kDangerFill : kFill;
    if (in.held) fill = lerpColour(fill, 0xFFFFFFFF, kHeldLift);
    fillRect(dl, r, fill, kCaptionRounding);
  }
  // At scale 1 the 10 px glyph sits (32 - 10) / 2 = 11 px in from each side.
  float side = kGlyph * s;
  Rect square{r.x + (r.w - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side};
  glyph(dl, square, toDrawColour(in.hovered ? kCaptionLight : kCaptionDim));
  return in.clicked && in.hovered;
}

float drawCaptionButtons(const FrameInfo& frame, const Rect& row) {
  WindowControls* window = frame.window;
  if (window == nullptr) return 0.0f;
  float b = kButton * currentScale();
  float right = row.x + row.w;
  float left = row.x;
  // Each slot is clamped to what the row still has; the button keeps its
  // size and stays centred on the slot.
  auto slot = [&](float& end) {
    // With 50 px of row the slots get 32, 18 and 0 px. The inner max keeps the upper bound from
    // going negative, which std::clamp does not allow.
    float w = std::clamp(b, 0.0f, std::max(end - left, 0.0f));
    float start = end - w;
    Rect r{start + (w - b) * 0.5f, row.y + (row.h - b) * 0.5f, b, b};
    end = start;
    return r;
  };
  Rect close = slot(right);
  Rect max = slot(right);
  Rect min = slot(right);

  if (captionButton("##tavi.caption.close", close, paintClose, "Close", true)) window->close();
  bool restore = window->isMaximised() || window->isFullScreen();
  if (captionButton("##tavi.caption.max", max, restore ? paintRestore : paintMaximise, restore ? "Restore" : "Maximise",
                    false))
    window->toggleMaximise();
  if (captionButton("##tavi.caption.min", min, paintMinimise, "Minimise", false)) window->minimise();
  // The full width is returned even for a narrower row; the header's takeRight clamps it.
  return 3.0f * b;
}

}  // namespace tavi::ui
