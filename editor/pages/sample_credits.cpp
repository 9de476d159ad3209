/*
 * Draws one row of text links crediting the sample collections a project uses. Each draw walks the
 * project's slots again to gather the distinct source numbers, which then index the credit table
 * directly, so nothing is cached between frames. The row is measured in its long form first; if
 * that is too wide, the label and all credits switch to the short form together. Credits that
 * still don't fit are left off the end.
 */
#include "editor/pages/sample_credits.h"

#include <imgui.h>

#include <algorithm>

#include "editor/common/layout_rects.h"
#include "ui/context/text_style.h"
#include "ui/context/ui_context.h"
#include "ui/draw/text.h"
#include "ui/popups/tooltip.h"
#include "ui/widgets/link_button.h"

namespace tavi {
namespace {

constexpr std::uint32_t kLabelColour = 0x738A8870;
constexpr float kLabelGap = 12.0f;   // after the label
constexpr float kCreditGap = 24.0f;  // between credits
constexpr int kFirstCredited = 1;
// Follows the table's size: with five rows the last valid source is 4. Row 0 is never credited.
constexpr int kLastCredited = static_cast<int>(tm::sampleCredits.size()) - 1;

float smallWidth(std::string_view text) { return ui::measureText(text, ui::TextRole::Small).x; }

// The link button's own tooltip already shows the address it opens, so the
// credit adds who made the collection and on what terms.
std::string creditTooltip(const tm::SampleCredit& row) {
  return std::string(row.collection) + " by " + row.author + " \u00B7 " + row.licence +
         (row.attribution != 0 ? " \u00B7 attribution required" : " \u00B7 public domain");
}

}  // namespace

std::vector<int> usedCreditSources(const tm::Project& project) {
  std::vector<int> sources;
  const int slots = std::min<int>(project.slotCount, static_cast<int>(tm::kSampleSlotCount));
  for (int i = 0; i < slots; ++i) {
    const tm::SampleSlot& slot = project.slots[static_cast<std::size_t>(i)];
    const int src = slot.src;
    // The range test is what lets draw() index the credit table without checking again.
    if (slot.name[0] == '\0' || src < kFirstCredited || src > kLastCredited) continue;
    if (std::find(sources.begin(), sources.end(), src) == sources.end()) sources.push_back(src);
  }
  return sources;
}

std::string creditLine(const tm::SampleCredit& row, bool shortForm) {
  if (shortForm) return row.collection;
  return std::string(row.collection) + " \u2014 " + row.author + " (" + row.licence + ")";
}

void SampleCredits::draw(const ui::Rect& r, const tm::Project& project) {
  const std::vector<int> sources = usedCreditSources(project);
  if (sources.empty()) return;
  const float s = ui::currentScale();
  const ui::Rect area = insetRect(r, kLabelGap * s, 0.0f);

  float fullWidth = kLabelGap * s + smallWidth("Sample credits");
  for (int src : sources)
    fullWidth += smallWidth(creditLine(tm::sampleCredits[static_cast<std::size_t>(src)], false)) + kCreditGap * s;
  // The sum includes a gap after the last credit too. With a label part of 92, two credits of 190
  // and gaps of 24 it is 520, so an area 500 wide gets the short form.
  const bool shortForm = fullWidth > area.w;
  const char* label = shortForm ? "Samples" : "Sample credits";

  float x = area.x;
  const float right = area.x + area.w;
  const float labelWidth = std::min(kLabelGap * s + smallWidth(label), right - x);
  ui::drawText(ImGui::GetWindowDrawList(), ui::Rect{x, area.y, labelWidth, area.h}, label, ui::TextRole::Small,
               kLabelColour, ui::Align::Start);
  x += labelWidth;

  // Links draw body text; at this factor it comes out at the strip's small
  // size, so what was measured is what is drawn.
  const float linkFactor = ui::textStyle(ui::TextRole::Small).size / ui::textStyle(ui::TextRole::Body).size;
  for (int src : sources) {
    const tm::SampleCredit& row = tm::sampleCredits[static_cast<std::size_t>(src)];
    const std::string text = creditLine(row, shortForm);
    const float width = smallWidth(text) + 1.0f;
    // Stops at the first credit that doesn't fit, even if a later one is narrower, so the order
    // stays that of the slots.
    if (width > right - x) break;
    // Every link shares the name "credit"; the source number, unique in the list, keeps their IDs
    // apart.
    ImGui::PushID(src);
    ui::pushScale(linkFactor);
    ui::linkButton("credit", ui::Rect{x, area.y, width, area.h}, text, row.licenceLink, 0);
    ui::popScale();
    ui::hint(creditTooltip(row));
    ImGui::PopID();
    x += width;
    // The gap is capped so x never passes the right edge: with 10 left and a gap of 24, x lands on
    // the edge and the next credit ends the loop.
    x += std::min(kCreditGap * s, right - x);
  }
}

}  // namespace tavi
