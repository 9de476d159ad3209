/*
 * Connects a panel's value to the toolkit's number popup. open copies the request into value_, the
 * parameter object the popup works on, and marks the entry open through openId_. draw then polls
 * the popup each frame until it answers something other than Open, and passes an accepted value on
 * to onCommit.
 */
#include "editor/common/number_entry.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/popups/number_entry_popup.h"

namespace tavi {
namespace {

constexpr const char* kPopupId = "entry";
// A range narrower than this has nothing to type.
constexpr float kNarrowestRange = 1e-6f;

}  // namespace

NumberEntry::Value::Value() {
  spec_.min = 0.0f;
  spec_.max = 1.0f;
}

std::string NumberEntry::Value::format(float v) const {
  const float width = std::fabs(spec_.max - spec_.min);
  const int decimals = width >= 100.0f ? 0 : width >= 5.0f ? 1 : 3;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(v));
  std::string out = text;
  if (unit_ != nullptr && unit_[0] != '\0') {
    out += ' ';
    out += unit_;
  }
  return out;
}

std::optional<float> NumberEntry::Value::parse(std::string_view text) const {
  const std::string copy(text);  // strtof needs a terminated string
  char* end = nullptr;
  const float v = std::strtof(copy.c_str(), &end);
  // Text with no leading number leaves end at the start; infinities and NaN are refused as well.
  if (end == copy.c_str() || !std::isfinite(v)) return std::nullopt;
  return v;
}

void NumberEntry::open(float anchorX, float anchorY, const Request& request) {
  if (std::fabs(request.maximum - request.minimum) < kNarrowestRange) return;
  // The id doubles as the open flag, so it has to be 0 or more: with a negative one draw returns
  // at once.
  openId_ = request.id;
  rangeMin_ = request.minimum;
  rangeMax_ = request.maximum;
  value_.spec_.name = request.label != nullptr ? request.label : "";
  value_.spec_.min = std::fmin(request.minimum, request.maximum);
  value_.spec_.max = std::fmax(request.minimum, request.maximum);
  value_.unit_ = request.unit != nullptr ? request.unit : "";
  value_.value_ = request.value;
  // draw pushes the same address, so both calls name the same popup.
  ImGui::PushID(this);
  ui::openNumberEntry(kPopupId, ImVec2(anchorX, anchorY), value_);
  ImGui::PopID();
}

void NumberEntry::draw(const ui::Rect& control) {
  if (openId_ < 0) return;
  ImGui::PushID(this);
  const ui::DialogResult result = ui::numberEntry(kPopupId, value_, control);
  ImGui::PopID();
  if (result == ui::DialogResult::Open) return;
  const std::int32_t id = openId_;
  // Closed before onCommit runs, so a handler that opens the entry again isn't undone here.
  openId_ = -1;
  if (result == ui::DialogResult::Accepted && onCommit)
    onCommit(id, std::clamp(value_.value_, std::min(rangeMin_, rangeMax_), std::max(rangeMin_, rangeMax_)));
}

}  // namespace tavi
