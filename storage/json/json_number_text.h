#pragma once

#include "storage/json/json_value.h"

namespace tavi::tm {

/// A document number as a float field's value: a NaN gives `fallback`, and a number past the
/// float range (an infinity too) the largest float of its sign, so the conversion is always
/// defined and the value stays finite. The open then brings it into the field's range.
float documentFloat(double value, float fallback);

/// True when a number spelled for `previous` may stand for `current`: the two are equal, or
/// `current` is exactly a float and both round to the same float. The second case lets a
/// value that went through the engine as a 32-bit float keep the spelling it was read with.
bool numberSpellingStillFits(double previous, double current);

/// Gives every number of `fresh` that still stands for the number at the same place in
/// `previous` the previous value and spelling. Objects are matched by key, arrays item by item
/// when their lengths agree.
void adoptPreviousNumberText(JsonValue& fresh, const JsonValue& previous);

}  // namespace tavi::tm
