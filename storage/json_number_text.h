#pragma once

#include "storage/json_value.h"

namespace tavi::tm {

/// The double rounded to float as the hardware rounds it, without the undefined conversion of
/// a value beyond the float range: such a value becomes the largest float or an infinity, and a
/// NaN stays a NaN. Readers narrow document numbers with it and bring the result into range.
float roundToFloat(double d);

/// True when a number spelled for `previous` may stand for `current`: the two are equal, or
/// `current` is exactly a float and both round to the same float. The second case lets a
/// value that went through the engine as a 32-bit float keep the spelling it was read with.
bool numberSpellingStillFits(double previous, double current);

/// Gives every number of `fresh` that still stands for the number at the same place in
/// `previous` the previous value and spelling. Objects are matched by key, arrays item by item
/// when their lengths agree.
void adoptPreviousNumberText(JsonValue& fresh, const JsonValue& previous);

}  // namespace tavi::tm
