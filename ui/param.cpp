/*
 * Passes a Param's current value to its spec for positioning.
 */
#include "ui/param.h"

namespace tavi::ui {

float normalizedValue(const Param& param) { return param.spec().toNormalized(param.value()); }

}  // namespace tavi::ui
