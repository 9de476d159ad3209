/*
 * Paints a card's frame and works out the content area left inside it. drawPanel does this alone,
 * while Panel adds a clip to that area for its own lifetime and can fade what was drawn meanwhile.
 * Clip rects form a stack, so whatever is pushed while a Panel lives must be popped before it is
 * destroyed.
 */
#include "ui/widgets/panels.h"

#include <algorithm>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/painters.h"
#include "ui/draw/text.h"

namespace tavi::ui {

namespace {

constexpr float kRounding = 8.0f;
constexpr float kInset = 10.0f;
// Faded content keeps this share of its alpha.
constexpr float kDimAlpha = 0.4f;

constexpr std::uint32_t kFlatFill = 0xB30D1108;
constexpr std::uint32_t kCardTop = 0xCC1C2A14;
constexpr std::uint32_t kHighlight = 0x0AFFFFFF;
constexpr std::uint32_t kBorder = 0xFF2A3520;
constexpr std::uint32_t kTitleText = 0xFF8A8870;
constexpr std::uint32_t kDivider = 0x592A3520;

}  // namespace

Rect panelTitleRect(const Rect& r) {
  float s = currentScale();
  return Rect{r.x + 10 * s, r.y + 2 * s, std::max(r.w - 20 * s, 0.0f), 24 * s};
}

Rect drawPanel(ImDrawList* dl, const Rect& r, std::string_view title, bool flat) {
  float s = currentScale();
  float rounding = kRounding * s;
  if (flat) {
    dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.w, r.y + r.h), toDrawColour(kFlatFill), rounding);
  } else {
    drawShadow(dl, r, 0.45f, 2.0f);
    std::uint32_t bottom = lerpColour(kCardTop, 0xCC000000, 0.55f);
    // Most of the darkening happens near the top: three quarters of it within the first 12 % of
    // the height, the rest spread down to the bottom edge.
    const GradientStop stops[3] = {{0.0f, kCardTop}, {0.12f, lerpColour(kCardTop, bottom, 0.75f)}, {1.0f, bottom}};
    fillGradientRounded(dl, r, rounding, stops, 3);
    // Stops short of both ends by the corner radius, so the line stays off the rounded corners.
    dl->AddLine(ImVec2(r.x + rounding, r.y + 0.5f), ImVec2(r.x + r.w - rounding, r.y + 0.5f), toDrawColour(kHighlight),
                s);
  }
  // Inset by half the line width, which keeps the stroke inside r.
  dl->AddRect(ImVec2(r.x + 0.5f * s, r.y + 0.5f * s), ImVec2(r.x + r.w - 0.5f * s, r.y + r.h - 0.5f * s),
              toDrawColour(kBorder), rounding, 0, s);

  Rect content{r.x + kInset * s, r.y + kInset * s, std::max(r.w - 2 * kInset * s, 0.0f),
               std::max(r.h - 2 * kInset * s, 0.0f)};
  if (!title.empty()) {
    Rect t = panelTitleRect(r);
    drawText(dl, t, title, TextRole::Title, kTitleText, Align::Start);
    float y = t.y + t.h - 0.5f * s;
    dl->AddLine(ImVec2(r.x + 6 * s, y), ImVec2(r.x + r.w - 6 * s, y), toDrawColour(kDivider), s);
    // Saved before y moves, so the title takes height only from the top. At 100 % scale a 100 px
    // card has content from 10 to 90, or from 30 to 90 with a title.
    float bottomEdge = content.y + content.h;
    content.y = t.y + t.h + 4 * s;
    content.h = std::max(bottomEdge - content.y, 0.0f);
  }
  return content;
}

Panel::Panel(const Rect& r, std::string_view title, bool flat) : rect(r), drawList(ImGui::GetWindowDrawList()) {
  content = drawPanel(drawList, r, title, flat);
  // Pushed after the frame is drawn, which lies outside the content and would be cut off.
  ImGui::PushClipRect(ImVec2(content.x, content.y), ImVec2(content.x + content.w, content.y + content.h), true);
}

Panel::~Panel() {
  ImGui::PopClipRect();
  if (dimFrom < 0) return;
  // Reaches only vertices in this draw list; child windows have their own and keep their alpha.
  for (int i = dimFrom; i < drawList->VtxBuffer.Size; ++i) {
    ImU32& col = drawList->VtxBuffer[i].col;
    ImU32 alpha = (col >> IM_COL32_A_SHIFT) & 0xFFu;
    // Scales the existing alpha, so 255 becomes 102 and translucent parts stay proportionally
    // lighter.
    alpha = static_cast<ImU32>(static_cast<float>(alpha) * kDimAlpha);
    col = (col & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
  }
}

}  // namespace tavi::ui
