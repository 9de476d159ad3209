/*
 * Draws text that acts as a link and passes its target to one process-wide handler. Links and
 * direct calls share openOrReport, so a failed open is reported the same way from either.
 */
#include "ui/widgets/link_button.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "ui/colour.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/linux/shell_open.h"
#include "ui/widgets/interaction.h"

namespace tavi::ui {

namespace {

constexpr std::uint32_t kLinkColour = 0xFF8DC63F;
// A hovered link lightens a quarter of the way to white.
constexpr float kHoverLighten = 0.25f;
constexpr float kLinkSlop = 8.0f;

OpenHandler gOpenHandler = sdl::shellOpen;

bool openOrReport(const std::string& target) {
  if (gOpenHandler(target)) return true;
  std::fprintf(stderr, "tavi-ui: the system could not open %s\n", target.c_str());
  return false;
}

}  // namespace

// The handler must not be null, since openOrReport calls it unchecked. Keep the returned one to
// restore it later.
OpenHandler exchangeOpenHandler(OpenHandler handler) { return std::exchange(gOpenHandler, handler); }

bool openWithSystem(const std::string& target) { return openOrReport(target); }

bool linkButton(const char* id, const Rect& r, std::string_view label, const std::string& target, int align) {
  const ImVec2 text = measureText(label, TextRole::Body);
  // Only the text reacts to the pointer, not all of r. An 80 px label centred in 200 px starts 60
  // px in.
  const float w = std::min(r.w, text.x);
  float x = r.x;
  if (align == 1) x = r.x + (r.w - w) * 0.5f;
  if (align == 2) x = r.x + r.w - w;
  const float y = r.y + r.h * 0.5f - text.y * 0.5f;

  InteractSpec spec;
  spec.kind = InteractKind::Box;
  spec.rect = Rect{x, y, std::max(w, 0.0f), std::max(text.y, 0.0f)};
  spec.slop = kLinkSlop;
  spec.axis = DragAxis::Free;
  spec.cursor = ImGuiMouseCursor_Hand;
  spec.tooltip = target.c_str();
  const Interaction in = interact(id, spec);

  const bool lit = in.hovered || in.held;
  const std::uint32_t colour = lit ? lerpColour(kLinkColour, 0xFFFFFFFF, kHoverLighten) : kLinkColour;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  drawText(dl, spec.rect, label, TextRole::Body, colour, Align::Start);
  if (lit)
    dl->AddLine(ImVec2(x, y + text.y), ImVec2(x + w, y + text.y), toDrawColour(colour), currentScale());

  // held is already false on the frame a click is reported, so lit then means hovered: a release
  // off the text opens nothing.
  if (!(in.clicked && lit)) return false;
  openOrReport(target);
  return true;
}

}  // namespace tavi::ui
