#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/common/editor_context.h"
#include "ui/param.h"
#include "ui/param_spec.h"

namespace tavi {

// One project value as the toolkit's widgets edit it: read through a getter,
// written as an edit command through the context, so a drag or a typed value
// is an undo step like any other edit.
class EditParam : public ui::Param {
 public:
  using Getter = std::function<float(const tm::Project&, int part)>;
  using Setter = std::function<tm::EditCommand(float value)>;

  EditParam(EditorContext& context, ui::ParamSpec spec, Getter getter, Setter setter)
      : context_(&context), spec_(std::move(spec)), getter_(std::move(getter)), setter_(std::move(setter)) {}

  const ui::ParamSpec& spec() const override { return spec_; }
  float value() const override { return getter_(context_->project(), context_->currentPart()); }
  /// Clamps and rounds the value into the spec's range, then submits the setter's command.
  void setValue(float v) override;
  void beginEdit() override {}
  void endEdit() override {}
  std::string format(float v) const override { return spec_.format(v); }
  std::optional<float> parse(std::string_view text) const override { return spec_.parse(text); }

 private:
  EditorContext* context_;
  ui::ParamSpec spec_;
  Getter getter_;
  Setter setter_;
};

/// The header's tempo: "BPM", 40 to 240 whole beats per minute.
ui::ParamSpec makeTempoParamSpec();
/// The header's swing: "Swing", 50 to 80 whole percent.
ui::ParamSpec makeSwingParamSpec();

}  // namespace tavi
