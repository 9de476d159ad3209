#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/param_spec.h"

namespace tavi::ui {

// One editable number as the value widgets see it. The toolkit never touches
// the project: the editor implements this over its own values. setValue is
// only called between beginEdit and endEdit, with values already clamped.
class Param {
 public:
  virtual ~Param() = default;
  // Range, curve and labels; valid while the Param lives.
  virtual const ParamSpec& spec() const = 0;
  // The current value.
  virtual float value() const = 0;
  // Stores a new value.
  virtual void setValue(float v) = 0;
  // A drag gesture or a typed commit starts.
  virtual void beginEdit() = 0;
  // It ends.
  virtual void endEdit() = 0;
  // Display text of a value.
  virtual std::string format(float v) const = 0;
  // The value of typed text, or nothing.
  virtual std::optional<float> parse(std::string_view text) const = 0;
};

// Position 0..1 of the Param's current value along its spec's curve.
float normalizedValue(const Param& param);

}  // namespace tavi::ui
