/*
 * Turns a widget's value into an edit command and sets the ranges for tempo and swing.
 */
#include "editor/header/edit_param.h"

namespace tavi {

void EditParam::setValue(float v) {
  // Clamping comes first, so the setter never sees a raw value: under the tempo spec, 300 becomes
  // 240.
  tm::EditCommand cmd = setter_(spec_.clamp(v));
  context_->applyEdit(cmd);
}

ui::ParamSpec makeTempoParamSpec() {
  ui::ParamSpec spec;
  spec.name = "BPM";
  spec.min = 40.0f;
  spec.max = 240.0f;
  spec.defaultValue = 120.0f;
  spec.integer = true;
  spec.help = "BPM - drag to set the tempo, double-click to type";
  return spec;
}

ui::ParamSpec makeSwingParamSpec() {
  ui::ParamSpec spec;
  spec.name = "Swing";
  // The minimum is also the default, so swing only goes up from there.
  spec.min = 50.0f;
  spec.max = 80.0f;
  spec.defaultValue = 50.0f;
  spec.integer = true;
  spec.unit = ui::UnitKind::Custom;
  spec.unitText = "%";
  spec.help = "Swing - delay every other 16th for a shuffle feel";
  return spec;
}

}  // namespace tavi
