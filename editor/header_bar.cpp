/*
 * Builds the header's options from the frame's input, cuts its strip off the top of the caller's
 * area, draws it and reports the chosen page and the kit box's place.
 */
#include "editor/header_bar.h"

#include <algorithm>
#include <array>

#include "engine/embedded_assets.h"
#include "ui/header.h"

namespace tavi {
namespace {

constexpr std::array<std::string_view, 2> kPages = {"BENCH", "SAMPLES"};

}  // namespace

void HeaderBar::draw(Result& out, const ui::FrameInfo& frame, ui::Rect& area, const Input& in) {
  (void)context_, (void)host_;
  ui::HeaderOptions options;
  const EmbeddedData logo = tm::findLogoAsset();
  options.about = {"Tavimorra", "0.0.6", "https://tavimorra.example/manual",
                   std::span<const unsigned char>(logo.data, logo.size)};
  options.status.text = in.statusText;
  options.status.detail = in.statusDetail;
  options.status.tone = in.statusTone;
  options.status.messageText = in.audioStatusText;
  options.status.messageDetail = in.audioStatusDetail;
  options.status.messageTone = in.audioStatusTone;
  options.status.align = in.statusAlign;
  options.pageLabels = kPages;
  // A negative page becomes 0 before the cast, which would turn -1 into 4294967295.
  options.selectedPage = static_cast<std::uint32_t>(std::max(in.page, 0));

  // The inner max keeps the clamp's bounds in order: an area 30 high caps a 40 high header at 30
  // and leaves 0.
  const float height = std::clamp(ui::headerHeight(options), 0.0f, std::max(area.h, 0.0f));
  const ui::Rect strip{area.x, area.y, area.w, height};
  area.y += height;
  area.h -= height;
  const ui::HeaderResult header = ui::drawHeader(frame, strip, options);

  // Clears the caller's previous result, so page stays empty unless one was picked this frame.
  out = Result{};
  if (header.page) out.page = static_cast<std::int32_t>(*header.page);
  out.kitAnchor = header.presetRect;
}

}  // namespace tavi
