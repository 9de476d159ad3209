#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/param.h"
#include "ui/rect.h"

namespace tavi {

// The type-a-value box a panel opens over one of its values: a small text
// field at the pointer whose Enter hands the typed number, clamped to the
// value's range, to `onCommit` with the id the panel opened it for. Each
// object has its own popup, so several panels can own one.
class NumberEntry {
 public:
  // What a panel opens the entry with.
  struct Request {
    std::int32_t id = -1;  // comes back in onCommit
    float value = 0.0f;    // shown in the field
    float minimum = 0.0f;  // the range, in either order
    float maximum = 1.0f;
    const char* label = nullptr;  // may be null
    const char* unit = nullptr;   // may be null or empty; must outlive the open entry
  };

  // The float the toolkit's entry edits, with the range and the unit to
  // show it in.
  class Value : public ui::Param {
   public:
    Value();
    const ui::ParamSpec& spec() const override { return spec_; }
    float value() const override { return value_; }
    void setValue(float v) override { value_ = v; }
    void beginEdit() override {}
    void endEdit() override {}
    /// Decimals by the range's width (0 from 100, 1 from 5, else 3), then " " and the unit.
    std::string format(float v) const override;
    /// The longest number at the start of the text, when finite.
    std::optional<float> parse(std::string_view text) const override;

    ui::ParamSpec spec_;
    float value_ = 0.0f;
    const char* unit_ = "";
  };

  NumberEntry() = default;
  // The popup is keyed by this object's address.
  NumberEntry(const NumberEntry&) = delete;
  NumberEntry& operator=(const NumberEntry&) = delete;

  /// Opens the entry at a screen point; a range narrower than 1e-6 does not open.
  void open(float anchorX, float anchorY, const Request& request);
  /// Runs the open entry; once per frame, after the owner's own drawing.
  /// `control` is where the owner drew the control the entry was opened over
  /// in this frame (empty where it drew none): the box moves with it, and is
  /// cancelled where it is not drawn, changed its size or left the view.
  void draw(const ui::Rect& control);
  bool isOpen() const { return openId_ >= 0; }
  /// The id the open entry was opened for; -1 while closed.
  std::int32_t openId() const { return openId_; }
  /// Drops the open entry without a commit; its popup is no longer drawn.
  void close() { openId_ = -1; }

  std::function<void(int id, float value)> onCommit;

 private:
  Value value_;
  std::int32_t openId_ = -1;
  float rangeMin_ = 0.0f;
  float rangeMax_ = 1.0f;
};

}  // namespace tavi
